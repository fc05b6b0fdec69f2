#include "host/server/storage/player_runs.h"

#include <bit>

#include "platform/errors.h"

namespace Korvath::Server {

namespace {

std::uint64_t LittleEndian(ByteView bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

/// One field of a message as it is written: its tag and, for bytes and messages, their length, then what it holds.
struct Field {
    ByteView Whole;
    /// Empty where the field holds no bytes or message.
    ByteView Header;
    ByteView Inner;
};

/// The fields that `bytes` is made of, if it is made of fields and nothing else.
std::optional<std::vector<Field>> FieldsOf(ByteView bytes) {
    std::vector<Field> fields;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto start = at;
        const auto tag = ReadVarint(bytes, at);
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

class Cutter {
public:
    Cutter(ByteView message, ByteView key) : _message(message), _key(key) {}

    std::vector<ByteView> Cut() && {
        const auto fields = FieldsOf(_message);
        if (!fields) {
            Take(_message, false);
        } else {
            for (const auto& field : *fields) {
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
            End();
        }
    }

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
    const auto k0 = LittleEndian(key.first(8));
    const auto k1 = LittleEndian(key.subspan(8));
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575u;
    std::uint64_t v1 = k1 ^ 0x646f72616e646f6du;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261u;
    std::uint64_t v3 = k1 ^ 0x7465646279746573u;
    const auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    };
    const auto mix = [&](std::uint64_t word) {
        v3 ^= word;
        round();
        round();
        v0 ^= word;
    };
    const auto whole = data.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        mix(LittleEndian(data.subspan(at, 8)));
    }
    mix(LittleEndian(data.subspan(whole)) | (std::uint64_t{data.size()} << 56));
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) {
        round();
    }
    return v0 ^ v1 ^ v2 ^ v3;
}

std::vector<ByteView> PlayerRuns::Cut(ByteView message, ByteView key) {
    return Cutter(message, key).Cut();
}

}  // namespace Korvath::Server
