/*
 * Builds players and bots as one type that differs only in the `IsBot` flag, and renders members
 * and teams as text.
 */
#include "backend/model/records/game.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Backend {

std::string GameMember::ToString() const {
    // Leaves out the snapshot, so members that differ only there print alike.
    return fmt::format("{}:Id={},Attributes={}", IsBot ? "GameMemberBot" : "GameMemberPlayer", Id.Value(),
                       Attributes.ToString());
}

GameMember GameMemberPlayer(PlayerId id, PlayerSnapshot snapshot, ReadonlyBundle attributes) {
    return {std::move(id), std::move(snapshot), std::move(attributes), false};
}

GameMember GameMemberBot(PlayerId id, PlayerSnapshot snapshot, ReadonlyBundle attributes) {
    return {std::move(id), std::move(snapshot), std::move(attributes), true};
}

std::string Team::ToString() const {
    return fmt::format("Id={},Members={}", Id.Value(), Text::Join(Members, ",", &GameMember::ToString));
}

}  // namespace Korvath::Backend
