#pragma once

#include <vector>

#include "backend/model/money/money.h"

namespace Korvath::Backend {

/// Where an amount of money came from. Its number is its identity, and is registered once for the whole process.
class CurrencySource {
public:
    static constexpr int UserCurrencySourceOffset = 100;
    static const CurrencySource Unknown, Store, Gift, Farm, LootBox, AdminPanel;

    /// Registers a source; a number that is taken throws `ArgumentException`.
    CurrencySource(int value, std::string name);
    /// Registers a source of the game under `value + UserCurrencySourceOffset`. Make each once and keep it.
    [[nodiscard]] static CurrencySource UserCurrencySource(int value, std::string_view name);
    [[nodiscard]] static CurrencySource UserCurrencyConversion(int value, const Currency& from, const Currency& to);

    [[nodiscard]] static Option<CurrencySource> TryGetValueOf(int value);
    /// For numbers from outside: one that nobody registered becomes a source named "unknown".
    [[nodiscard]] static CurrencySource GetOrRegister(int value);
    /// In the order of registration.
    [[nodiscard]] static std::vector<CurrencySource> All();

    [[nodiscard]] constexpr int Value() const { return _value; }
    [[nodiscard]] constexpr std::string_view Name() const { return _name; }
    /// "store(1)"
    [[nodiscard]] std::string ToString() const;

    bool operator==(const CurrencySource& other) const { return _value == other._value; }

private:
    constexpr CurrencySource(std::string_view immortalName, int value) : _value(value), _name(immortalName) {}

    int _value;
    std::string_view _name;
};

inline constexpr CurrencySource CurrencySource::Unknown{"unknown", 0};
inline constexpr CurrencySource CurrencySource::Store{"store", 1};
inline constexpr CurrencySource CurrencySource::Gift{"gift", 2};
inline constexpr CurrencySource CurrencySource::Farm{"farm", 3};
inline constexpr CurrencySource CurrencySource::LootBox{"loot_box", 4};
inline constexpr CurrencySource CurrencySource::AdminPanel{"admin_panel", 5};

/// The order in which a withdrawal spends the sources of a currency. Unranked sources come last, by number.
class CurrencySourcePriority {
public:
    /// Store, gift, loot box, farm, administration panel.
    [[nodiscard]] static const CurrencySourcePriority& Default();
    /// A source that is listed twice has its later rank.
    [[nodiscard]] static CurrencySourcePriority Create(std::vector<CurrencySource> sources);

    /// The largest `int` for an unranked source.
    [[nodiscard]] int GetPriorityOf(CurrencySource source) const;
    /// -1, 0 or 1.
    [[nodiscard]] int Compare(CurrencySource x, CurrencySource y) const;

private:
    std::vector<CurrencySource> _ranked;
};

/// The key of a wallet entry.
struct CurrencyWithSource {
    CurrencySource Source;
    Backend::Currency Currency;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const CurrencyWithSource&) const = default;
};

/// What one withdrawal took from one source.
struct SpentMoney {
    Backend::Currency Currency;
    CurrencySource Source;
    int Amount = 0;

    bool operator==(const SpentMoney&) const = default;
};

}  // namespace Korvath::Backend

template <>
struct std::hash<Korvath::Backend::CurrencyWithSource> {
    std::size_t operator()(const Korvath::Backend::CurrencyWithSource& key) const {
        return static_cast<std::size_t>(key.Source.Value()) * 397 ^ std::hash<std::string>()(key.Currency.Name());
    }
};
