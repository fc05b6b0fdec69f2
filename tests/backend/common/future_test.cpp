/*
 * Puts promises and futures through a race, the rules for setting them once, mapping, conversion
 * to a task and the choice of thread. With OnLastThread a completed future calls back before
 * OnComplete returns, so OutcomeOf can hand out a result without waiting. The last two tests use
 * background threads and drain the shared pool before they read a result or let their locals go.
 */
#include "backend/common/future.h"

#include <barrier>
#include <thread>

#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "platform/thread_pool.h"
#include "support/waiting.h"

namespace Korvath::Backend {
namespace {

using Testing::FailureOf;

// The future must be completed already, as value() throws when the callback has not run yet. The
// call takes the future's one callback slot.
template <typename T>
Try<T> OutcomeOf(const Future<T>& future) {
    std::optional<Try<T>> outcome;
    future.OnComplete(Execute::OnLastThread, [&](const Try<T>& result) { outcome = result; });
    return outcome.value();
}

TEST(Future, RacedAgainstItsCallbackFiresExactlyOnce) {
    std::vector<Promise<std::string>> promises(2000);
    // Counts rather than flags, so a lost callback shows as 0 and a repeated one as 2.
    std::vector<int> calls(promises.size());
    // Both threads meet here once per promise, so completion and registration can come in either
    // order.
    std::barrier start(2);
    std::jthread completer([&] {
        for (const auto& promise : promises) {
            start.arrive_and_wait();
            promise.Success("done");
        }
    });
    for (std::size_t i = 0; i < promises.size(); ++i) {
        start.arrive_and_wait();
        promises[i].Future().OnComplete(Execute::OnLastThread,
                                        [&, i](const auto& outcome) { calls[i] += outcome.Value() == "done"; });
    }
    // The completer may still be running the last callback, so it has to end before the counts are
    // read.
    completer.join();

    EXPECT_EQ(calls, std::vector(promises.size(), 1));
}

TEST(Future, KeepsItsFirstOutcomeAndCallback) {
    const Promise<Unit> promise;
    EXPECT_FALSE(promise.Future().Completed());
    promise.Success(Unit::Instance);

    EXPECT_EQ(FailureOf<FutureException>([&] { promise.Fail(std::make_exception_ptr(OrvaneException())); }),
              "Can't set Future to Fail state because it already in Success state.");
    EXPECT_TRUE(OutcomeOf(promise.Future()).IsSuccess());
    // OutcomeOf has used the callback slot that ToTask needs.
    EXPECT_EQ(FailureOf<FutureException>([&] { return promise.Future().ToTask(Execute::OnLastThread); }),
              "Can't set Future callback because it already in set.");
}

TEST(Future, MappingPassesValuesAndFailuresOn) {
    const auto here = Execute::OnLastThread;
    const auto error = std::make_exception_ptr(OrvaneException("lost"));
    const auto broken = [](int) -> int { throw OrvaneException("broken"); };
    // Getting the same exception pointer back shows that broken was not called, as it would have
    // put its own error there.
    EXPECT_EQ(OutcomeOf(Future<int>::Fail(error).MapR(here, broken)).Error(), error);
    EXPECT_EQ(MessageOf(OutcomeOf(Future<int>::Success(1).MapR(here, broken)).Error()), "broken");

    const Promise<int> inner;
    const auto chained =
        Future<int>::Success(1).MapF(here, [&](int) { return inner.Future(); }).MapR(here, [](int value) {
            return std::to_string(value);
        });
    EXPECT_FALSE(chained.Completed());
    inner.Success(5);
    EXPECT_EQ(OutcomeOf(chained).Value(), "5");
}

TEST(Future, BecomesATaskWithItsValueOrError) {
    const auto lost = Future<int>::Fail(std::make_exception_ptr(OrvaneException("lost")));
    EXPECT_EQ(Future<int>::Success(4).ToTask(Execute::OnLastThread).Result(), 4);
    EXPECT_EQ(FailureOf([&] { return lost.ToTask(Execute::OnLastThread).Result(); }), "lost");
}

TEST(Future, BackgroundPoliciesLeaveTheCallingThread) {
    for (const auto execute : {Execute::OnNewThread, Execute::OnSystemThreadPool}) {
        const auto thread = Future<int>::Success(1).MapR(execute, [](int) { return std::this_thread::get_id(); });
        // OutcomeOf needs a completed future, so the background work has to finish first.
        ThreadPool::Shared().Drain();
        EXPECT_NE(OutcomeOf(thread).Value(), std::this_thread::get_id());
    }
}

TEST(Future, NewThreadPolicyRunsWhileEveryPoolWorkerIsBusy) {
    std::atomic<bool> released = false;
    // One blocked job for each possible worker leaves the pool no thread to run the callback on.
    for (std::size_t i = 0; i < ThreadPool::DefaultMaxThreads; ++i) {
        ThreadPool::Shared().Post([&] { released.wait(false); });
    }
    std::atomic<bool> ran = false;
    Future<int>::Success(1).OnComplete(Execute::OnNewThread, [&](const Try<int>&) { ran = true; });

    EXPECT_TRUE(Testing::Eventually([&] { return ran.load(); }));
    // The value must change before the notification, because a woken job that still sees false
    // goes back to waiting. Draining then keeps both atomics alive until the jobs are done with
    // them.
    released = true;
    released.notify_all();
    ThreadPool::Shared().Drain();
}

}  // namespace
}  // namespace Korvath::Backend
