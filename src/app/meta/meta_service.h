#pragma once

#include "app/kernel/storey.h"
#include "app/meta/reactive_models.h"
#include "backend/model/records/game.h"
#include "bindings/reactive_value.h"
#include "game_model/battle/battle_records.h"
#include "platform/task_completion_source.h"

namespace Korvath::Gateway {
struct LocalGameFoundResult;
}

namespace Korvath::App {

struct MetaLink;
class ServerLink;

/// The link is down, and an attempt to bring it up has failed.
class ClientDisconnectedException final : public Exception {
public:
    ClientDisconnectedException() : Exception("The game server cannot be reached.") {}

    [[nodiscard]] std::string_view TypeName() const override { return "ClientDisconnectedException"; }
};

using CommandPtr = std::shared_ptr<const Backend::ICommand>;

class IMetaService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.IMetaService";

    /// Connected and authorized.
    [[nodiscard]] virtual bool IsConnected() const = 0;

    /// Once sent, a command reaches the reactive player whatever becomes of its caller. A failure is logged and passed
    /// on; a cancelled command ends normally.
    virtual Task<> ExecuteCommand(CommandPtr command, CancellationToken token = {}) = 0;
    virtual Task<DateTimeOffset> GetServerTime(CancellationToken token = {}) = 0;
    /// False when the link cannot be brought up.
    virtual Task<bool> WaitForConnection(CancellationToken token = {}) = 0;

protected:
    ~IMetaService() = default;
};

/// Holds a battle's result until the server has it.
class IPendingResult {
public:
    /// Sends it, if there is one and no send is running.
    virtual Task<> ResendIfIdle() = 0;

protected:
    ~IPendingResult() = default;
};

/// The game's only road to the server. Its mount tries until it has the catalog and the player; after that, a lost link
/// is brought up again by the next request.
class MetaService final : public Storey,
                          public IMetaService,
                          public IReactivePropertyOwner<ReactiveCatalog>,
                          public IReactivePropertyOwner<ReactivePlayer> {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.MetaService";

    explicit MetaService(const MetaLink& link);
    ~MetaService() override;

    [[nodiscard]] bool IsConnected() const override;
    Task<> ExecuteCommand(CommandPtr command, CancellationToken token = {}) override;
    Task<DateTimeOffset> GetServerTime(CancellationToken token = {}) override;
    Task<bool> WaitForConnection(CancellationToken token = {}) override;

    Task<> UnlockRobot(std::string robotBlueprintId, CancellationToken token);
    Task<> UpgradeRobot(int robotItemId, CancellationToken token);

    /// Asks until a game is found and stored in the player's profile. When cancelled, it answers what it has.
    Task<std::optional<GameModel::KvtBattleDefinition>> FindGameAsync(Backend::ReadonlyBundle attributes,
                                                                      CancellationToken token);
    /// Also reloads the player, who now has the rewards.
    Task<Backend::GameResultWithProcessingTransactionResults> SaveGameResults(
        Backend::GameId gameId, std::shared_ptr<const Backend::IGameStatistics> statistics, CancellationToken token);

    /// Stops servicing the link.
    void Cancel();

    /// True from an attempt that could not reach the server until one that reaches it. Meanwhile the game tries again
    /// by itself, at a growing pace, so that a result that waits for the server is sent once it is back.
    [[nodiscard]] Bindings::IProperty<bool>& ServerUnreachable() { return _isServerUnreachable; }

    ReactiveCatalog* GetProperty(std::type_identity<ReactiveCatalog>) override { return &_catalog; }
    ReactivePlayer* GetProperty(std::type_identity<ReactivePlayer>) override { return &_player; }
    Subscription Subscribe(std::type_identity<ReactiveCatalog>, std::function<void()> callback) override {
        return _catalog.Subscribe(std::move(callback));
    }
    Subscription Subscribe(std::type_identity<ReactivePlayer>, std::function<void()> callback) override {
        return _player.Subscribe(std::move(callback));
    }

private:
    /// How long the game waits after a round that could not reach the server: the first pause is short, so that a
    /// server started a moment later is found at once, and each one after it is twice as long, up to the last.
    static constexpr TimeSpan FirstRetryPause{500 * TimeSpan::TicksPerMillisecond};
    static constexpr TimeSpan LongestRetryPause{5 * TimeSpan::TicksPerSecond};

    Task<> OnMountAsync(CancellationToken token) override;
    void OnUnmount() override { Cancel(); }

    /// Throws `ClientDisconnectedException`.
    Task<> EnsureConnected(CancellationToken token);
    Task<bool> Connect(CancellationToken token);
    Task<bool> OpenLink(CancellationToken token);
    Task<bool> Authorize(CancellationToken token);
    Task<bool> LoadCatalog(CancellationToken token);
    Task<bool> LoadSnapshot(CancellationToken token);
    void UpdateSnapshot(const Backend::PlayerSnapshotVersioned& snapshot);
    void SendStartUpStep(const char* step) const;

    Task<> RunCommand(CommandPtr command, CancellationToken token);
    Task<> ExecuteCommandSilent(CommandPtr command, CancellationToken token);
    Task<std::optional<GameModel::KvtBattleDefinition>> RunSearch(Backend::ReadonlyBundle attributes,
                                                                  CancellationToken token);
    /// True when the search is over.
    Task<bool> SearchOnce(Backend::ReadonlyBundle attributes, std::optional<GameModel::KvtBattleDefinition>* found,
                          CancellationToken token);
    /// The overlay shows if it lasts too long before the result is disposed.
    Subscription ReportRequest() const;
    /// Tries to reach the server until it is back, unless something else already does.
    void KeepTrying();
    /// A link lost under a request is tried again at once, as the next request would: if the server has gone, the
    /// player is told so and the game keeps trying, rather than learning it only from the next tap.
    void NoticeLostLink();
    Task<> ReachAgain();
    Task<> TryUntilReached();

    std::unique_ptr<ServerLink> _link;
    ReactivePlayer _player;
    ReactiveCatalog _catalog;
    Backend::Option<Backend::PlayerId> _authorizedPlayerId;
    bool _isConnecting = false;
    bool _isMounted = false;
    bool _isTrying = false;
    bool _isTryingInBackground = false;
    /// Also says whether the lost link has been logged: the attempts after the first would only say the same again.
    Bindings::ReactiveBoolean _isServerUnreachable;
    /// Given once the last command has been answered, or has given up. The next one waits for it, so that commands
    /// reach the server in the order they were given: the link would otherwise send them from the pool in any order,
    /// and a reconnect lets a later one through first.
    TaskCompletionSource<> _lastCommandDone = [] {
        TaskCompletionSource<> done;
        done.TrySetResult();
        return done;
    }();
};

}  // namespace Korvath::App
