#include "platform/enum_names.h"

#include <algorithm>

#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath {

EnumTable::EnumTable(std::string_view declaration) {
    int next = 0;
    for (const auto& entry : Text::Split(declaration, ',', Text::SplitOptions::RemoveEmpty)) {
        const auto sides = Text::Split(entry, '=');
        next = sides.size() > 1 ? Numbers::ParseInt(sides[1]) : next;
        _entries.emplace_back(Text::Trim(sides[0]), next++);
    }
}

std::string EnumTable::NameOf(int value) const {
    const auto found = std::ranges::find(_entries, value, &std::pair<std::string, int>::second);
    return found == _entries.end() ? std::to_string(value) : found->first;
}

std::optional<int> EnumTable::Find(std::string_view name) const {
    // Names are identifiers, so ASCII case is all there is to ignore.
    const auto sameLetter = [](char left, char right) { return (left | 0x20) == (right | 0x20); };
    for (const auto& [entry, value] : _entries) {
        if (std::ranges::equal(entry, name, sameLetter)) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace Korvath
