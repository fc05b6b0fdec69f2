#pragma once

#include "bindings/boxed_value.h"
#include "bindings/scripting/node.h"
#include "platform/numbers.h"

namespace Korvath::Bindings::Scripting {

/// The types that pass between scripts and their host. `std::string` takes an absent string as an empty one.
template <typename T>
concept ScriptValue = std::same_as<T, bool> || std::same_as<T, int> || std::same_as<T, float> ||
                      std::same_as<T, std::string> || std::same_as<T, OptionalString>;

namespace Detail {

[[noreturn]] void ThrowCannotConvert(const Node& node, std::string_view target);
[[nodiscard]] std::string NodeToString(const Node& node);

}  // namespace Detail

/// Between evaluated nodes and values. Booleans and numbers convert into each other, and all but atoms into text.
/// Anything else throws `ConversionException`: no text is parsed here.
template <ScriptValue T>
struct NodeConverter {
    [[nodiscard]] static T To(const Node& node) {
        if constexpr (std::is_arithmetic_v<T>) {
            switch (node.Type) {
                case NodeType::Boolean: return static_cast<T>(node.Value.Boolean);
                case NodeType::Integer: return static_cast<T>(node.Value.Integer);
                case NodeType::Float: return FloatTo(node.Value.Float);
                default: Detail::ThrowCannotConvert(node, IsBoolean ? "bool" : IsInteger ? "int" : "float");
            }
        } else {
            return node.Type == NodeType::String && !node.Value.String ? T() : T(Detail::NodeToString(node));
        }
    }

    [[nodiscard]] static Node From(T value) {
        if constexpr (IsBoolean) {
            return Node::CreateBoolean(value);
        } else if constexpr (IsInteger) {
            return Node::CreateInteger(value);
        } else if constexpr (std::is_same_v<T, float>) {
            return Node::CreateFloat(value);
        } else {
            return Node::CreateString(std::move(value));
        }
    }

    [[nodiscard]] static Boxed ToBoxed(const Node& node) { return Box(To(node)); }
    /// Throws `InvalidCastException` unless the value is a `T`.
    [[nodiscard]] static Node FromBoxed(const Boxed& value) { return From(Unbox<T>(value)); }

private:
    static constexpr bool IsBoolean = std::is_same_v<T, bool>;
    static constexpr bool IsInteger = std::is_same_v<T, int>;

    static T FloatTo(float value) {
        if constexpr (IsBoolean) {
            return std::abs(value) >= FloatPrecision;
        } else if constexpr (IsInteger) {
            return Numbers::Saturate(value);
        } else {
            return value;
        }
    }
};

[[nodiscard]] inline Node FromVoid(const Boxed&) {
    return {};
}

inline namespace NodeConverterExtensions {

template <ScriptValue T>
[[nodiscard]] T Convert(const Node& node) {
    return NodeConverter<T>::To(node);
}

}  // namespace NodeConverterExtensions
}  // namespace Korvath::Bindings::Scripting
