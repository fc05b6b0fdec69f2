#pragma once

#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace Korvath::Server {

/// Reads the variable-length whole number at `at`, as a message writes it, moving `at` past it.
[[nodiscard]] std::optional<std::uint64_t> ReadVarint(ByteView bytes, std::size_t& at);
void AppendVarint(Bytes& bytes, std::uint64_t value);

/// A keyed 64-bit digest (SipHash-2-4): without the 16 bytes of `key`, nobody can tell which data gives which value.
[[nodiscard]] std::uint64_t KeyedHash(ByteView key, ByteView data);

/// Where a player's message, as it is written, is cut into runs that are kept once each, so that what a player keeps
/// again and again is kept only where it changed. The runs lie one after another and join into `message` again, byte
/// for byte, whatever it holds.
///
/// A cut falls only where a field of the message begins or ends: after each of the player's own fields, after the
/// header of a large one, and within a large one between its fields where the keyed hash of the field before says so,
/// about once in `MeanRunBytes`. Since that depends on the field's bytes and not on where they lie, a field added,
/// changed or taken out changes only the run that holds it, and the runs after it stay as they were.
class PlayerRuns {
public:
    /// A run ends past these only where the hash says so.
    static constexpr std::size_t MinRunBytes = 2 * 1024;
    static constexpr std::size_t MeanRunBytes = 4 * 1024;
    /// A run ends once it reaches these, unless a single field is larger.
    static constexpr std::size_t MaxRunBytes = 16 * 1024;
    /// A field is looked into for its own fields only when it is larger than this.
    static constexpr std::size_t MaxWholeField = 1024;
    /// Fields within fields are looked into no deeper, whatever bytes a text holds.
    static constexpr int MaxDepth = 8;

    /// `key` chooses where runs end within a field, and must stay the same for runs to be found again.
    [[nodiscard]] static std::vector<ByteView> Cut(ByteView message, ByteView key);
};

}  // namespace Korvath::Server
