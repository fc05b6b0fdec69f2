/*
 * Applies a finished game to one participant within a unit of work, and reads stored results back.
 * `Handle` looks for a stored result before it scores, so a repeated game gets the earlier answer.
 * After that the paths part: a bot is scored on a fresh player and just its result is saved, while
 * a real player goes through migrations, triggers, scoring, later triggers and a commit, in that
 * order. Both paths share one scoring step, which runs the handler registered for the game's
 * statistics type.
 */
#include "backend/engine/finished_game_handler.h"

#include "platform/immortal.h"

namespace Korvath::Backend {

using Step = UnitOfWorkStep;

const Transaction& FinishedGameHandler::EmptyTransaction() {
    // Created on the first call, so its time is that of the first use and not that of a game.
    static const Immortal<Transaction> empty(Transaction{.CreatedAt = SystemClock().UtcNow()});
    return *empty;
}

PlayerGameResult FinishedGameHandler::Handle(PlayerState& state, OperationSource source,
                                             const IFinishedGame& game) const {
    // Looked up before the unit of work begins, so a statistics type without a handler throws
    // while the cached player is still kept. Even a game that was processed earlier needs its
    // handler registered.
    const auto description = _core.Configuration.Handlers.GetGameStatisticsHandlerDescription(
        Ensure::NotNull(game.Statistics, "Statistics")->TypeFullName());
    return _core.Execute(state, source, "Register game result", [&](IUnitOfWork& unit) {
        const auto* snapshot = game.Participants.Find(unit.PlayerId());
        if (!snapshot) {
            throw OrvaneException("Finished game does not contain participant (" +
                                  LogEntry::With(unit.PlayerId()).ToString() + ")");
        }
        // A repeat leaves here, before handlers and hooks can change the player a second time.
        if (auto processed = FindProcessed(unit, game.Id)) {
            return *std::move(processed);
        }
        // `FindProcessed` derives the same id from the game, which is how a later repeat finds
        // this transaction.
        unit.SetTransactionId(TransactionId::For(game.Id));
        // Starts with no scoreline and the empty transaction. A bot keeps that transaction; a
        // player's is replaced after the commit.
        PlayerGameResult result{{*snapshot, None, game.ParticipantsOtherThan(unit.PlayerId())}, EmptyTransaction()};
        // Writes the scoreline into `result` by reference, so it has to run before the data to
        // save is put together. The stage stays open until the lambda returns.
        const auto score = [&](const PlayerData& player) {
            const auto stage = EnterStage(unit, OperationStage::HandleGameStatistics, Step::InvokeHandler);
            _core.InvokeHandler(description, unit, player, [&](AnyFinishedGameHandler& handler) {
                result.Scoreline = handler.Dispatch(unit, game);
            });
        };

        if (unit.IsBot()) {
            score(_core.CreatePlayerData(unit, None));
            _core.Save(unit, DataToSave::BotGameResult(game, result.Scoreline));
            unit.Lifecycle().Notify(Step::Finish);
            // The bot's player was made for this game alone, and so were the models bound to it.
            state.DetachPlayer();
            return result;
        }
        // Unlike a bot, a player must already exist; none is created here.
        const auto player = _core.GetPlayerData(unit);
        _core.ApplyMigrations(unit, player, false);
        _core.ApplyBeforeTriggers(unit, player, false);
        score(player);
        _core.ApplyPostTriggers(unit, player);
        // Events and attributes are read at this point, after the later triggers, so what the
        // hooks have added is included.
        result.Transaction =
            _core.Commit(unit, player,
                         DataToSave::PlayerGameResult(player, unit.RegisteredEvents(), game, result.Scoreline,
                                                      unit.TransactionAttributes().ToReadonly()));
        return result;
    });
}

PlayerGameResult FinishedGameHandler::GetStoredPlayerGameResult(PlayerState& state, OperationSource source,
                                                                const GameId& id) const {
    return _core.Execute(state, source, "Get game result", [&](IUnitOfWork& unit) {
        return FindProcessed(unit, id).GetOrThrow([&] {
            return OrvaneException("Game result does not found (player_id=" + unit.PlayerId().Value() +
                                   ",game_id=" + id.Value() + ")");
        });
    });
}

Option<PlayerGameResult> FinishedGameHandler::FindProcessed(IUnitOfWork& unit, const GameId& id) const {
    unit.Lifecycle().Notify(Step::CheckAlreadyProcessedGame);
    unit.Lifecycle().Notify(Step::LoadPlayerGameResult);
    const auto stored = _core.Services.PlayerGameResultsRepository.LoadPlayerGameResult(unit, id);
    if (!stored) {
        unit.Lifecycle().Notify(Step::GameDoesNotRegisteredYet);
        return None;
    }
    unit.Lifecycle().Notify(Step::AlreadyProcessedGameDetected);
    // For a bot no transaction is looked up. A player's missing one does not undo the finding: the
    // stored result alone marks the game as processed.
    const auto transaction =
        unit.IsBot() ? None : _core.Services.PlayerDataRepository.FindTransaction(unit, TransactionId::For(id));
    return PlayerGameResult{*stored, transaction.GetOrElse(EmptyTransaction())};
}

}  // namespace Korvath::Backend
