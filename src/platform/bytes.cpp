/*
 * Converts bytes to and from hexadecimal and base64 text. Malformed hexadecimal yields an empty
 * optional, while malformed base64 throws.
 */
#include "platform/bytes.h"

#include <charconv>

#include <openssl/evp.h>

#include "platform/errors.h"

namespace Korvath {

std::string ToHex(ByteView bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::optional<Bytes> TryFromHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char* pair = text.data() + 2 * i;
        // Parsing stops at the first character that is not a digit, so both must have been
        // consumed: "4g" stops after the 4 and is rejected.
        if (std::from_chars(pair, pair + 2, bytes[i], 16).ptr != pair + 2) {
            return std::nullopt;
        }
    }
    return bytes;
}

std::string ToBase64(ByteView bytes) {
    // Four characters for each group of three bytes, rounded up: 4 bytes need 8. The encoder also
    // writes a terminating zero, which falls on the string's own terminator.
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    return text;
}

Bytes FromBase64(std::string_view text) {
    std::string packed(text);
    std::erase_if(packed, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    // If nothing but "=" is left, or nothing at all, the search returns `npos` and adding one
    // wraps to 0.
    const auto digits = packed.find_last_not_of('=') + 1;
    const auto padding = packed.size() - digits;

    Bytes bytes(packed.size() / 4 * 3);
    if (packed.size() % 4 != 0 || padding > 2 || packed.find('=') < digits ||
        EVP_DecodeBlock(bytes.data(), AsBytes(packed).data(), static_cast<int>(packed.size())) != std::ssize(bytes)) {
        throw FormatException("The text is not valid base64.");
    }
    // The decoder counts padding as zero bytes, which are cut here: "TWE=" decodes to 3 bytes, of
    // which 2 remain.
    bytes.resize(bytes.size() - padding);
    return bytes;
}

}  // namespace Korvath
