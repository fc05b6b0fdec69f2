/*
 * Drives an engine against maps in memory and records what the engine hands to analytics and push.
 * Repository calls reach a player's record through the unit of work, so the unit decides whose
 * data is read or written. Save sorts the data by kind into a player record, a game result or
 * both, and SavePlayer guards the player part with a version check. The host's calls go through
 * the engine, never straight to the repository, so a test sees the effects of real engine runs.
 */
#include "backend/engine/support/in_memory_host.h"

#include "platform/overloaded.h"

namespace Korvath::Testing {

using namespace Backend;

Option<PlayerDataForRestore> InMemoryRepository::Load(IUnitOfWork& unit) {
    ++Loads;
    return AsOption(Of(unit).Data);
}

ISaveDataResult InMemoryRepository::Save(IUnitOfWork& unit, const IDataToSave& data) {
    // The game is filed from the view of the unit's player, with the other participants kept
    // beside it. An emplace on a taken key does nothing, so the first result stored for a game id
    // stays.
    const auto saveGame = [&](const IFinishedGame& game, const Option<PlayerGameResultScoreline>& scoreline) {
        Of(unit).Games.emplace(game.Id, StoredPlayerGameResult{game.Participants.At(unit.PlayerId()), scoreline,
                                                               game.ParticipantsOtherThan(unit.PlayerId())});
    };
    const auto result =
        std::visit(Overloaded{
                       [&](const PlayerCommandResultTransaction& command) { return SavePlayer(unit, command); },
                       [&](const PlayerGameResultTransaction& player) {
                           // The player goes first: on a version conflict SavePlayer throws, and
                           // then neither the game result is stored nor Saves counted.
                           const auto saved = SavePlayer(unit, player);
                           saveGame(player.Game, player.Scoreline);
                           return saved;
                       },
                       [&](const BotGameResultTransaction& bot) -> ISaveDataResult {
                           // A bot game touches neither the player's version nor the transactions.
                           // The return type is spelled out because std::visit needs the same one
                           // from each handler.
                           saveGame(bot.Game, bot.Scoreline);
                           return PlayerDataSavedSuccessfully();
                       },
                   },
                   data);
    ++Saves;
    return result;
}

ISaveDataResult InMemoryRepository::SavePlayer(IUnitOfWork& unit, const PlayerCommandResultTransaction& data) {
    auto& stored = Of(unit);
    const auto before = data.Player.Version;
    // A player not stored yet has a default version here, so a first save passes only when the
    // data carries that same version.
    if (stored.Version != before) {
        throw OptimisticLockException("The player has changed.");
    }
    // The first save moves the version on even without events. After that, a transaction with
    // events runs from v to v.Next(), and one without events from v to v.
    const bool isNewVersion = !stored.Data || !data.TransactionEvents.empty();
    stored.Version = isNewVersion ? before.Next() : before;
    const Transaction transaction{before, stored.Version, unit.CreatedAt(), data.TransactionEvents, data.Attributes};
    stored.Transactions.TryAdd(unit.TransactionId(), transaction);
    // The snapshot is taken once. Later transactions are appended to the list that Load returns
    // with it, while the first one is kept only in the lookup by id.
    if (stored.Data) {
        stored.Data->Transactions.push_back(transaction);
    } else {
        stored.Data = {stored.Version, data.Player.CreateSnapshot(), {}};
    }
    if (isNewVersion) {
        return PlayerDataVersionIncreased{stored.Version};
    }
    return PlayerDataSavedSuccessfully();
}

Option<Transaction> InMemoryRepository::FindTransaction(IUnitOfWork& unit, const TransactionId& id) {
    return GetOptional(Of(unit).Transactions, id);
}

std::vector<Transaction> InMemoryRepository::FindTransactions(IUnitOfWork& unit, PlayerDataVersion from,
                                                              PlayerDataVersion to) {
    std::vector<Transaction> found;
    for (const auto& [id, transaction] : Of(unit).Transactions) {
        // A transaction must lie wholly inside the range, ends included. For 2 to 5, those running
        // 2 to 3 and 4 to 5 are found, and 5 to 6 is not.
        if (transaction.VersionBeforeExecution >= from && transaction.VersionAfterExecution <= to) {
            found.push_back(transaction);
        }
    }
    return found;
}

void InMemoryRepository::ProtectPersonalData(IUnitOfWork& unit, const PlayerSnapshot& snapshot) {
    ReplacePlayerData(unit, snapshot);
}

void InMemoryRepository::ReplacePlayerData(IUnitOfWork& unit, const PlayerSnapshot& snapshot) {
    auto& stored = Of(unit);
    // There is no version check here, but moving the version on makes a later save based on the
    // old one throw. The new Data starts with an empty transaction list, though FindTransaction
    // still finds the old ones.
    stored.Version = stored.Version.Next();
    stored.Data = {stored.Version, snapshot, {}};
}

Option<StoredPlayerGameResult> InMemoryRepository::LoadPlayerGameResult(IUnitOfWork& unit, const GameId& id) {
    return GetOptional(Of(unit).Games, id);
}

bool InMemoryRepository::TrySavePurchase(IUnitOfWork& unit, const IPurchase& purchase, const TransactionId& id) {
    // An entry already present is left alone, so the first transaction to claim a purchase keeps
    // it. A repeat under the same id answers true, and under another id false.
    _purchases.try_emplace(purchase.Id, unit.PlayerId(), id);
    return LoadPurchaseTransaction(unit, purchase.Id) == id;
}

TransactionId InMemoryRepository::LoadPurchaseTransaction(IUnitOfWork& unit, const PurchaseId& id) {
    // Throws std::out_of_range for a purchase that was not stored before.
    const auto& [owner, transactionId] = _purchases.at(id);
    if (owner != unit.PlayerId()) {
        throw PurchaseVerificationException("The purchase belongs to another player.");
    }
    return transactionId;
}

void RecordingAnalytics::RegisterActions(const AnalyticsActions& actions) {
    for (const auto& action : actions) {
        // The cast gives null for an action of another kind, which is then written as "attach".
        const auto* event = dynamic_cast<const TrackAnalyticsEventAction*>(action.get());
        auto text = event ? event->EventName() : "attach";
        for (const auto& [name, value] : action->Properties()) {
            if (const auto* number = std::get_if<int>(&value)) {
                text += " " + name + "=" + std::to_string(*number);
            } else if (const auto* words = std::get_if<std::string>(&value)) {
                text += " " + name + "=" + *words;
            }
        }
        Actions.push_back(std::move(text));
    }
}

void RecordingPushService::Send(const PushTokenId& token, const PushNotification&) {
    // Noted before the check, so a rejected token counts as an attempt too.
    Attempts.push_back(token.DeviceRegistrationToken);
    if (RejectedTokens.contains(token.DeviceRegistrationToken)) {
        throw InvalidPushTokenException("Unknown device.");
    }
}

GetPlayerResult InMemoryHost::LogIn(PlayerState& state, const ReadonlyBundle& parameters) {
    return Engine.GetOrCreatePlayer(state, OperationSource::ClientApi, Request, TransactionId::Generate(), parameters,
                                    {}, true, true);
}

Transaction InMemoryHost::Send(const ICommand& command) {
    return Engine.Handle(State, OperationSource::ClientApi, Request, TransactionId::Generate(), command);
}

Transaction InMemoryHost::Change(const std::function<void(const PlayerScope&)>& change) {
    return Engine.Execute(State, OperationSource::GameServerApi, Request, TransactionId::Generate(),
                          [&](const CatalogPtr&, const ExecutionScope&, const PlayerScope& player) { change(player); });
}

PlayerSnapshot InMemoryHost::Stored() {
    // A separate state for the same player keeps what State already holds out of the answer.
    PlayerState fresh(State.PlayerId());
    return Engine.GetPlayerWithTriggersAvoiding(fresh, OperationSource::AdministrationPanel).Player;
}

}  // namespace Korvath::Testing
