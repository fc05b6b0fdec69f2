#include "platform/guid.h"

#include <algorithm>

#include "platform/crypto.h"
#include "platform/text.h"

namespace Korvath {

Guid Guid::NewGuid() {
    Guid guid;
    std::ranges::copy(Crypto::SecureRandomBytes(16), guid.Value.begin());
    // Marks it as a random (version 4) identifier.
    guid.Value[6] = (guid.Value[6] & 0x0F) | 0x40;
    guid.Value[8] = (guid.Value[8] & 0x3F) | 0x80;
    return guid;
}

std::optional<Guid> Guid::TryParse(std::string_view text) {
    Guid guid;
    const auto bytes = TryFromHex(Text::Replace(text, "-", ""));
    if (!bytes || bytes->size() != guid.Value.size()) {
        return std::nullopt;
    }
    std::ranges::copy(*bytes, guid.Value.begin());
    return text.size() == 32 || Text::EqualsIgnoreCase(text, guid.ToString()) ? std::optional(guid) : std::nullopt;
}

std::string Guid::ToString() const {
    auto text = ToDigits();
    for (const int position : {8, 13, 18, 23}) {
        text.insert(position, 1, '-');
    }
    return text;
}

}  // namespace Korvath
