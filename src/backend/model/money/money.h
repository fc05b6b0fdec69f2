#pragma once

#include <vector>

#include "backend/common/option.h"
#include "backend/model/ids/string_id.h"

namespace Korvath::Backend {

/// A currency is its lower-cased name. `Currency::ValueOf("gold")` makes one.
class Currency : public StringId<Currency> {
public:
    explicit Currency(std::string_view name) : StringId(name, LetterCase::Lower, "name") {}

    [[nodiscard]] const std::string& Name() const { return Value(); }
};

/// A currency of the catalog and what a new player starts with.
struct CurrencyDescription {
    /// Refuses a negative amount.
    CurrencyDescription(Backend::Currency currency, int initialAmount);

    Backend::Currency Currency;
    int InitialAmount;

    bool operator==(const CurrencyDescription&) const = default;
};

struct Money {
    Backend::Currency Currency;
    int Amount = 0;

    bool operator==(const Money&) const = default;
};

struct Price {
    int Amount = 0;
    Backend::Currency Currency;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const Price&) const = default;
};

/// What a thing costs in each currency that buys it.
struct Prices {
    static const Prices Empty;

    std::vector<Price> Values;

    /// The first price in that currency.
    [[nodiscard]] Option<Price> FindPriceIn(const Currency& currency) const;
    bool operator==(const Prices&) const = default;
};

class NotEnoughtFunds : public OrvaneException {
public:
    NotEnoughtFunds(int requiredAmount, int actualAmount, Backend::Currency currency);

    [[nodiscard]] std::string_view TypeName() const override { return "NotEnoughtFunds"; }

    int RequiredAmount;
    int ActualAmount;
    Backend::Currency Currency;
};

/// Narrows a sum of amounts, or throws `OverflowException`.
[[nodiscard]] int CheckedAmount(std::int64_t amount);

}  // namespace Korvath::Backend
