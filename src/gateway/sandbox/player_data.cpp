/*
 * Holds the player replica and the version it stands at; applying an event leaves the version
 * alone, so the caller moves it afterwards.
 */
#include "gateway/sandbox/player_data.h"

namespace Korvath::Gateway {

using namespace Backend;

PlayerData::PlayerData(PlayerDataVersion version, const PlayerSnapshot& snapshot)
    : _version(version), _player(snapshot) {
    _player.ProtectedPersonalDataInfo = None;
}

void PlayerData::Apply(const EventEnvelope& envelope) {
    // Checked before the replay, so a refused migration event leaves the player untouched.
    if (envelope.Path.StartsWith(_player.Migrations.Path())) {
        ThrowUnexpectedEvent(envelope.Path, envelope.Event);
    }
    _player.Replay({&envelope, 1});
}

PlayerSnapshotVersioned PlayerData::CreateVersionedSnapshot() const {
    return {std::make_shared<PlayerSnapshot>(CreateSnapshot()), _version};
}

}  // namespace Korvath::Gateway
