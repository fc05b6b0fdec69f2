#pragma once

#include "backend/engine/engine_core.h"

namespace Korvath::Backend {

/// Applies a finished game to one of its participants, once.
class FinishedGameHandler {
public:
    explicit FinishedGameHandler(const EngineCore& core) : _core(core) {}

    PlayerGameResult Handle(PlayerState& state, OperationSource source, const IFinishedGame& game) const;
    [[nodiscard]] PlayerGameResult GetStoredPlayerGameResult(PlayerState& state, OperationSource source,
                                                             const GameId& id) const;

    /// What a bot's result carries, and a stored one whose transaction is gone.
    [[nodiscard]] static const Transaction& EmptyTransaction();

private:
    [[nodiscard]] Option<PlayerGameResult> FindProcessed(IUnitOfWork& unit, const GameId& id) const;

    const EngineCore& _core;
};

}  // namespace Korvath::Backend
