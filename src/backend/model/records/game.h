#pragma once

#include "backend/model/player/snapshots.h"
#include "backend/model/records/transaction.h"

namespace Korvath::Backend {

/// What the game reports about a battle that has ended.
class IGameStatistics : public IJsonRecord {};

using GameParticipants = OrderedMap<PlayerId, PlayerSnapshot>;

/// One player's outcome of a game.
struct PlayerGameResultScoreline {
    ReadonlyBundle Data;

    bool operator==(const PlayerGameResultScoreline&) const = default;
};

/// Somebody who takes part in a game.
struct GameMember {
    PlayerId Id;
    PlayerSnapshot Snapshot;
    ReadonlyBundle Attributes;
    bool IsBot = false;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const GameMember&) const = default;
};

using IGameMember = GameMember;

[[nodiscard]] GameMember GameMemberPlayer(PlayerId id, PlayerSnapshot snapshot, ReadonlyBundle attributes);
[[nodiscard]] GameMember GameMemberBot(PlayerId id, PlayerSnapshot snapshot, ReadonlyBundle attributes);

struct Team {
    TeamId Id;
    std::vector<GameMember> Members;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const Team&) const = default;
};

struct GameResult {
    struct Player {
        PlayerId Id;
        PlayerSnapshot Snapshot;
        Option<PlayerGameResultScoreline> Scoreline;
    };

    std::vector<Player> Participants;
};

/// A game result and what processing it did to the player.
struct GameResultWithProcessingTransactionResults {
    Backend::GameResult GameResult;
    Backend::Transaction Transaction;
};

}  // namespace Korvath::Backend
