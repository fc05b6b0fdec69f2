/*
 * Holds the checks, lookups and messages behind currencies, prices and amounts, and throws on an
 * amount that it refuses.
 */
#include "backend/model/money/money.h"

#include <algorithm>

#include <fmt/core.h>

namespace Korvath::Backend {

// Constant initialization lets other static initializers use it in any order, and as it is never
// destroyed, code that runs at exit can still read it.
[[clang::no_destroy]] constinit const Prices Prices::Empty{};

CurrencyDescription::CurrencyDescription(Backend::Currency currency, int initialAmount)
    : Currency(std::move(currency)), InitialAmount(initialAmount) {
    Ensure::That(initialAmount >= 0, "initialAmount", "Initial currency value should be non negative number.");
}

std::string Price::ToString() const {
    return fmt::format("Price: {} {}", Amount, Currency.Name());
}

Option<Price> Prices::FindPriceIn(const Currency& currency) const {
    const auto found = std::ranges::find(Values, currency, &Price::Currency);
    return found != Values.end() ? Some(*found) : None;
}

// The message can read the name because the base is built before the currency is moved into its
// member.
NotEnoughtFunds::NotEnoughtFunds(int requiredAmount, int actualAmount, Backend::Currency currency)
    : OrvaneException(fmt::format("Not enought funds: {} {} require but {} was found.", requiredAmount, currency.Name(),
                                  actualAmount)),
      RequiredAmount(requiredAmount),
      ActualAmount(actualAmount),
      Currency(std::move(currency)) {}

int CheckedAmount(std::int64_t amount) {
    // 2147483647 passes and 2147483648 throws. Negative amounts pass too, down to the smallest
    // `int`.
    if (!std::in_range<int>(amount)) {
        throw OverflowException(fmt::format("The amount {} is too large to hold.", amount));
    }
    return static_cast<int>(amount);
}

}  // namespace Korvath::Backend
