#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

namespace Korvath::Testing {

/// Waits for another thread to make the condition true, calling `meanwhile` between looks.
/// False after a time so long that only a fault explains it.
[[nodiscard]] bool Eventually(const std::function<bool()>& condition, const std::function<void()>& meanwhile = {});

/// The same, but throws `TimeoutException` when it gives up. The message names the line that waited, and `seen`, when
/// given, adds what it waited for and what it saw last, so that a failure in CI explains itself.
void WaitUntil(const std::function<bool()>& condition, const std::function<void()>& meanwhile,
               const std::function<std::string()>& seen, std::source_location where);

/// "tests/battle/loop/fight_test.cpp:17", for a message that sends its reader to the line.
[[nodiscard]] std::string LineOf(const std::source_location& where);

/// A condition on a value that is read afresh at each look, and the words for a wait on it that gave up: what the
/// value was to match and the last one read.
template <typename Value>
class ValueMatches {
public:
    template <typename Read, typename Matcher>
    ValueMatches(Read read, const Matcher& matcher) : _read(std::move(read)), _matcher(matcher) {}

    bool operator()() {
        _last = _read();
        return _matcher.Matches(*_last);
    }

    [[nodiscard]] std::string Seen() const {
        std::ostringstream text;
        text << "a value that ";
        _matcher.DescribeTo(&text);
        text << ", but it was " << (_last ? testing::PrintToString(*_last) : "never read");
        return text.str();
    }

private:
    std::function<Value()> _read;
    testing::Matcher<const Value&> _matcher;
    std::optional<Value> _last;
};

template <typename Read, typename Matcher>
ValueMatches(Read, const Matcher&) -> ValueMatches<std::decay_t<std::invoke_result_t<Read&>>>;

}  // namespace Korvath::Testing
