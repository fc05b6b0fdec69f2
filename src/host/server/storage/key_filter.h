#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Korvath::Server {

/// The keys of one player's stored transactions, as far as a command needs them: it may answer that it perhaps holds a
/// key that it does not, about once in two hundred times, and never that it lacks one that it holds.
class KeyFilter {
public:
    /// With room for `room` keys at first. Past it, a new layer with twice the room takes the keys that follow.
    explicit KeyFilter(std::size_t room = 0);

    void Add(std::string_view key);
    [[nodiscard]] bool MayHold(std::string_view key) const;

private:
    static constexpr int Probes = 4;

    struct Layer {
        explicit Layer(std::size_t room);

        [[nodiscard]] std::array<std::size_t, Probes> BitsOf(std::uint64_t hash) const;

        std::vector<std::uint64_t> Words;
        std::size_t Room;
        std::size_t Count = 0;
    };

    std::vector<Layer> _layers;
};

}  // namespace Korvath::Server
