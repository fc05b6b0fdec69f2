#pragma once

#include <initializer_list>
#include <optional>

#include "bindings/expression.h"
#include "engine/scene/field.h"

namespace Korvath::Bindings {

/// A property as data names it: a path, and the types that would do. "gold:int" allows just one.
class KeyPattern {
public:
    /// Any type.
    KeyPattern() = default;
    KeyPattern(std::initializer_list<PropertyType> types);

    void Read(Engine::Field& data) { Parse(data, data.AsText()); }
    /// `data` is only for reporting faults.
    void Parse(const Engine::Field& data, std::string_view text);

    [[nodiscard]] NameId Id() const { return _id; }
    [[nodiscard]] bool Allows(PropertyType type) const { return _types & BitOf(type); }

    /// The first allowed key that `isOffered` confirms.
    template <typename IsOffered>
    [[nodiscard]] std::optional<PropertyKey> Find(IsOffered isOffered) const {
        using enum PropertyType;
        for (const auto type : {Boolean, Integer, Float, String, Collection, Event}) {
            if (const PropertyKey key{_id, type}; Allows(type) && isOffered(key)) {
                return key;
            }
        }
        return std::nullopt;
    }

    struct Found {
        std::shared_ptr<IReactive> Property;
        PropertyType Type = PropertyType::Event;
    };
    /// The property is null when the view model has none that fits.
    [[nodiscard]] Found LookupIn(const IViewModel& viewModel) const;

private:
    static unsigned BitOf(PropertyType type) { return 1u << static_cast<int>(type); }

    NameId _id;
    unsigned _types = ~0u;
};

/// "event", "bool", "int", "float", "string" or "collection".
[[nodiscard]] std::optional<PropertyType> TryParseTypeWord(std::string_view word);

/// "==", "!=", ">", ">=", "<" or "<=".
void ReadValue(Engine::Field& data, ComparisonOperator& comparison);

/// A condition taken apart: "is-ready", "!is-ready", "level >= 3", "state == locked".
struct ConditionText {
    std::string_view Path;
    /// The types that the operand can be compared with.
    KeyPattern Types;
    Condition Test;

    [[nodiscard]] static ConditionText Parse(const Engine::Field& data, std::string_view text);
};

}  // namespace Korvath::Bindings
