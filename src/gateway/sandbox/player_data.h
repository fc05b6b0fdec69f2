#pragma once

#include "backend/model/player/player.h"

namespace Korvath::Gateway {

/// The client's replica of its player, at one version.
class PlayerData {
public:
    PlayerData(Backend::PlayerDataVersion version, const Backend::PlayerSnapshot& snapshot);

    [[nodiscard]] Backend::PlayerDataVersion Version() const { return _version; }
    void UpdateVersionTo(Backend::PlayerDataVersion version) { _version = version; }

    /// Throws `OrvaneException` for an event that no entity takes. Migrations are the server's affair and take none.
    void Apply(const Backend::EventEnvelope& envelope);

    [[nodiscard]] Backend::PlayerSnapshot CreateSnapshot() const { return _player.CreateSnapshot(); }
    [[nodiscard]] Backend::PlayerSnapshotVersioned CreateVersionedSnapshot() const;

private:
    Backend::PlayerDataVersion _version;
    Backend::Player _player;
};

}  // namespace Korvath::Gateway
