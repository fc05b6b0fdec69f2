#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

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

/// A run of a player's message, with the SHA-256 digest under which it is kept where it is too long to keep in place.
struct DigestedRun {
    ByteView Run;
    /// Empty for a run of `RecentRuns::MaxInPlace` bytes or fewer.
    Bytes Digest;
};

/// The runs of the latest messages of a few players, field by field of each message. Since runs never reach across the
/// player's own fields, a field of a new message that is byte for byte the same field of that player's last message is
/// neither cut nor digested again, so that what a message costs grows with what changed in it beside one comparison of
/// its bytes.
class RecentRuns {
public:
    static constexpr std::size_t MaxInPlace = 64;

    /// `maxBytes` bounds the fields held, of all players together: past it, those of the player used longest ago go.
    explicit RecentRuns(std::size_t maxBytes) : _maxBytes(maxBytes) {}

    /// What `PlayerRuns::Cut` gives of `message` with `key`, which must be the same at each call, and the digest of
    /// each run that needs one.
    [[nodiscard]] std::vector<DigestedRun> Of(std::string_view player, ByteView message, ByteView key);
    void Forget(std::string_view player);
    [[nodiscard]] std::size_t HeldBytes() const { return _heldBytes; }

private:
    struct Field {
        /// The field's tag and how many fields of that tag came before it in the message.
        std::pair<std::uint64_t, int> Place;
        Bytes Whole;
        /// Each run's place within the field, and its digest.
        std::vector<std::pair<std::size_t, std::size_t>> Runs;
        std::vector<Bytes> Digests;
    };
    struct Latest {
        std::vector<Field> Fields;
        std::size_t Bytes = 0;
        std::list<std::string>::iterator Use;
    };

    void Hold(const std::string& player, std::vector<Field> fields);

    std::size_t _maxBytes;
    std::size_t _heldBytes = 0;
    std::unordered_map<std::string, Latest> _latest;
    /// The players held, the one used longest ago first.
    std::list<std::string> _uses;
};

}  // namespace Korvath::Server
