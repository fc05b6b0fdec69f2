#pragma once

#include <string>
#include <string_view>

#include "engine/name_table.h"

namespace Korvath::Bindings {

/// An interned name: a property's whole path, such as "robot/upgrade/price", or an atom of a script. Making one looks
/// the text up, so code that runs often keeps it.
class NameId {
public:
    constexpr NameId() = default;
    NameId(std::string_view text) : _id(Engine::NameTable::IdOf(text)) {}
    NameId(const char* text) : NameId(std::string_view(text)) {}
    NameId(const std::string& text) : NameId(std::string_view(text)) {}

    /// Small and not negative; 0 for the empty name.
    [[nodiscard]] int Id() const { return _id; }
    [[nodiscard]] std::string_view Text() const { return Engine::NameTable::NameOf(_id); }
    /// As it appears in error messages.
    [[nodiscard]] std::string ToString() const { return "Unknown:" + std::to_string(_id); }

    bool operator==(const NameId&) const = default;

private:
    int _id = 0;
};

}  // namespace Korvath::Bindings
