#include "host/server/storage/key_filter.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace Korvath::Server {
namespace {

constexpr std::size_t SmallestRoom = 64;
/// With four probes, sixteen bits a key make about one false "perhaps" in four hundred in a full layer. The layers
/// together stay near one in two hundred, since the few that are full share the keys.
constexpr std::size_t BitsPerKey = 16;

}  // namespace

KeyFilter::Layer::Layer(std::size_t room)
    : Words(std::bit_ceil(std::max(room, SmallestRoom) * BitsPerKey) / 64), Room(Words.size() * 64 / BitsPerKey) {}

std::array<std::size_t, KeyFilter::Probes> KeyFilter::Layer::BitsOf(std::uint64_t hash) const {
    // The halves of one hash are independent enough; an odd step keeps the probes apart.
    const auto mask = Words.size() * 64 - 1;
    const auto step = (hash >> 32) | 1;
    std::array<std::size_t, Probes> bits{};
    for (int i = 0; i < Probes; ++i) {
        bits[i] = (hash + i * step) & mask;
    }
    return bits;
}

KeyFilter::KeyFilter(std::size_t room) {
    _layers.emplace_back(room);
}

void KeyFilter::Add(std::string_view key) {
    if (_layers.back().Count >= _layers.back().Room) {
        _layers.emplace_back(2 * _layers.back().Room);
    }
    auto& layer = _layers.back();
    for (const auto bit : layer.BitsOf(std::hash<std::string_view>()(key))) {
        layer.Words[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    ++layer.Count;
}

bool KeyFilter::MayHold(std::string_view key) const {
    const std::uint64_t hash = std::hash<std::string_view>()(key);
    return std::ranges::any_of(_layers, [&](const Layer& layer) {
        return std::ranges::all_of(layer.BitsOf(hash),
                                   [&](std::size_t bit) { return (layer.Words[bit / 64] >> (bit % 64)) & 1; });
    });
}

}  // namespace Korvath::Server
