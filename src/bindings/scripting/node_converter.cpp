/*
 * Holds the parts of node conversion that do not depend on the target type: the error and the
 * printing of text.
 */
#include "bindings/scripting/node_converter.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Bindings::Scripting::Detail {

void ThrowCannotConvert(const Node& node, std::string_view target) {
    throw ConversionException(fmt::format("Invalid cast from {} to {}", ToString(node.Type), target));
}

std::string NodeToString(const Node& node) {
    switch (node.Type) {
        // Nested lists recurse, giving "[1, [2, 3]]"; an atom at any depth makes the whole
        // conversion throw.
        case NodeType::List: return fmt::format("[{}]", Text::Join(node.Tail, ", ", NodeToString));
        case NodeType::Atom: ThrowCannotConvert(node, "string");
        default: return node.ToString();
    }
}

}  // namespace Korvath::Bindings::Scripting::Detail
