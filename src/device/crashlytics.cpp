#include "device/crashlytics.h"

#include <fmt/core.h>
#include <re2/re2.h>

#include "device/platform_management.h"
#include "engine/process_state.h"
#include "platform/immortal.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using Crashlytics::FramePattern;

struct Reporter final : ProcessState {
    std::mutex Mutex;
    JavaObject Instance;
    Subscription LogMessages;
};

const RE2& RegexOf(FramePattern pattern) {
    static const Immortal<RE2> withFileInfo(
        R"((?P<class>[^\s]+)\.(?P<method>[^\s\.]+)\s?\(.*\) .*\(at\s(?P<file>.+):(?P<line>\d+))");
    static const Immortal<RE2> withoutFileInfo(R"((?P<class>[^\s]+)\.(?P<method>[^\s\.]+)\s?\(.*\))");
    return pattern == FramePattern::WithFileInfo ? *withFileInfo : *withoutFileInfo;
}

bool MatchesOnce(FramePattern pattern, re2::StringPiece line) {
    return RE2::FindAndConsume(&line, RegexOf(pattern)) && !RE2::PartialMatch(line, RegexOf(pattern));
}

void Report(std::function<void(const JavaObject& instance)> step) {
    JniDispatcher::Dispatch([step = std::move(step)] {
        const auto reporter = StateOf<Reporter>();
        std::unique_lock lock(reporter->Mutex);
        const auto instance = reporter->Instance;
        lock.unlock();
        try {
            if (instance) {
                step(instance);
            }
        } catch (...) {
            // Logged as an exception, it would be reported in turn and fail again.
            Log::Error("[Crashlytics] Failed to report: " + Describe(std::current_exception()));
        }
    });
}

void Report(const char* method, JavaArguments arguments) {
    Report([=](const JavaObject& instance) { instance.Invoke(method, arguments); });
}

std::string FrameText(const std::source_location& place) {
    auto name = Text::Replace(place.function_name(), "(anonymous namespace)::", "");
    name = name.substr(0, name.find('('));
    name = Text::Replace(name.substr(name.find_last_of(" *&") + 1), "::", ".");
    return fmt::format("{}{} () (at {}:{})", name.find('.') == name.npos ? "Global." : "", name, place.file_name(),
                       place.line());
}

}  // namespace

void Crashlytics::InitInternal() {
    const auto service = PlatformManagement::LoadJavaClass("com.google.firebase.crashlytics.FirebaseCrashlytics");
    if (!service) {
        return Engine::Log::Info("[Crashlytics] Initialization error: class not found");
    }
    const auto instance = service.CallStatic<JavaObject>("getInstance");
    if (!instance) {
        return Engine::Log::Info("[Crashlytics] Instance is null");
    }
    const auto reporter = StateOf<Reporter>();
    const std::lock_guard lock(reporter->Mutex);
    reporter->Instance = instance;
}

void Crashlytics::Log(std::string message) {
    Report("log", {message});
}

void Crashlytics::SetProperty(std::string key, std::string value) {
    Report("setCustomKey", {key, value});
}

void Crashlytics::SetProperty(std::string key, int value) {
    Report("setCustomKey", {key, value});
}

void Crashlytics::SetProperty(std::string key, float value) {
    Report("setCustomKey", {key, value});
}

void Crashlytics::SeProperty(std::string key, bool value) {
    Report("setCustomKey", {key, value});
}

void Crashlytics::SetUserId(std::string userId) {
    Report("setUserId", {userId});
}

void Crashlytics::ThrowNonFatal(const std::exception_ptr& error, std::source_location caller) {
    const auto* known = ErrorAs<Exception>(error);
    RecordCustomException(std::string(known ? known->TypeName() : "Exception"), MessageOf(error), FrameText(caller));
}

void Crashlytics::RecordCustomException(const std::string& name, const std::string& reason,
                                        std::string_view stackTrace) {
    Report([message = name + " : " + reason, frames = ParseStackTraceString(stackTrace)](const JavaObject& instance) {
        const auto exception = JavaClass("java.lang.Exception").New(message);
        const JavaClass elementClass("java.lang.StackTraceElement");
        std::vector<JavaObject> elements;
        for (const auto& frame : frames) {
            elements.push_back(elementClass.New(frame.Class, frame.Method, frame.File, Numbers::ParseInt(frame.Line)));
        }
        exception.Call("setStackTrace", elements);
        instance.Call("recordException", exception);
    });
}

void Crashlytics::Crash() {
    PlatformManagement::CauseFatal();
}

std::vector<Crashlytics::Frame> Crashlytics::ParseStackTraceString(std::string_view text) {
    const auto lines = Text::Split(text, '\n');
    std::vector<Frame> frames;
    for (const auto pattern : {FramePattern::WithFileInfo, FramePattern::WithoutFileInfo}) {
        if (!text.empty() && MatchesOnce(pattern, lines.front())) {
            for (const auto& line : lines) {
                if (auto frame = ParseFrameString(pattern, line)) {
                    frames.push_back(*std::move(frame));
                }
            }
            break;
        }
    }
    return frames;
}

std::optional<Crashlytics::Frame> Crashlytics::ParseFrameString(FramePattern pattern, std::string_view line) {
    Frame frame;
    const auto& regex = RegexOf(pattern);
    if (!(pattern == FramePattern::WithFileInfo
              ? RE2::PartialMatch(line, regex, &frame.Class, &frame.Method, &frame.File, &frame.Line)
              : RE2::PartialMatch(line, regex, &frame.Class, &frame.Method))) {
        return std::nullopt;
    }
    if (frame.File.empty() || frame.File == "<filename unknown>") {
        frame.File = frame.Class;
        frame.Line = "0";
    }
    return frame;
}

void CrashlyticsInit::RegisterExceptionHandlers() {
    Log::Info("[Crashlytics] Registering exception handlers");
    Crashlytics::InitInternal();
    StateOf<Reporter>()->LogMessages = Log::MessageReceived().Subscribe(
        [](const LogMessage& message) { HandleLog(message.Text, message.StackTrace, message.Type); });
}

void CrashlyticsInit::HandleException(const std::exception_ptr& error) {
    HandleLog(Describe(error), {}, LogType::Exception);
}

void CrashlyticsInit::HandleLog(const std::string& message, const std::string& stackTrace, LogType type) {
    if (type == LogType::Exception) {
        Log::Info("[Crashlytics] Handle new exception");
        Log::Info("[Crashlytics] Recording exception: " + message);
        Log::Info("[Crashlytics] Exception stack trace: " + stackTrace);
        const auto [name, reason] = GetMessageParts(message);
        Crashlytics::RecordCustomException(name, reason, stackTrace);
    }
}

std::pair<std::string, std::string> CrashlyticsInit::GetMessageParts(std::string_view message) {
    const auto colon = message.find(':');
    if (colon == message.npos) {
        return {"Exception", std::string(message)};
    }
    return {std::string(Text::Trim(message.substr(0, colon))), std::string(Text::Trim(message.substr(colon + 1)))};
}

}  // namespace Korvath::Device
