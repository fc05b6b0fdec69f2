#pragma once

#include "backend/common/lifecycle.h"
#include "gateway/gateway_api.h"

namespace Korvath::Gateway {

/// The steps of one operation, for the log.
class SandboxLifecycle final : public Backend::Lifecycle {
public:
    static constexpr std::string_view TypeName = "Orvane.Sandbox.SandboxLifecycle";

    SandboxLifecycle(std::string name, const Backend::RequestId& requestId);

    void Auth() { Debug("Auth"); }
    void GetCurrentTime() { Debug("GetCurrentTime"); }
    void LoadPlayerDataFromServer() { Debug("LoadPlayerDataFromServer"); }
    void CreatePlayerDataFromSnapshot() { Debug("CreatePlayerDataFromSnapshot"); }
    void LocalPlayerDataYoungerThanInResponse() { Debug("LocalPlayerDataYoungerThanInResponse"); }
    void ExecuteCommandOnServer() { Debug("ExecuteCommandOnServer"); }
    void LoadCatalogFromStorage() { Debug("LoadCatalogFromStorage"); }
    void LoadCatalogFromServer() { Debug("LoadCatalogFromServer"); }
    void SaveCatalogToStorage() { Debug("SaveCatalogToStorage"); }
    void TransactionWithoutAnyEventInResponseDetected() { Warn("TransactionWithoutAnyEventInResponseDetected"); }
    void TransactionWithObsoleteEventsInResponseDetected() { Warn("TransactionWithObsoleteEventsInResponseDetected"); }
    void PlayerDataInconsistencyDetected(std::int64_t missedEventsCount);
    void ApplyTransactionToPlayerData(const std::string& applyContext, std::size_t eventsCount);

private:
    void Debug(std::string_view step) { RegisterStep(step, Backend::LogLevel::Debug); }
    void Warn(std::string_view step) { RegisterStep(step, Backend::LogLevel::Warning); }
};

/// One operation of the sandbox. All its requests carry its id, so the server's log shows them together.
class SandboxContext {
public:
    explicit SandboxContext(std::string name) : Name(std::move(name)) {}

    /// The operation's id, "_" and a number from 1.
    [[nodiscard]] Backend::RequestId GetNextRequestIdForTrack();
    [[nodiscard]] RequestIdSource Ids() {
        return [this] { return GetNextRequestIdForTrack(); };
    }

    const std::string Name;
    const Backend::RequestId RequestId = Backend::RequestId::Generate();
    SandboxLifecycle Lifecycle{Name, RequestId};

private:
    std::atomic<int> _counter = 0;
};

using SandboxContextPtr = std::shared_ptr<SandboxContext>;

/// The way to the API for operations that may outlive the sandbox, and with it the API.
class GatewayApiLink {
public:
    explicit GatewayApiLink(IGatewayApi& api) : _api(&api) {}

    /// Starts a request. Once the link is cut, throws `OrvaneException`.
    template <typename Start>
    auto Call(Start start) {
        const std::scoped_lock lock(_mutex);
        if (!_api) {
            throw Backend::OrvaneException(ClientWasDisconnected);
        }
        return start(*_api);
    }

    /// Waits for a call that is under way.
    void Cut();

private:
    std::mutex _mutex;
    IGatewayApi* _api;
};

}  // namespace Korvath::Gateway
