/*
 * Cuts a serialized message into runs at the borders of its fields and computes the digests of the
 * longer runs. One pass splits bytes into fields, a second gathers neighbouring fields into a
 * pending run, and a keyed hash of the field just added decides whether that run ends. Runs are
 * views into the caller's message, so they last only as long as its bytes. On top of this lies a
 * cache bounded in bytes, which compares each large field with the player's last message and
 * reuses its cuts and digests where nothing changed.
 */
#include "host/server/storage/player_runs.h"

#include <bit>
#include <cstring>

#include "platform/crypto.h"
#include "platform/errors.h"

namespace Korvath::Server {

namespace {

// Takes at most eight bytes, since a ninth would be shifted by 64, which is undefined. No bytes
// give 0, which the hash relies on when its data has no tail.
std::uint64_t LittleEndian(ByteView bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

/// Eight bytes in little-endian order, read at once.
std::uint64_t Word(const std::uint8_t* bytes) {
    std::uint64_t value;
    // Copied rather than read through a cast pointer, since a field may start at any address.
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap64(value);
    }
    return value;
}

struct SipState {
    [[gnu::always_inline]] void Round() {
        V0 += V1;
        V1 = std::rotl(V1, 13) ^ V0;
        V0 = std::rotl(V0, 32);
        V2 += V3;
        V3 = std::rotl(V3, 16) ^ V2;
        V0 += V3;
        V3 = std::rotl(V3, 21) ^ V0;
        V2 += V1;
        V1 = std::rotl(V1, 17) ^ V2;
        V2 = std::rotl(V2, 32);
    }

    // Two rounds for each word are the 2 of SipHash-2-4; the 4 are the closing rounds in
    // `KeyedHash`.
    [[gnu::always_inline]] void Mix(std::uint64_t word) {
        V3 ^= word;
        Round();
        Round();
        V0 ^= word;
    }

    std::uint64_t V0;
    std::uint64_t V1;
    std::uint64_t V2;
    std::uint64_t V3;
};

/// One field of a message as it is written: its tag and, for bytes and messages, their length, then what it holds.
struct Field {
    ByteView Whole;
    /// Empty where the field holds no bytes or message.
    ByteView Header;
    // Also empty for a message of length zero, so `Header` is what tells the kinds apart.
    ByteView Inner;
};

/// The fields that `bytes` is made of, if it is made of fields and nothing else.
std::optional<std::vector<Field>> FieldsOf(ByteView bytes) {
    std::vector<Field> fields;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto start = at;
        const auto tag = ReadVarint(bytes, at);
        // The low three bits are the wire type and the rest the field number: 0x12 is field 2 of
        // type 2. Number 0 and tags over 32 bits are not valid, which also weeds out much text
        // that only resembles fields.
        if (!tag || (*tag >> 3) == 0 || *tag > 0xFFFF'FFFFu) {
            return std::nullopt;
        }
        Field field;
        switch (*tag & 7) {
            case 0:
                if (!ReadVarint(bytes, at)) {
                    return std::nullopt;
                }
                break;
            case 1:
            case 5: {
                const std::size_t size = (*tag & 7) == 1 ? 8 : 4;
                if (bytes.size() - at < size) {
                    return std::nullopt;
                }
                at += size;
                break;
            }
            case 2: {
                const auto length = ReadVarint(bytes, at);
                // Compared with what is left, not added to `at`, so that a huge length can't wrap
                // around and pass. This also makes the casts below lossless.
                if (!length || *length > bytes.size() - at) {
                    return std::nullopt;
                }
                field.Header = bytes.subspan(start, at - start);
                field.Inner = bytes.subspan(at, static_cast<std::size_t>(*length));
                at += static_cast<std::size_t>(*length);
                break;
            }
            default: return std::nullopt;
        }
        field.Whole = bytes.subspan(start, at - start);
        fields.push_back(field);
    }
    return fields;
}

// The pending run is only a start and a length, so whatever is taken must directly follow what was
// taken before.
class Cutter {
public:
    Cutter(ByteView message, ByteView key) : _message(message), _key(key) {}

    std::vector<ByteView> Cut() && {
        const auto fields = FieldsOf(_message);
        if (!fields) {
            Take(_message, false);
        } else {
            for (const auto& field : *fields) {
                // `LooksInto` refuses before it takes anything, so a refused field can be taken
                // whole here without any byte appearing twice.
                if (field.Whole.size() <= PlayerRuns::MaxWholeField || !LooksInto(field, 1)) {
                    Take(field.Whole, false);
                }
                End();
            }
        }
        End();
        return std::move(_runs);
    }

private:
    /// Takes the fields of `field` one by one, if it is made of them, its header then in a run of its own where it is
    /// one of the player's own fields, since its length changes with anything within.
    bool LooksInto(const Field& field, int depth) {
        if (field.Header.empty() || depth > PlayerRuns::MaxDepth) {
            return false;
        }
        const auto inner = FieldsOf(field.Inner);
        if (!inner) {
            return false;
        }
        if (depth == 1) {
            End();
            Take(field.Header, false);
            End();
        } else {
            // A deeper header joins the pending run; a run of its own for every nested header
            // would leave many tiny ones.
            Take(field.Header, false);
        }
        for (const auto& each : *inner) {
            if (each.Whole.size() <= PlayerRuns::MaxWholeField || !LooksInto(each, depth + 1)) {
                Take(each.Whole, true);
            }
        }
        return true;
    }

    /// Adds `bytes`, which follow the run so far, and ends the run where `mayEnd` and the run is long enough.
    void Take(ByteView bytes, bool mayEnd) {
        if (_length == 0) {
            _start = static_cast<std::size_t>(bytes.data() - _message.data());
        }
        _length += bytes.size();
        if (!mayEnd || _length < PlayerRuns::MinRunBytes) {
            return;
        }
        // About once in `MeanRunBytes` bytes, however long the fields are.
        if (_length >= PlayerRuns::MaxRunBytes || KeyedHash(_key, bytes) % PlayerRuns::MeanRunBytes < bytes.size()) {
            // A field of 100 bytes gets here if its hash modulo 4096 is below 100, about one time
            // in 41. One of 4096 bytes or more always does.
            End();
        }
    }

    // Does nothing without a pending run, so callers may end twice in a row and no empty run
    // arises.
    void End() {
        if (_length > 0) {
            _runs.push_back(_message.subspan(_start, _length));
            _length = 0;
        }
    }

    ByteView _message;
    ByteView _key;
    std::vector<ByteView> _runs;
    std::size_t _start = 0;
    std::size_t _length = 0;
};

}  // namespace

// Gives nothing if the bytes run out or ten bytes all ask for another; `at` has moved even then.
// The bytes AC 02 give 0x2C + (2 << 7) = 300.
std::optional<std::uint64_t> ReadVarint(ByteView bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = bytes[at++];
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80u) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// Lowest seven bits first: 300 becomes AC 02, and 0 is still written as one byte.
void AppendVarint(Bytes& bytes, std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

std::uint64_t KeyedHash(ByteView key, ByteView data) {
    if (key.size() != 16) {
        throw ArgumentException("A keyed hash takes a key of 16 bytes.");
    }
    // Every byte of a field is hashed, so the state stays in registers and words are read whole.
    const auto k0 = LittleEndian(key.first(8));
    const auto k1 = LittleEndian(key.subspan(8));
    SipState state{k0 ^ 0x736f6d6570736575u, k1 ^ 0x646f72616e646f6du, k0 ^ 0x6c7967656e657261u,
                   k1 ^ 0x7465646279746573u};
    const auto whole = data.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        state.Mix(Word(data.data() + at));
    }
    // The last word is mixed in even when no bytes are left over. It holds up to seven of them,
    // with the length modulo 256 in the top byte: 20 bytes make two whole words, then four bytes
    // with 20 above them.
    state.Mix(LittleEndian(data.subspan(whole)) | (std::uint64_t{data.size()} << 56));
    state.V2 ^= 0xff;
    for (int i = 0; i < 4; ++i) {
        state.Round();
    }
    return state.V0 ^ state.V1 ^ state.V2 ^ state.V3;
}

std::vector<ByteView> PlayerRuns::Cut(ByteView message, ByteView key) {
    return Cutter(message, key).Cut();
}

// Cutting each field alone gives the same runs as cutting the whole message, because `Cutter` ends
// a run after every outermost field.
std::vector<DigestedRun> RecentRuns::Of(std::string_view player, ByteView message, ByteView key) {
    const auto digested = [](ByteView run) {
        return DigestedRun{run, run.size() > MaxInPlace ? Crypto::Sha256(run) : Bytes()};
    };
    std::vector<DigestedRun> runs;
    const auto fields = FieldsOf(message);
    // Without fields there is nothing to compare, so all is digested anew and what is held for the
    // player stays as it was.
    if (!fields) {
        for (const auto run : PlayerRuns::Cut(message, key)) {
            runs.push_back(digested(run));
        }
        return runs;
    }
    const std::string id(player);
    const auto latest = _latest.find(id);
    std::vector<Field> kept;
    std::unordered_map<std::uint64_t, int> seen;
    for (const auto& field : *fields) {
        std::size_t at = 0;
        const auto tag = *ReadVarint(field.Whole, at);
        // Counted before small fields are passed over, so the number is the place among all fields
        // of that tag: the third one of tag 18 is {18, 2}.
        const std::pair place{tag, seen[tag]++};
        // Only fields that are cut within are worth holding; the others are one run each.
        if (field.Whole.size() <= PlayerRuns::MaxWholeField) {
            for (const auto run : PlayerRuns::Cut(field.Whole, key)) {
                runs.push_back(digested(run));
            }
            continue;
        }
        Field* same = nullptr;
        if (latest != _latest.end()) {
            for (auto& before : latest->second.Fields) {
                // The key is not compared: held cuts are reused as they are, so another key would
                // go unnoticed here.
                if (before.Place == place && std::ranges::equal(before.Whole, field.Whole)) {
                    same = &before;
                }
            }
        }
        Field now{place, {}, {}, {}};
        if (same) {
            // Moving spares a copy but empties the held entry, which `Hold` replaces below.
            now = std::move(*same);
        } else {
            now.Whole.assign(field.Whole.begin(), field.Whole.end());
            for (const auto run : PlayerRuns::Cut(field.Whole, key)) {
                // Kept as offsets, since the same field lies elsewhere in the next message.
                now.Runs.emplace_back(static_cast<std::size_t>(run.data() - field.Whole.data()), run.size());
                now.Digests.push_back(digested(run).Digest);
            }
        }
        for (std::size_t i = 0; i < now.Runs.size(); ++i) {
            runs.push_back({field.Whole.subspan(now.Runs[i].first, now.Runs[i].second), now.Digests[i]});
        }
        kept.push_back(std::move(now));
    }
    // Called even with nothing kept, which drops the player's outdated entry.
    Hold(id, std::move(kept));
    return runs;
}

void RecentRuns::Hold(const std::string& player, std::vector<Field> fields) {
    // First, so that the player's old bytes don't count against the bound and push out others.
    Forget(player);
    std::size_t bytes = 0;
    for (const auto& field : fields) {
        bytes += field.Whole.size();
    }
    // Fields larger together than the whole bound are not held, so the loop below always ends:
    // with nothing else held, they fit.
    if (bytes == 0 || bytes > _maxBytes) {
        return;
    }
    while (_heldBytes + bytes > _maxBytes) {
        Forget(_uses.front());
    }
    _uses.push_back(player);
    // List iterators survive changes elsewhere in the list, so `Use` stays good until its own
    // element is erased.
    _latest.emplace(player, Latest{std::move(fields), bytes, std::prev(_uses.end())});
    _heldBytes += bytes;
}

void RecentRuns::Forget(std::string_view player) {
    const auto latest = _latest.find(std::string(player));
    if (latest == _latest.end()) {
        return;
    }
    _heldBytes -= latest->second.Bytes;
    // `player` may view this very list element, as when `Hold` makes room, so it must not be read
    // after this.
    _uses.erase(latest->second.Use);
    _latest.erase(latest);
}

}  // namespace Korvath::Server
