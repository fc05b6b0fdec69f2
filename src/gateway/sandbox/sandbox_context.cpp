/*
 * Gives each operation its log steps and numbered request ids, and lets the sandbox cut off access
 * to the API for operations that outlive it.
 */
#include "gateway/sandbox/sandbox_context.h"

#include <fmt/core.h>

namespace Korvath::Gateway {

using namespace Backend;

SandboxLifecycle::SandboxLifecycle(std::string name, const RequestId& requestId)
    : Lifecycle(LogManager::Create(TypeName), Backend::LogEntry::With("name", std::move(name)).And(requestId)) {}

void SandboxLifecycle::PlayerDataInconsistencyDetected(std::int64_t missedEventsCount) {
    RegisterStep("PlayerDataInconsistencyDetected");
    const auto entry = LogEntry().And(LogPair{"missed_events_count", std::to_string(missedEventsCount)});
    Log().Warn(fmt::format("PlayerDataInconsistencyDetected ({})", entry.ToString()));
}

void SandboxLifecycle::ApplyTransactionToPlayerData(const std::string& applyContext, std::size_t eventsCount) {
    // The context becomes part of the step name, as in "ApplyEventsToPlayerData:CommandResult".
    RegisterStep("ApplyEventsToPlayerData:" + applyContext);
    const auto entry = LogEntry().And(LogPair{"events_count", std::to_string(eventsCount)});
    Log().Message(LogLevel::Debug, fmt::format("ApplyTransactionToPlayerData ({})", entry.ToString()));
}

RequestId SandboxContext::GetNextRequestIdForTrack() {
    // The counter is atomic, so requests started on different threads get different numbers.
    return Backend::RequestId(fmt::format("{}_{}", RequestId.Value(), ++_counter));
}

void GatewayApiLink::Cut() {
    // Call holds this mutex while it starts a request. Replies still on their way are not waited
    // for.
    const std::scoped_lock lock(_mutex);
    _api = nullptr;
}

}  // namespace Korvath::Gateway
