#pragma once

#include "backend/engine/engine.h"

namespace Korvath::GameModel {

// Plugs the game into an engine:
//
//     Meta::Setup(engine).AddHandlers(Meta::RegisterPlayerHandlers);
//
// The host adds its own handlers for new players and finished games.
namespace Meta {

/// The game's model, its hooks, and the rule that tells bots from people.
Backend::Engine& Setup(Backend::Engine& engine);
/// The commands that the game sends.
void RegisterPlayerHandlers(Backend::HandlersConfig& config);
/// The cheats and the free loot box. With these registered, any client can give itself anything.
void RegisterDeveloperHandlers(Backend::HandlersConfig& config);

}  // namespace Meta

/// Gives the player's "mm_rating" and "level".
class KvtMatchmakingInfoProvider final : public Backend::IMatchmakingInfoProvider {
public:
    Backend::ReadonlyBundle GetMatchmakingInfo(Backend::ICommandContext& context, const Backend::ICatalog& catalog,
                                               const Backend::PlayerSnapshot& player) override;
};

}  // namespace Korvath::GameModel
