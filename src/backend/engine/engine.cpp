#include "backend/engine/engine.h"

#include <algorithm>

#include "backend/engine/admin_commands.h"
#include "platform/text.h"

namespace Korvath::Backend {

namespace {

using Stage = OperationStage;
using Step = UnitOfWorkStep;

IAnalyticsAction& TrackDevice(IUnitOfWork& unit, std::string_view eventName, const ReadonlyBundle& parameters) {
    const auto deviceId = parameters.GetString(AuthParameters::DeviceId, "");
    auto& action = unit.Analytics().TrackPlayerEvent(eventName);
    if (!Text::IsBlank(deviceId)) {
        action.Properties().Set("$deviceKey", deviceId);
    }
    return action;
}

void TrackLogin(IUnitOfWork& unit, const IWallet& wallet, const ReadonlyBundle& parameters) {
    auto& properties = TrackDevice(unit, "server/server_login", parameters).Properties();
    const auto report = [&](const Currency& currency) {
        properties.Set(currency.Name() + "_context", wallet[currency]);
    };
    for (const auto& description : unit.Catalog()->Currencies()) {
        report(description.Currency);
    }
    for (const auto& [held, amount] : wallet.Money()) {
        report(held.Currency);
    }
}

void ApplyProfileAttributes(IUnitOfWork& unit, Player& player, const ProfileAttributes& attributes,
                            bool updateLoginDate) {
    const auto stage = unit.ProcessStage(Stage::HandleCommand);
    if (attributes.PushToken) {
        player.PushTokenStorage.Register(*attributes.PushToken);
    }
    if (attributes.Locale) {
        player.Profile.SetLocale(*attributes.Locale);
    }
    if (updateLoginDate) {
        player.Profile.SetLastLogin(unit.CreatedAt());
    }
}

}  // namespace

Engine::Engine(const EngineServices& services) : _core(services) {
    AddHandlers(RegisterAdminPanelHandlers);
}

Engine& Engine::AddHandlers(const std::function<void(HandlersConfig&)>& configurator) {
    Handlers handlers;
    HandlersConfig config(_core.Configuration.ModelBinders, handlers);
    configurator(config);
    _core.Configuration.Handlers.AddFrom(handlers);
    return *this;
}

Engine& Engine::AddIndexedAttribute(const BundlePath& attr, TimeSpan ttl) {
    auto& indexed = _core.Configuration.IndexedAttributes;
    Ensure::That(!indexed.Contains(attr), "attr",
                 "The attribute '" + attr.Value() + "' has already been marked as indexed.");
    Ensure::That(ttl.Ticks > 0, "ttl", "TTL of indexed attribute must be positive value");
    indexed.Add(attr, ttl);
    return *this;
}

Engine& Engine::AddHook(FactoryOf<IAfterItemAddedToInventoryHook> hook) {
    _core.Configuration.ItemAddedHooks.push_back(Ensure::NotNull(std::move(hook), "hook"));
    return *this;
}

Engine& Engine::AddHook(FactoryOf<ICustomThingAddsToInventoryHook> hook) {
    _core.Configuration.CustomThingHooks.push_back(Ensure::NotNull(std::move(hook), "hook"));
    return *this;
}

Engine& Engine::AddHook(FactoryOf<IBeforeCommandExecuteHook> hook) {
    _core.Configuration.BeforeCommandHooks.push_back(Ensure::NotNull(std::move(hook), "hook"));
    return *this;
}

Engine& Engine::AddHook(FactoryOf<IAfterCommandExecuteHook> hook) {
    _core.Configuration.AfterCommandHooks.push_back(Ensure::NotNull(std::move(hook), "hook"));
    return *this;
}

Engine& Engine::AddItemReferencesFactory(FactoryOf<IItemReferencesFactory> factory) {
    _core.Configuration.ItemReferencesFactories.push_back(Ensure::NotNull(std::move(factory), "factory"));
    return *this;
}

Engine& Engine::SetPersonalDataProvider(std::shared_ptr<const IPersonalDataProvider> personalDataProvider) {
    _core.Configuration.PersonalDataProvider = Ensure::NotNull(std::move(personalDataProvider), "personalDataProvider");
    return *this;
}

Engine& Engine::SetDetermineBotStrategy(std::function<bool(const PlayerId&)> strategy) {
    _core.Configuration.DetermineBotStrategy = std::move(strategy);
    return *this;
}

Engine& Engine::SetCurrencySourcePriority(CurrencySourcePriority priority) {
    _core.Configuration.WithdrawPriority = std::move(priority);
    return *this;
}

Engine& Engine::SetMatchmakingInfoProvider(FactoryOf<IMatchmakingInfoProvider> factory) {
    _core.Configuration.MatchmakingInfoProvider = std::move(factory);
    return *this;
}

std::vector<std::string_view> Engine::RegisteredCommands() const {
    std::vector<std::string_view> types;
    for (const auto& [type, description] : Registry().CommandHandlers()) {
        types.push_back(type);
    }
    return types;
}

Transaction Engine::Transact(IUnitOfWork& unit, const TransactionId& id, PlayerStep change) const {
    unit.SetTransactionId(id);
    unit.Lifecycle().Notify(Step::CheckAlreadyProcessedTransaction);
    if (auto stored =
            PlayerDataRepositoryCompanion::FindAttachedTransaction(_core.Services.PlayerDataRepository, unit)) {
        unit.Lifecycle().Notify(Step::AlreadyProcessedTransactionDetected);
        return *std::move(stored);
    }
    const auto player = _core.GetPlayerData(unit);
    change(player);
    return _core.Commit(unit, player);
}

Transaction Engine::HandleInternal(IUnitOfWork& unit, const TransactionId& id, PlayerStep handle) const {
    return Transact(unit, id, [&](const PlayerData& player) {
        _core.ApplyMigrations(unit, player, false);
        _core.ApplyBeforeTriggers(unit, player, false);
        {
            const auto stage = EnterStage(unit, Stage::HandleCommand, Step::InvokeHandler);
            handle(player);
        }
        _core.ApplyPostTriggers(unit, player);
    });
}

GetPlayerResult Engine::GetOrCreatePlayer(PlayerState& state, OperationSource source, const RequestId&,
                                          const TransactionId& transactionId, const ReadonlyBundle& parameters,
                                          const ProfileAttributes& attributes, bool trackSession,
                                          bool isAuthServiceRequest) const {
    return _core.Execute(state, source, "Get or create new player.", [&](IUnitOfWork& unit) {
        unit.SetTransactionId(transactionId);
        const auto found = _core.FindPlayerData(unit);
        const bool newPlayer = !found;
        const auto player = found.GetOr([&] {
            TrackDevice(unit, "server/server_install", parameters);
            // A new player needs none of the migrations that exist today.
            const auto& migrations = Registry().MigrationHandlers();
            return _core.CreatePlayerData(unit, migrations.empty() ? None : Some(migrations.rbegin()->first));
        });
        ApplyProfileAttributes(unit, player.Entities, attributes, isAuthServiceRequest && !newPlayer);
        _core.ApplyMigrations(unit, player, newPlayer);
        _core.ApplyBeforeTriggers(unit, player, newPlayer);
        if (newPlayer) {
            InitPlayer(unit, player, parameters);
        }
        _core.ApplyPostTriggers(unit, player);
        if ((trackSession || newPlayer) && source == OperationSource::ClientApi) {
            TrackLogin(unit, player.Entities.Wallet, parameters);
        }
        auto snapshot = player.CreateSnapshot();
        auto extensions = CollectExtensions(unit, snapshot);
        return GetPlayerResult{std::move(snapshot), _core.Commit(unit, player), std::move(extensions)};
    });
}

void Engine::InitPlayer(IUnitOfWork& unit, const PlayerData& player, const ReadonlyBundle& parameters) const {
    {
        const auto stage = EnterStage(unit, Stage::PreInitPlayer, Step::PreInitPlayer);
        for (const auto& [currency, initialAmount] : unit.Catalog()->Currencies()) {
            if (initialAmount != 0) {
                player.Entities.Wallet.Grant(initialAmount, currency, CurrencySource::Gift);
            }
        }
    }
    if (const auto& description = Registry().CreationHandler()) {
        const auto stage = EnterStage(unit, Stage::HandleCommand, Step::InvokeHandler);
        _core.InvokeHandler(*description, unit, player,
                            [&](ICreationHandler& handler) { handler.Handle(unit, parameters); });
    }
}

GetPlayerResultExtensions Engine::CollectExtensions(IUnitOfWork& unit, const PlayerSnapshot& player) const {
    const auto& factories = _core.Configuration.ItemReferencesFactories;
    GetPlayerResultExtensions extensions;
    if (unit.OperationSource() != OperationSource::AdministrationPanel || factories.empty()) {
        return extensions;
    }
    for (const auto& item : player.Inventory.Items) {
        std::vector<IReference> references;
        for (const auto& factory : factories) {
            for (auto& reference : factory()->BuildReferences(*unit.Catalog(), player, item)) {
                if (std::ranges::find(references, reference) == references.end()) {
                    references.push_back(std::move(reference));
                }
            }
        }
        extensions.References.Items.push_back({item.Id, std::move(references)});
    }
    return extensions;
}

Transaction Engine::Handle(PlayerState& state, OperationSource source, const RequestId&,
                           const TransactionId& transactionId, const ICommand& command) const {
    if (source != OperationSource::AdministrationPanel && dynamic_cast<const IAdminPanelCommand*>(&command)) {
        throw OrvaneException("Command execution was restricted.");
    }
    const auto description = Registry().GetCommandHandlerDescription(command.TypeFullName());
    const auto name = ShortTypeName(command.TypeFullName());
    std::string title;
    title.reserve(name.size() + 9);
    title.append("Execute ").append(name).append(".");
    return _core.Execute(state, source, std::move(title), [&](IUnitOfWork& unit) {
        return HandleInternal(unit, transactionId, [&](const PlayerData& player) {
            _core.InvokeHandler(description, unit, player,
                                [&](AnyCommandHandler& handler) { handler.Dispatch(unit, command); });
        });
    });
}

Transaction Engine::HandlePurchase(PlayerState& state, OperationSource source, const RequestId&,
                                   const IPurchase& purchase) const {
    const auto description =
        Registry().PurchaseHandler().GetOrThrow([] { return OrvaneException("Purchase handler is not configured."); });
    return _core.Execute(state, source, "Handle purchase " + purchase.ProductId.Value() + ".", [&](IUnitOfWork& unit) {
        auto& purchases = _core.Services.PlayerPurchaseRepository;
        auto transactionId = TransactionId::Generate();
        unit.Lifecycle().Notify(Step::TrySavePurchase);
        if (!purchases.TrySavePurchase(unit, purchase, transactionId)) {
            unit.Lifecycle().Notify(Step::GetPurchaseTransaction);
            transactionId = purchases.LoadPurchaseTransaction(unit, purchase.Id);
        }
        return HandleInternal(unit, transactionId, [&](const PlayerData& player) {
            _core.InvokeHandler(description, unit, player,
                                [&](IPurchaseHandler& handler) { handler.Handle(unit, purchase); });
        });
    });
}

Transaction Engine::Execute(PlayerState& state, OperationSource source, const RequestId&,
                            const TransactionId& transactionId, const CustomAction& action) const {
    return _core.Execute(state, source, "Execute custom action.", [&](IUnitOfWork& unit) {
        return HandleInternal(unit, transactionId, [&](const PlayerData& player) {
            const auto environment = _core.EnvironmentOf(unit, player);
            _core.InvokeAction(unit, player,
                               [&] { action(unit.Catalog(), environment.Current(), environment.Player); });
        });
    });
}

PlayerGameResult Engine::HandleFinishedGameResults(PlayerState& state, OperationSource source, const RequestId&,
                                                   const IFinishedGame& game) const {
    return _finishedGameHandler.Handle(state, source, game);
}

PlayerGameResult Engine::GetStoredPlayerGameResult(PlayerState& state, OperationSource source, const GameId& id) const {
    return _finishedGameHandler.GetStoredPlayerGameResult(state, source, id);
}

Transaction Engine::ExecuteBackgroundTask(PlayerState& state, OperationSource source,
                                          const TransactionId& transactionId, const TaskId& taskId) const {
    return _core.Execute(state, source, "Execute background task.", [&](IUnitOfWork& unit) {
        return Transact(unit, transactionId, [&](const PlayerData& player) {
            auto& schedule = player.Entities.Schedule;
            const auto task = schedule.FindById(taskId).GetOrThrow([&] { return TaskNotFoundException(taskId); });
            if (!task.ExecuteInBackground) {
                throw OrvaneException("Task '" + taskId.Value() + "' is not background");
            }
            _core.ApplyMigrations(unit, player, false);
            _core.ApplyBeforeTriggers(unit, player, false);
            {
                const auto stage = unit.ProcessStage(Stage::HandleCommand);
                _core.ProcessTask(unit, player, task);
                schedule.Cancel(taskId);
            }
            _core.ApplyPostTriggers(unit, player);
            ProcessPushNotifications(unit);
        });
    });
}

Transaction Engine::ExecuteJobHandler(PlayerState& state, const JobId& jobId, const JobHandlerId& handlerId,
                                      const Option<JobParameter>& parameter) const {
    return _core.Execute(state, OperationSource::Job, "Execute job handler.", [&](IUnitOfWork& unit) {
        return Transact(unit, TransactionId(jobId.Value()), [&](const PlayerData& player) {
            auto stage = EnterStage(unit, Stage::HandleCommand, Step::InvokeHandler);
            if (handlerId.Value() == MigrationJobHandlerId) {
                _core.ApplyMigrations(unit, player, false);
            } else if (const auto* description = Registry().JobHandlers().Find(handlerId)) {
                _core.InvokeHandler(*description, unit, player,
                                    [&](IJobHandler& handler) { handler.Handle(unit.CreateJobContext(), parameter); });
            } else {
                throw OrvaneException("Job handler not found '" + handlerId.Value() + "'");
            }
            stage.Dispose();
            ProcessPushNotifications(unit);
        });
    });
}

void Engine::SendPushNotification(PlayerState& state, OperationSource source, const PushNotificationDescriptionId& id,
                                  const TextMap& payload) const {
    _core.DoWith(state, source, "Send push notification.", [&](IUnitOfWork& unit) {
        const auto player = _core.GetPlayerData(unit);
        const auto stage = unit.ProcessStage(Stage::HandleCommand);
        const auto* description = unit.Catalog()->PushNotificationMessages().Find(id);
        if (!description) {
            throw OrvaneException("Push notification description not found in catalog (id=" + id.Value() + ")");
        }
        unit.PushNotification().Send(ToNotification(*description, player.Entities.Profile, payload));
        ProcessPushNotifications(unit);
        // Nothing is saved here, so a player who lost a token is no longer the stored one.
        if (!unit.RegisteredEvents().empty()) {
            state.DetachPlayer();
        }
    });
}

void Engine::ProcessPushNotifications(IUnitOfWork& unit) const {
    if (unit.PushNotification().HasPendingNotifications()) {
        const auto stage = EnterStage(unit, Stage::SendPushNotifications, Step::SendPushNotifications);
        unit.PushNotificationImplementation().ProcessNotifications(_core.Services.PushNotificationService);
    }
}

Transaction Engine::RegisterPushToken(PlayerState& state, OperationSource source, const TransactionId& transactionId,
                                      const PushTokenId& token) const {
    return _core.Execute(state, source, "Register push token.", [&](IUnitOfWork& unit) {
        return Transact(unit, transactionId, [&](const PlayerData& player) {
            ApplyProfileAttributes(unit, player.Entities, {.PushToken = token}, false);
        });
    });
}

std::vector<Transaction> Engine::FindTransactions(PlayerState& state, OperationSource source, PlayerDataVersion from,
                                                  PlayerDataVersion to) const {
    return _core.Execute(state, source, "Find transactions", [&](IUnitOfWork& unit) {
        return _core.Services.PlayerDataRepository.FindTransactions(unit, from, to);
    });
}

int Engine::TrackMatchedGame(PlayerState& state) const {
    return _core.Execute(state, OperationSource::Matchmaking, "Track matched game", [&](IUnitOfWork& unit) {
        const int count = _core.Services.PlayerDataRepository.TrackMatchedGame(unit);
        AnalyticsImplementation atOnce(unit.PlayerId());
        atOnce.AttachProperties().Properties().Set("battle_count_start", count);
        _core.Services.AnalyticsService.RegisterActions(atOnce.RegisteredActions());
        return count;
    });
}

MatchmakingInfo Engine::GetMatchmakingInfo(PlayerState& state) const {
    return _core.Execute(state, OperationSource::Matchmaking, "Get MM info", [&](IUnitOfWork& unit) {
        const auto player = _core.GetPlayerData(unit);
        MatchmakingInfo info{player.CreateSnapshot(), player.Version, {}};
        if (const auto& provider = _core.Configuration.MatchmakingInfoProvider) {
            const auto stage = EnterStage(unit, Stage::GetMmInfo, Step::InvokeHandler);
            info.Data = provider()->GetMatchmakingInfo(unit, *unit.Catalog(), info.Player);
        }
        return info;
    });
}

GetPlayerResult Engine::GetPlayerWithTriggersAvoiding(PlayerState& state, OperationSource source) const {
    Ensure::That(source == OperationSource::AdministrationPanel,
                 "GetPlayerWithTriggersAvoiding method can be executed only from administration panel.");
    return _core.Execute(state, source, "Get player without triggers", [&](IUnitOfWork& unit) {
        const auto player = _core.GetPlayerData(unit);
        const auto snapshot = player.CreateSnapshot();
        return GetPlayerResult{
            snapshot, {player.Version, player.Version, unit.CreatedAt()}, CollectExtensions(unit, snapshot)};
    });
}

void Engine::ProtectPersonalData(PlayerState& state) const {
    _core.DoWith(state, OperationSource::AdministrationPanel, "Protect personal data", [&](IUnitOfWork& unit) {
        unit.Lifecycle().Notify(Step::ProtectPlayerPersonalData);
        const auto snapshot =
            PersonalDataGuard::Protect(_core.GetPlayerData(unit).CreateSnapshot(),
                                       _core.Configuration.PersonalDataProvider.get(), ManualClock(unit.CreatedAt()));
        _core.Services.PlayerDataRepository.ProtectPersonalData(unit, snapshot);
        state.DetachPlayer();
    });
}

void Engine::ReplacePlayer(PlayerState& state, PlayerSnapshot replacement) const {
    _core.DoWith(state, OperationSource::AdministrationPanel, "Replace player with new data", [&](IUnitOfWork& unit) {
        unit.Lifecycle().Notify(Step::ReplacePlayerData);
        replacement.Profile.Name = _core.GetPlayerData(unit).Entities.Profile.Name();
        replacement.Profile.LastLogin = unit.CreatedAt();
        replacement.Profile.RegisteredAt = {unit.CreatedAt()};
        _core.Services.PlayerDataRepository.ReplacePlayerData(unit, replacement);
        state.DetachPlayer();
    });
}

}  // namespace Korvath::Backend
