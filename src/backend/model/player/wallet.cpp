/*
 * Keeps a player's money as one balance for each pair of source and currency, and spends it across
 * sources in the priority order of the operation context. Grant and Withdraw check the whole
 * request before they pass the first event, and balances change only when Play calls Plus.
 */
#include "backend/model/player/wallet.h"

#include <algorithm>

namespace Korvath::Backend {

Wallet Wallet::Empty(IOperationContext& context, const EventPath& parentPath) {
    return Restore(context, parentPath, {});
}

Wallet Wallet::Restore(IOperationContext& context, const EventPath& parentPath, const WalletSnapshot& snapshot) {
    return {context, parentPath, snapshot};
}

int Wallet::GetAmountOf(CurrencySource source, const Currency& currency) const {
    return GetOptional(_state.Money, {source, currency}).GetOrElse(0);
}

void Wallet::Grant(int amount, const Currency& currency, CurrencySource source) {
    // Comes before the source check, so a zero grant passes no event whatever its source.
    if (amount == 0) {
        return;
    }
    Ensure::That(source != CurrencySource::Unknown, "source", "Can't grant currency from Unknown source.");
    // Checks the source's own balance and the total, because the total can outgrow an int first.
    // With 2,000,000,000 held from one source, granting 200,000,000 from an empty one makes a
    // total of 2,200,000,000, above the int limit of 2,147,483,647.
    for (const std::int64_t balance : {GetAmountOf(source, currency), GetAmountOf(currency)}) {
        std::ignore = CheckedAmount(balance + amount);
    }
    Pass(MoneyReceived{source, currency, amount});
}

std::vector<SpentMoney> Wallet::Withdraw(int amount, const Currency& currency) {
    Ensure::That(amount >= 0, "amount", "Can't withdraw a negative amount.");
    if (amount == 0) {
        return {};
    }
    // Must precede the loop, which passes an event per source: a failure halfway would leave part
    // of the money spent.
    if (const int total = GetAmountOf(currency); total < amount) {
        throw NotEnoughtFunds(amount, total, currency);
    }

    std::vector<SpentMoney> spent;
    std::int64_t rest = amount;
    // The order is a separate list, so the balance changes made by the events do not disturb the
    // loop.
    for (const auto source : SpendingOrder(currency)) {
        // For a withdrawal of 100 from balances of 30, 0 and 90, it takes 30, skips the empty
        // source and takes 70.
        const auto taken = static_cast<int>(std::min<std::int64_t>(rest, GetAmountOf(source, currency)));
        if (taken == 0) {
            continue;
        }
        Pass(MoneySpent{source, currency, taken});
        spent.push_back({currency, source, taken});
        rest -= taken;
        if (rest == 0) {
            return spent;
        }
    }
    throw OrvaneException("Error on handle withdraw operation. Player have negative balance after withdraw operation " +
                          std::to_string(-rest));
}

void Wallet::Play(const IEvent& event) {
    if (const auto* received = std::get_if<MoneyReceived>(&event)) {
        Plus(received->Source, received->Currency, received->Amount);
    } else if (const auto* spent = std::get_if<MoneySpent>(&event)) {
        // Widened before the minus, since negating the smallest int would overflow.
        Plus(spent->Source, spent->Currency, -std::int64_t{spent->Amount});
    } else {
        ThrowUnexpectedEventType(event);
    }
}

// Includes sources whose balance has dropped to zero, because their entries stay in the map.
std::vector<CurrencySource> Wallet::SpendingOrder(const Currency& currency) const {
    const auto& priority = Context().CurrencySourceWithdrawPriority();
    std::vector<CurrencySource> sources;
    for (const auto& [key, amount] : _state.Money) {
        if (key.Currency == currency) {
            sources.push_back(key.Source);
        }
    }
    std::ranges::sort(sources, [&](CurrencySource x, CurrencySource y) { return priority.Compare(x, y) < 0; });
    return sources;
}

// A missing entry counts as 0 and is created here. The 64-bit amount makes the addition 64-bit
// too, so CheckedAmount gets the true sum.
void Wallet::Plus(CurrencySource source, const Currency& currency, std::int64_t amount) {
    _state.Money.Set({source, currency}, CheckedAmount(GetAmountOf(source, currency) + amount));
}

int WalletUnion::operator[](const Currency& currency) const {
    return _wallet.IsReadonly() ? _wallet.Snapshot()[currency] : _wallet.Live()[currency];
}

const WalletEntries& WalletUnion::Money() const {
    return _wallet.IsReadonly() ? _wallet.Snapshot().Money : _wallet.Live().Money();
}

void WalletUnion::Grant(int amount, const Currency& currency, CurrencySource source) {
    Mutable().Grant(amount, currency, source);
}

std::vector<SpentMoney> WalletUnion::Withdraw(int amount, const Currency& currency) {
    return Mutable().Withdraw(amount, currency);
}

}  // namespace Korvath::Backend
