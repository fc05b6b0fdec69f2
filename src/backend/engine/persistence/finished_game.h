#pragma once

#include <memory>

#include "backend/model/records/game.h"

namespace Korvath::Backend {

/// A game that has ended, with statistics of any type.
struct IFinishedGame {
    GameId Id;
    GameParticipants Participants;
    std::shared_ptr<const IGameStatistics> Statistics;

    /// In the game's order.
    [[nodiscard]] std::vector<PlayerId> ParticipantsOtherThan(const PlayerId& player) const {
        std::vector<PlayerId> others;
        for (const auto& [id, snapshot] : Participants) {
            if (id != player) {
                others.push_back(id);
            }
        }
        return others;
    }
};

/// A finished game as the handler of its statistics sees it.
template <std::derived_from<IGameStatistics> T>
struct FinishedGame {
    const GameId& Id;
    const GameParticipants& Participants;
    const T& Statistics;
};

/// What is kept of one game for one player.
struct StoredPlayerGameResult {
    /// The player as the game recorded it.
    PlayerSnapshot Snapshot;
    Option<PlayerGameResultScoreline> Scoreline;
    /// The other players.
    std::vector<PlayerId> Participants;
};

struct PlayerGameResult : StoredPlayerGameResult {
    Backend::Transaction Transaction;
};

}  // namespace Korvath::Backend
