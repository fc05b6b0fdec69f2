#include "host/server/storage/key_filter.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace Korvath::Server {
namespace {

constexpr std::size_t SmallestRoom = 64;
/// With four probes, sixteen bits a key make about one false "perhaps" in four hundred.
constexpr std::size_t BitsPerKey = 16;

}  // namespace

KeyFilter::KeyFilter(std::size_t room)
    : _words(std::bit_ceil(std::max(room, SmallestRoom) * BitsPerKey) / 64), _room(_words.size() * 64 / BitsPerKey) {}

std::array<std::size_t, KeyFilter::Probes> KeyFilter::BitsOf(std::string_view key) const {
    const std::uint64_t hash = std::hash<std::string_view>()(key);
    // The halves of one hash are independent enough; an odd step keeps the probes apart.
    const auto mask = _words.size() * 64 - 1;
    const auto step = (hash >> 32) | 1;
    std::array<std::size_t, Probes> bits{};
    for (int i = 0; i < Probes; ++i) {
        bits[i] = (hash + i * step) & mask;
    }
    return bits;
}

void KeyFilter::Add(std::string_view key) {
    for (const auto bit : BitsOf(key)) {
        _words[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    ++_count;
}

bool KeyFilter::MayHold(std::string_view key) const {
    return std::ranges::all_of(BitsOf(key), [&](std::size_t bit) { return (_words[bit / 64] >> (bit % 64)) & 1; });
}

}  // namespace Korvath::Server
