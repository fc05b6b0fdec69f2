/*
 * Models a player's money as one interface with two implementations. The event-driven wallet keeps
 * its whole state in a single snapshot, from which its reads are answered and which it hands out
 * as a copy. The union puts either a live wallet or a bare snapshot behind the same interface, so
 * that readers need not know which they hold. A change through the union has to reach a live
 * wallet, and a snapshot has none to offer.
 */
#pragma once

#include "backend/model/events/events_player.h"
#include "backend/model/player/snapshot_or_live.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

/// The money of a player, held by currency and source.
class IWallet {
public:
    virtual ~IWallet() = default;

    /// The total over all sources.
    [[nodiscard]] virtual int operator[](const Currency& currency) const = 0;
    // `Wallet` returns a reference to its current state here, so take `CreateSnapshot` to keep the
    // values across a later change.
    [[nodiscard]] virtual const WalletEntries& Money() const = 0;
    /// A negative amount lowers that source. Refuses the source `Unknown`, and a balance that would overflow.
    virtual void Grant(int amount, const Currency& currency, CurrencySource source) = 0;
    /// Spends source after source in the operation's order, and tells what each gave. Refuses a negative amount; throws
    /// `NotEnoughtFunds` before any change.
    virtual std::vector<SpentMoney> Withdraw(int amount, const Currency& currency) = 0;
    // Overriding the other overload hides this one in a derived class, which is why both
    // implementations repeat `using IWallet::Withdraw`.
    std::vector<SpentMoney> Withdraw(const Price& price) { return Withdraw(price.Amount, price.Currency); }
    [[nodiscard]] virtual WalletSnapshot CreateSnapshot() const = 0;
};

class IWalletProvider {
public:
    virtual ~IWalletProvider() = default;
    [[nodiscard]] virtual IWallet& GetRawWallet() = 0;
};

class Wallet final : public IEventsPlayerEntity<WalletSnapshot>, public IWallet {
public:
    static constexpr std::string_view WalletPath = "wallet";

    [[nodiscard]] static Wallet Empty(IOperationContext& context, const EventPath& parentPath);
    [[nodiscard]] static Wallet Restore(IOperationContext& context, const EventPath& parentPath,
                                        const WalletSnapshot& snapshot);

    [[nodiscard]] int GetAmountOf(const Currency& currency) const { return _state.GetAmountOf(currency); }
    [[nodiscard]] int GetAmountOf(CurrencySource source, const Currency& currency) const;

    using IWallet::Withdraw;
    int operator[](const Currency& currency) const override { return GetAmountOf(currency); }
    const WalletEntries& Money() const override { return _state.Money; }
    void Grant(int amount, const Currency& currency, CurrencySource source) override;
    std::vector<SpentMoney> Withdraw(int amount, const Currency& currency) override;
    WalletSnapshot CreateSnapshot() const override { return _state; }
    void Play(const IEvent& event) override;

private:
    // Private, so a wallet starts from `Empty` or `Restore`.
    Wallet(IOperationContext& context, const EventPath& parentPath, WalletSnapshot snapshot)
        : IEventsPlayerEntity(context, parentPath, WalletPath), _state(std::move(snapshot)) {}

    [[nodiscard]] std::vector<CurrencySource> SpendingOrder(const Currency& currency) const;
    // The 64-bit amount can hold the negation of every `int`, including the lowest, which an `int`
    // can't.
    void Plus(CurrencySource source, const Currency& currency, std::int64_t amount);

    WalletSnapshot _state;
};

using WalletEventsPlayer = ReplayOnly<Wallet>;

/// A live wallet, or a snapshot that refuses changes.
class WalletUnion final : public IWallet, public IWalletProvider {
public:
    // `IWallet` is abstract and can't be copied into the union, so the wallet must outlive it.
    explicit WalletUnion(IWallet& wallet) : _wallet(wallet) {}
    explicit WalletUnion(WalletSnapshot snapshot) : _wallet(std::move(snapshot)) {}

    // Const applies to the union, not to the wallet behind it: a const union still gives write
    // access to a live wallet.
    [[nodiscard]] IWallet& Mutable() const { return _wallet.Mutable("Can't mutate readonly wallet."); }

    using IWallet::Withdraw;
    int operator[](const Currency& currency) const override;
    const WalletEntries& Money() const override;
    void Grant(int amount, const Currency& currency, CurrencySource source) override;
    std::vector<SpentMoney> Withdraw(int amount, const Currency& currency) override;
    // Built from `Money()`, so one path serves both a live wallet and a snapshot.
    WalletSnapshot CreateSnapshot() const override { return {Money()}; }
    // Returns the union itself, so changes made through the result still meet the readonly
    // refusal.
    IWallet& GetRawWallet() override { return *this; }

private:
    SnapshotOrLive<WalletSnapshot, IWallet> _wallet;
};

}  // namespace Korvath::Backend
