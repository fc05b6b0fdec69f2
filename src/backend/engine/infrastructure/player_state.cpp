#include "backend/engine/infrastructure/player_state.h"

namespace Korvath::Backend {

IOperationContext& PlayerReusableOperationContext::Delegate() const {
    Ensure::That(_operationContext != nullptr, "The player is used outside a unit of work.");
    return *_operationContext;
}

void PlayerReusableOperationContext::RegisterEvent(const EventPath& path, const IEvent& event) {
    // Counted before it is passed on: an entity plays an event only once it is registered.
    ++_registered;
    Delegate().RegisterEvent(path, event);
}

void PlayerState::SetPlayer(PlayerDataVersion version, std::unique_ptr<Backend::Player> player) {
    DetachPlayer();
    _version = version;
    _player = std::move(player);
}

void PlayerState::DetachPlayer() {
    ++_replacements;
    DomainModels.clear();
    _player.reset();
    _version = None;
}

}  // namespace Korvath::Backend
