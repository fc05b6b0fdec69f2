/*
 * Puts named balances and an affordability test over a backend wallet, which may be a live one or
 * a snapshot. Both kinds are turned into one WalletUnion at construction, and all reads, grants
 * and withdrawals are passed on to it.
 */
#pragma once

#include "backend/model/player/wallet.h"
#include "game_model/catalog/kvt_catalog.h"

namespace Korvath::GameModel {

/// The game's currencies in a wallet. Amounts are totals over all sources.
class KvtWallet final : public Backend::IWalletProvider {
public:
    KvtWallet(KvtCatalogPtr catalog, Backend::WalletUnion wallet)
        : _catalog(std::move(catalog)), _wallet(std::move(wallet)) {}
    // Takes the live wallet by reference, while the overload below takes over a snapshot by value.
    KvtWallet(KvtCatalogPtr catalog, Backend::Wallet& wallet)
        : KvtWallet(std::move(catalog), Backend::WalletUnion(wallet)) {}
    KvtWallet(KvtCatalogPtr catalog, Backend::WalletSnapshot wallet)
        : KvtWallet(std::move(catalog), Backend::WalletUnion(std::move(wallet))) {}

    [[nodiscard]] int Gold() const { return _wallet[KvtCurrency::Gold()]; }
    [[nodiscard]] int Silver() const { return _wallet[KvtCurrency::Silver()]; }
    [[nodiscard]] int Iridium() const { return _wallet[KvtCurrency::Iridium()]; }
    /// The empty price is always affordable.
    [[nodiscard]] bool CanAfford(const Backend::Option<Backend::Price>& price) const {
        // The empty test comes first, since there is no price to read then. An exact balance is
        // enough: 100 affords 100, 99 does not.
        return !price || _wallet[price->Currency] >= price->Amount;
    }

    void Grant(int amount, const Backend::Currency& currency, Backend::CurrencySource source) const {
        _wallet.Grant(amount, currency, source);
    }
    void Grant(const Backend::Money& money, Backend::CurrencySource source) const {
        Grant(money.Amount, money.Currency, source);
    }
    // Makes no affordability test of its own; a caller that wants to know beforehand asks
    // CanAfford.
    std::vector<Backend::SpentMoney> Withdraw(int amount, const Backend::Currency& currency) const {
        return _wallet.Withdraw(amount, currency);
    }
    std::vector<Backend::SpentMoney> Withdraw(const Backend::Price& price) const { return _wallet.Withdraw(price); }

    // Hands out a wallet that can be changed even from a const object, which the mutable handle
    // below makes possible.
    [[nodiscard]] Backend::IWallet& Raw() const { return _wallet; }
    Backend::IWallet& GetRawWallet() override { return _wallet; }

private:
    KvtCatalogPtr _catalog;
    // A handle: changes go to the wallet behind it.
    mutable Backend::WalletUnion _wallet;
};

}  // namespace Korvath::GameModel
