/*
 * Picks the log to write to and builds the text of its context. One factory serves the whole
 * process; while none is set, logs come out as one shared null log. Entries grow by copying, so a
 * base entry can be extended in several ways.
 */
#include "backend/common/log.h"

#include "backend/common/thread_safe.h"
#include "platform/immortal.h"
#include "platform/numbers.h"

namespace Korvath::Backend {
namespace {

// Made on first use, so it is ready even for a log created during static initialization.
ThreadSafe<std::shared_ptr<ILogFactory>>& InstalledFactory() {
    static Immortal<ThreadSafe<std::shared_ptr<ILogFactory>>> factory;
    return *factory;
}

}  // namespace

void ILog::Message(LogLevel level, std::string_view message) {
    // Debug and info are dropped when their level is off, while warnings and errors go through
    // without asking.
    if (level == LogLevel::Debug && IsDebugEnabled()) {
        Debug(message);
    } else if (level == LogLevel::Info && IsInfoEnabled()) {
        Info(message);
    } else if (level == LogLevel::Warning) {
        Warn(message);
    } else if (level == LogLevel::Error) {
        Error(message);
    }
}

const std::shared_ptr<ILog>& NullLog::Instance() {
    static const Immortal<std::shared_ptr<ILog>> instance(std::make_shared<NullLog>());
    return *instance;
}

std::shared_ptr<ILogFactory> LogManager::Factory() {
    return InstalledFactory().Get();
}

void LogManager::SetFactory(std::shared_ptr<ILogFactory> factory) {
    InstalledFactory().Set(std::move(factory));
}

std::shared_ptr<ILog> LogManager::Create(std::string_view logName) {
    // One copy is both tested and used, so a factory replaced meanwhile by another thread lives
    // until its log is made.
    const auto factory = Factory();
    return factory ? factory->Create(logName) : NullLog::Instance();
}

LogEntry LogEntry::With(std::string name, std::string value) {
    return With(LogPair{std::move(name), std::move(value)});
}

LogEntry LogEntry::And(std::string name, int value) const {
    return And(LogPair{std::move(name), Numbers::ToText(value)});
}

LogEntry LogEntry::And(std::string name, TimeSpan value) const {
    return And(LogPair{std::move(name), Numbers::ToText(value.TotalMilliseconds(), "0.00") + "ms"});
}

}  // namespace Korvath::Backend
