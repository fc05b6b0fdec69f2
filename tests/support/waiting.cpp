/*
 * Polls a condition until it holds or a fixed time has passed. Eventually and WaitUntil share one
 * loop and differ in how they give up: the first returns false, the second throws with the
 * caller's line, the number of looks and what was awaited.
 */
#include "support/waiting.h"

#include <chrono>
#include <thread>

#include <fmt/core.h>

#include "platform/errors.h"

namespace Korvath::Testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto Patience = 60s;

struct Outcome {
    bool IsMet = false;
    /// Frames, where `meanwhile` steps an engine.
    int Looks = 0;
};

Outcome Wait(const std::function<bool()>& condition, const std::function<void()>& meanwhile) {
    const auto deadline = Clock::now() + Patience;
    Outcome outcome;
    // The condition is tested before the clock, so it is looked at least once and still counts if
    // it comes true just after the deadline. The time limit can't interrupt a condition or a
    // `meanwhile` that blocks.
    for (; !condition(); ++outcome.Looks) {
        if (Clock::now() > deadline) {
            return outcome;
        }
        if (meanwhile) {
            meanwhile();
        }
        std::this_thread::sleep_for(50us);
    }
    outcome.IsMet = true;
    return outcome;
}

}  // namespace

std::string LineOf(const std::source_location& where) {
    // From the folder of the tests on, which is all a reader needs.
    std::string_view file = where.file_name();
    // Takes the last "tests/" in the path, so a parent folder of that name is cut too; a path
    // without it stays whole.
    if (const auto tests = file.rfind("tests/"); tests != std::string_view::npos) {
        file.remove_prefix(tests);
    }
    return fmt::format("{}:{}", file, where.line());
}

bool Eventually(const std::function<bool()>& condition, const std::function<void()>& meanwhile) {
    return Wait(condition, meanwhile).IsMet;
}

void WaitUntil(const std::function<bool()>& condition, const std::function<void()>& meanwhile,
               const std::function<std::string()>& seen, std::source_location where) {
    const auto outcome = Wait(condition, meanwhile);
    if (outcome.IsMet) {
        return;
    }
    // `seen` is called only now, after the last look, so it describes the state at the time of
    // giving up.
    throw TimeoutException(fmt::format("{}: gave up after {} s and {} looks, waiting for {}.", LineOf(where),
                                       std::chrono::duration_cast<std::chrono::seconds>(Patience).count(),
                                       outcome.Looks, seen ? seen() : "the condition on that line"));
}

}  // namespace Korvath::Testing
