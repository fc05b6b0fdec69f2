#pragma once

#include <concepts>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/type_name.h"

namespace Korvath::Backend {

enum class LogLevel { Debug, Info, Warning, Error };

class ILog {
public:
    virtual ~ILog() = default;

    [[nodiscard]] virtual bool IsDebugEnabled() const = 0;
    [[nodiscard]] virtual bool IsInfoEnabled() const = 0;
    virtual void Debug(std::string_view message) = 0;
    virtual void Info(std::string_view message) = 0;
    virtual void Warn(std::string_view message) = 0;
    virtual void Error(std::string_view message) = 0;
    virtual void Error(std::string_view message, const std::exception_ptr& exception) = 0;

    /// Writes at a level, if that level is enabled.
    void Message(LogLevel level, std::string_view message);
};

/// Discards everything.
class NullLog final : public ILog {
public:
    [[nodiscard]] static const std::shared_ptr<ILog>& Instance();

    [[nodiscard]] bool IsDebugEnabled() const override { return false; }
    [[nodiscard]] bool IsInfoEnabled() const override { return false; }
    void Debug(std::string_view) override {}
    void Info(std::string_view) override {}
    void Warn(std::string_view) override {}
    void Error(std::string_view) override {}
    void Error(std::string_view, const std::exception_ptr&) override {}
};

class ILogFactory {
public:
    virtual ~ILogFactory() = default;
    [[nodiscard]] virtual std::shared_ptr<ILog> Create(std::string_view logName) = 0;
};

namespace LogManager {

/// Null in the game, which installs none.
[[nodiscard]] std::shared_ptr<ILogFactory> Factory();
/// Affects only the logs that are created afterwards.
void SetFactory(std::shared_ptr<ILogFactory> factory);

/// The factory's log, or the null log.
[[nodiscard]] std::shared_ptr<ILog> Create(std::string_view logName);

template <NamedType T>
[[nodiscard]] std::shared_ptr<ILog> Create() {
    return Create(T::TypeName);
}

}  // namespace LogManager

/// One field of a structured log line.
struct LogPair {
    std::string Name;
    std::string Value;

    [[nodiscard]] LogPair ToLogPair() const { return *this; }
    bool operator==(const LogPair&) const = default;
};

/// A value that describes itself as a log field.
template <typename T>
concept ILoggable = requires(const T& value) {
    { value.ToLogPair() } -> std::same_as<LogPair>;
};

/// The context of a log line: "a=1;b=2". Extending an entry gives a new one.
class LogEntry {
public:
    [[nodiscard]] static LogEntry With(const ILoggable auto& loggable) { return LogEntry({}, loggable.ToLogPair()); }
    [[nodiscard]] static LogEntry With(std::string name, std::string value);

    [[nodiscard]] LogEntry And(const ILoggable auto& loggable) const { return {_text + ";", loggable.ToLogPair()}; }
    [[nodiscard]] LogEntry And(std::string name, int value) const;
    /// Written as "12.50ms".
    [[nodiscard]] LogEntry And(std::string name, TimeSpan value) const;

    [[nodiscard]] const std::string& ToString() const { return _text; }
    void PrintTo(std::string& builder) const { builder += _text; }

private:
    LogEntry(const std::string& before, const LogPair& pair) : _text(before + pair.Name + "=" + pair.Value) {}

    std::string _text;
};

}  // namespace Korvath::Backend
