#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Korvath::Server {

/// The keys of one player's stored transactions, as far as a command needs them: it may answer that it perhaps holds a
/// key that it does not, about once in four hundred times while it has room, and never that it lacks one it holds.
class KeyFilter {
public:
    /// With room for `room` keys.
    explicit KeyFilter(std::size_t room = 0);

    void Add(std::string_view key);
    [[nodiscard]] bool MayHold(std::string_view key) const;
    /// Past its room it answers "perhaps" ever more often, and is best made anew with more.
    [[nodiscard]] bool IsFull() const { return _count >= _room; }
    [[nodiscard]] std::size_t Count() const { return _count; }

private:
    static constexpr int Probes = 4;

    [[nodiscard]] std::array<std::size_t, Probes> BitsOf(std::string_view key) const;

    std::vector<std::uint64_t> _words;
    std::size_t _room;
    std::size_t _count = 0;
};

}  // namespace Korvath::Server
