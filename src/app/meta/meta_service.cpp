#include "app/meta/meta_service.h"

#include "app/analytics/analytics_funnel.h"
#include "app/kernel/trace.h"
#include "app/meta/client_auth.h"
#include "app/meta/server_link.h"
#include "app/meta/splash_loading_service.h"
#include "device/sdk/tallyo.h"
#include "device/sdk/zelk.h"
#include "engine/waits.h"

namespace Korvath::App {
namespace {

constexpr Trace Log("MetaService");

bool IsLostLink(const std::exception_ptr& failure) {
    return ErrorAs<ClientDisconnectedException>(failure) != nullptr;
}

/// Logs the exception that is being handled. Only a cancellation goes on to the caller.
void LogFailure(Engine::LogType level, std::string_view what) {
    const auto text = Describe(std::current_exception());
    level == Engine::LogType::Error ? Log.Error("{}: {}", what, text) : Log.Warning("{}: {}", what, text);
    if (ErrorAs<OperationCanceledException>(std::current_exception())) {
        throw;
    }
}

/// The link's own "Client was disconnected." says nothing to one who never was connected; what the attempt met does.
void LogUnreachable(const std::string& address, const std::exception_ptr& failure) {
    const auto* own = ErrorAs<Exception>(failure);
    const auto& cause = own && own->InnerException() ? own->InnerException() : failure;
    Log.Error("Can't connect: the game server at {} cannot be reached ({})", address, MessageOf(cause));
}

}  // namespace

MetaService::MetaService(const MetaLink& link) : _link(std::make_unique<ServerLink>(link)) {}

MetaService::~MetaService() {
    Tasks().Clear();
}

bool MetaService::IsConnected() const {
    return _authorizedPlayerId && _link->Client().State() == Gateway::GatewayConnectionState::Connected;
}

Task<bool> MetaService::WaitForConnection(CancellationToken token) {
    try {
        co_await Tasks().Keep(EnsureConnected(token));
        co_return true;
    } catch (const ClientDisconnectedException&) {
        co_return false;
    }
}

void MetaService::Cancel() {
    _link->StopServiceLoop();
}

Task<> MetaService::OnMountAsync(CancellationToken token) {
    Kernel().Locate<AnalyticsFunnelService>().CreateFunnel(Funnels::StartApp, "01_app_start").SendStartStep(true);
    _link->StartServiceLoop();
    auto* splash = Kernel().TryLocate<SplashLoadingService>();
    const ScopeExit noticeGone([splash] {
        if (splash) {
            splash->SetServerUnreachable(false);
        }
    });
    try {
        for (auto pause = FirstRetryPause; !co_await LoadCatalog(token) || !co_await LoadSnapshot(token);
             pause = std::min(pause + pause, LongestRetryPause)) {
            if (splash && !IsConnected()) {
                splash->SetServerUnreachable(true);
            }
            // A round may fail without ever waiting; the pause keeps it from holding the frame and the server.
            co_await Engine::DelayRealtime(pause, token);
        }
    } catch (...) {
        Cancel();
        throw;
    }
    _isMounted = true;
}

Task<> MetaService::EnsureConnected(CancellationToken token) {
    if (IsConnected()) {
        co_return;
    }
    if (!_isServerUnreachable.Value()) {
        Log.Info("Client is disconnected. Wait for connect");
    }
    // An attempt of the game's own may have begun before the server came back; a request that waited for it tries
    // once more itself.
    bool mayTry = true;
    while (_isConnecting) {
        mayTry = _isTryingInBackground;
        co_await Engine::WaitUntil([this] { return !_isConnecting; }, token);
    }
    if (IsConnected() || (mayTry && co_await Connect(token))) {
        co_return;
    }
    KeepTrying();
    throw ClientDisconnectedException();
}

void MetaService::KeepTrying() {
    // The start-up has its own rounds, and an authorization refused by a server that answers is no lost link.
    if (_isMounted && _isServerUnreachable.Value() && !std::exchange(_isTrying, true)) {
        Tasks().Run(TryUntilReached());
    }
}

void MetaService::NoticeLostLink() {
    if (_isMounted && !_isConnecting && !_isServerUnreachable.Value() && !IsConnected()) {
        Tasks().Run(ReachAgain());
    }
}

Task<> MetaService::ReachAgain() {
    try {
        co_await EnsureConnected(UntilUnmounted());
    } catch (const ClientDisconnectedException&) {
        // The attempt has told of it, and the game goes on trying.
    } catch (const OperationCanceledException&) {
    }
}

Task<> MetaService::TryUntilReached() {
    const ScopeExit over([this] { _isTrying = false; });
    try {
        for (auto pause = FirstRetryPause; _isServerUnreachable.Value() && !IsConnected();
             pause = std::min(pause + pause, LongestRetryPause)) {
            co_await Engine::DelayRealtime(pause, UntilUnmounted());
            if (!_isConnecting && !IsConnected()) {
                _isTryingInBackground = true;
                const ScopeExit attemptOver([this] { _isTryingInBackground = false; });
                co_await Connect(UntilUnmounted());
            }
        }
    } catch (const OperationCanceledException&) {
    }
}

Task<bool> MetaService::Connect(CancellationToken token) {
    {
        _isConnecting = true;
        const ScopeExit attemptOver([this] { _isConnecting = false; });
        if (!co_await OpenLink(token) || !co_await Authorize(token)) {
            co_return false;
        }
    }
    // Only now, since that send may itself find the link down and have to bring it up.
    if (auto* result = Kernel().TryLocate<IPendingResult>()) {
        co_await result->ResendIfIdle();
    }
    co_return true;
}

Task<bool> MetaService::OpenLink(CancellationToken token) {
    SendStartUpStep("02_connect_start");
    if (!_isServerUnreachable.Value()) {
        Log.Info("Connecting...");
    }
    _authorizedPlayerId = Backend::None;
    try {
        co_await _link->Client().Connect();
        SendStartUpStep("03_connect_success");
        token.ThrowIfCancellationRequested();
    } catch (...) {
        if (ErrorAs<OperationCanceledException>(std::current_exception())) {
            LogFailure(Engine::LogType::Error, "Can't connect");
        }
        // Once per lost link: the attempts after the first would only say the same again.
        if (!_isServerUnreachable.Value()) {
            LogUnreachable(_link->Address(), std::current_exception());
        }
        _isServerUnreachable.SetValue(true);
        co_return false;
    }
    _isServerUnreachable.SetValue(false);
    Log.Info("Client state: {}", NameOf(_link->Client().State()));
    co_return true;
}

Task<bool> MetaService::Authorize(CancellationToken token) {
    try {
        const auto playerId = co_await ClientAuth::Authorize(&_link->Sandbox());
        _authorizedPlayerId = playerId;
        SendStartUpStep("04_auth_success");
        Device::Tallyo::Identify(playerId.Value());
        Device::ZelkUsers::getInstance().setUserId(playerId.Value());
        Device::ZelkVeltrack::getInstance().trackLoginEvent();
        Device::ZelkVeltrack::getInstance().flush();
        token.ThrowIfCancellationRequested();
        co_return true;
    } catch (...) {
        LogFailure(Engine::LogType::Error, "Can't authorize");
        co_return false;
    }
}

Task<bool> MetaService::LoadCatalog(CancellationToken token) {
    try {
        co_await EnsureConnected(token);
        token.ThrowIfCancellationRequested();
        const auto catalog = co_await _link->Sandbox().GetCatalogAsync(true);
        SendStartUpStep("05_get_catalog_success");
        token.ThrowIfCancellationRequested();
        _catalog.Update(GameModel::KvtCatalog::Create(catalog));
        co_return true;
    } catch (...) {
        // A link that could not be brought up has been told of by the attempt.
        if (!IsLostLink(std::current_exception())) {
            LogFailure(Engine::LogType::Warning, "Can't get catalog");
        }
        co_return false;
    }
}

Task<bool> MetaService::LoadSnapshot(CancellationToken token) {
    try {
        co_await EnsureConnected(token);
        token.ThrowIfCancellationRequested();
        const auto snapshot = co_await _link->Sandbox().GetPlayerAsync(true);
        SendStartUpStep("06_get_snapshot_success");
        token.ThrowIfCancellationRequested();
        UpdateSnapshot(snapshot);
        co_return true;
    } catch (...) {
        if (!IsLostLink(std::current_exception())) {
            LogFailure(Engine::LogType::Error, "Can't get player snapshot");
        }
        co_return false;
    }
}

void MetaService::UpdateSnapshot(const Backend::PlayerSnapshotVersioned& snapshot) {
    // An answer may arrive just as another request has begun to reconnect; it is the same player.
    const auto playerId = _authorizedPlayerId ? *_authorizedPlayerId : _player.PlayerId();
    _player.Update(playerId, snapshot, _catalog.Shared());
}

void MetaService::SendStartUpStep(const char* step) const {
    Kernel().Locate<AnalyticsFunnelService>().SendIfOpen(Funnels::StartApp, step);
}

}  // namespace Korvath::App
