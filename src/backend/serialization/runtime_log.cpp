/*
 * Passes the protobuf runtime's log lines on to the log last given to RouteRuntimeLog. Setting and
 * reporting may happen on different threads, so both reach the shared route under its lock.
 */
#include <mutex>

#include <google/protobuf/stubs/logging.h>

#include "backend/serialization/serializer.h"
#include "platform/immortal.h"

namespace Korvath::Backend::Serializer {
namespace {

/// Where the runtime's lines go. It may report from any thread that parses, and even while the process exits.
struct Route {
    std::mutex Lock;
    std::shared_ptr<ILog> Log;
};

Route& TheRoute() {
    static Immortal<Route> route;
    return *route;
}

LogLevel LevelOf(google::protobuf::LogLevel level) {
    switch (level) {
        case google::protobuf::LOGLEVEL_INFO: return LogLevel::Info;
        case google::protobuf::LOGLEVEL_WARNING: return LogLevel::Warning;
        default: return LogLevel::Error;
    }
}

void Forward(google::protobuf::LogLevel level, const char*, int, const std::string& message) {
    auto& route = TheRoute();
    std::shared_ptr<ILog> log;
    {
        // Only the pointer is copied under the lock. A log that makes the runtime report again
        // thus can't deadlock, and one replaced meanwhile stays alive until its call ends.
        const std::scoped_lock lock(route.Lock);
        log = route.Log;
    }
    if (log) {
        log->Message(LevelOf(level), message);
    }
}

}  // namespace

// The log is stored before the handler is installed, so the first line forwarded finds it. A null
// log discards the lines.
void RouteRuntimeLog(std::shared_ptr<ILog> log) {
    auto& route = TheRoute();
    {
        const std::scoped_lock lock(route.Lock);
        route.Log = std::move(log);
    }
    google::protobuf::SetLogHandler(&Forward);
}

}  // namespace Korvath::Backend::Serializer
