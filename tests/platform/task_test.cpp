/*
 * Checks on which thread coroutines resume, how failures and cancellation reach their waiters, and
 * that a task stops when its TaskOwner is destroyed. The test thread acts as the main thread: what
 * the pool finishes is queued for it and runs in RunPending, while a result set on the main thread
 * resumes its waiter at once. Races with the pool are repeated many times, and counters held by
 * shared pointers show whether a task ran on after its owner. The last tests cover draining the
 * pool and changing an event's handlers during a raise.
 */
#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/main_thread.h"
#include "platform/task_owner.h"
#include "platform/thread_pool.h"
#include "platform/unhandled.h"
#include "support/waiting.h"

namespace Korvath {
namespace {

class Tasks : public testing::Test {
protected:
    template <typename T>
    T Await(Task<T> task) {
        // The waiting thread must run queued continuations itself; without RunPending, a task that
        // resumes on the main thread would not finish.
        EXPECT_TRUE(Testing::Eventually([&] { return task.IsCompleted(); }, [this] { Main.RunPending(); }));
        return task.Result();
    }

    MainThread Main;
};

/// An object whose task touches it after every wait.
struct Counter {
    Task<> CountAfter(Task<> wait) {
        co_await wait;
        // Reads Count through the object, so a resume after the Counter is gone would touch freed
        // memory.
        ++*Count;
    }

    // Shared, so that a test can read the number after the Counter is destroyed.
    std::shared_ptr<int> Count = std::make_shared<int>();
    // Declared last and so destroyed first, which ends the tasks while Count still exists.
    TaskOwner Tasks;
};

Task<bool> IsOnMainThreadAfter(Task<int> wait) {
    const int value = co_await wait;
    co_return value == 7 && MainThread::IsCurrent();
}

TEST_F(Tasks, FinishedAwaitContinuesInline) {
    // Nothing runs pending work here, so the result is ready only if the await did not queue its
    // continuation.
    EXPECT_TRUE(IsOnMainThreadAfter(TaskFromResult(7)).Result());
}

TEST_F(Tasks, ResultSetOnThePoolResumesOnTheMainThread) {
    // Repeated because the pool may set the result before or after the await begins, and both
    // orders must resume on the main thread.
    for (int race = 0; race < 200; ++race) {
        const TaskCompletionSource<int> source;
        ThreadPool::Shared().Post([source] { source.TrySetResult(7); });
        ASSERT_TRUE(Await(IsOnMainThreadAfter(source.GetTask())));
    }
}

TEST_F(Tasks, TaskThatEndsOnThePoolResumesItsCallerOnTheMainThread) {
    const auto compute = []() -> Task<int> {
        co_await SwitchToThreadPool();
        co_return MainThread::IsCurrent() ? 0 : 7;
    };
    EXPECT_TRUE(Await(IsOnMainThreadAfter(compute())));
}

TEST_F(Tasks, EveryWaiterGetsTheResultUnlessItsOwnTokenEndsItsWait) {
    const TaskCompletionSource<std::string> source;
    const CancellationTokenSource cancel;
    auto first = source.GetTask();
    auto cancelled = source.GetTask(cancel.Token());
    auto second = source.GetTask();

    // Comes before the result is posted, so the token is sure to end its wait first.
    cancel.Cancel();
    ThreadPool::Shared().Post([source] { source.TrySetResult("done"); });

    EXPECT_EQ(Await(std::move(first)), "done");
    EXPECT_EQ(Await(std::move(second)), "done");
    EXPECT_THROW(Await(std::move(cancelled)), OperationCanceledException);
    EXPECT_EQ(source.GetTask().Result(), "done");
    EXPECT_FALSE(source.TrySetResult("late"));
}

Task<> FailNow(std::string message) {
    throw Exception(message);
    // Makes this a coroutine. Without it the exception would reach the caller directly instead of
    // being kept in the task.
    co_return;
}

TEST_F(Tasks, WhenAllWaitsForEveryTaskThenGivesTheFirstFailure) {
    const TaskCompletionSource<> slow;
    std::vector<Task<>> tasks;
    tasks.push_back(FailNow("first"));
    tasks.push_back(slow.GetTask());
    tasks.push_back(FailNow("second"));
    auto all = WhenAll(std::move(tasks));
    // Gives a WhenAll that stops at the first failure the chance to show it while slow is still
    // open.
    Main.RunPending();
    EXPECT_FALSE(all.IsCompleted());

    slow.TrySetResult();

    std::string failure = "none";
    try {
        Await(std::move(all));
    } catch (const Exception& error) {
        failure = error.Message();
    }
    EXPECT_EQ(failure, "first");
}

TEST_F(Tasks, TaskNeverResumesIntoADeadOwner) {
    const TaskCompletionSource<> signal;
    auto counter = std::make_unique<Counter>();
    const auto count = counter->Count;
    counter->Tasks.Run(counter->CountAfter(signal.GetTask()));

    counter.reset();
    signal.TrySetResult();

    EXPECT_EQ(*count, 0);
}

TEST_F(Tasks, OwnerThatGoesWhileThePoolEndsItsWaitIsNeverResumedInto) {
    for (int race = 0; race < 200; ++race) {
        const TaskCompletionSource<> signal;
        auto counter = std::make_unique<Counter>();
        const auto count = counter->Count;
        counter->Tasks.Run(counter->CountAfter(signal.GetTask()));
        std::atomic<bool> isSignalled = false;
        ThreadPool::Shared().Post([signal, &isSignalled] {
            signal.TrySetResult();
            // Set after TrySetResult returns: once the test sees it, a resume would already be
            // queued, and RunPending would expose it. Waiting for it also keeps the flag alive
            // while the job uses it.
            isSignalled = true;
        });

        counter.reset();
        ASSERT_TRUE(Testing::Eventually([&] { return isSignalled.load(); }));
        Main.RunPending();

        ASSERT_EQ(*count, 0);
    }
}

/// Works on the pool until it is let go, then reports to its owner on the main thread.
struct PoolWorker {
    // Held by both the test and the task, since it has to outlast the worker.
    struct Progress {
        std::atomic<bool> IsOnPool = false;
        std::atomic<bool> MayFinish = false;
        std::atomic<bool> IsGone = false;
    };

    Task<> WorkThenReport(std::shared_ptr<Progress> progress) {
        // Lives in the coroutine frame, so it also runs when the task is ended at an await and
        // does not reach its last line.
        const ScopeExit markGone([progress] { progress->IsGone = true; });
        co_await SwitchToThreadPool();
        progress->IsOnPool = true;
        progress->MayFinish.wait(false);
        co_await SwitchToMainThread();
        ++*Reports;
    }

    std::shared_ptr<int> Reports = std::make_shared<int>();
    TaskOwner Tasks;
};

TEST_F(Tasks, TaskOnThePoolWhoseOwnerGoesEndsThereAndNeverComesBack) {
    const auto progress = std::make_shared<PoolWorker::Progress>();
    auto worker = std::make_unique<PoolWorker>();
    const auto reports = worker->Reports;
    worker->Tasks.Run(worker->WorkThenReport(progress));
    ASSERT_TRUE(Testing::Eventually([&] { return progress->IsOnPool.load(); }));

    worker.reset();
    // The task is still blocked on MayFinish, so getting this far shows that destroying the owner
    // does not wait for it.
    EXPECT_FALSE(progress->IsGone);
    progress->MayFinish = true;
    progress->MayFinish.notify_one();
    ASSERT_TRUE(Testing::Eventually([&] { return progress->IsGone.load(); }));
    // Lets the pool finish and then runs what it may have queued, so a wrong return to the main
    // thread would be counted.
    ThreadPool::Shared().Drain();
    Main.RunPending();

    EXPECT_EQ(*reports, 0);
}

TEST_F(Tasks, TaskThatDestroysItsOwnerStopsAtItsNextAwait) {
    const auto closeThenCount = [](std::unique_ptr<Counter>* owner, Task<> wait) -> Task<> {
        auto* counter = owner->get();
        co_await wait;
        owner->reset();
        // A finished await would normally continue inline. With the owner gone the coroutine ends
        // here instead, before it touches the dangling counter.
        co_await CompletedTask();
        ++*counter->Count;
    };
    const TaskCompletionSource<> signal;
    auto counter = std::make_unique<Counter>();
    const auto count = counter->Count;
    counter->Tasks.Run(closeThenCount(&counter, signal.GetTask()));

    signal.TrySetResult();

    EXPECT_EQ(counter, nullptr);
    EXPECT_EQ(*count, 0);
}

TEST_F(Tasks, KeptTaskOutlivesItsCallerButNotItsOwner) {
    const TaskCompletionSource<> first;
    const TaskCompletionSource<> never;
    auto counter = std::make_unique<Counter>();

    (void)counter->Tasks.Keep(counter->CountAfter(first.GetTask()));
    first.TrySetResult();
    EXPECT_EQ(*counter->Count, 1);

    auto orphan = counter->Tasks.Keep(counter->CountAfter(never.GetTask()));
    counter.reset();
    // Whoever still holds a kept task learns of the owner's end as a cancellation.
    EXPECT_THROW(Await(std::move(orphan)), OperationCanceledException);
}

TEST_F(Tasks, OwnerReportsFailuresButNotCancellation) {
    std::vector<std::string> reported;
    const auto listening = UnhandledErrors().Subscribe([&](auto error) { reported.push_back(Describe(error)); });
    const TaskCompletionSource<> source;
    const CancellationTokenSource outer;
    const auto linked = CancellationTokenSource::Linked(outer.Token());
    TaskOwner owner;
    owner.Run(source.GetTask());
    // Both tasks wait on one source. Cancelling outer ends this one through the linked token, so
    // the exception reaches only the other and is reported once.
    owner.Run(source.GetTask(linked.Token()));

    outer.Cancel();
    source.TrySetException(std::make_exception_ptr(IOException("full", std::make_exception_ptr(Exception("why")))));

    EXPECT_EQ(reported, std::vector<std::string>{"IOException: full ---> Exception: why"});
    EXPECT_TRUE(owner.IsIdle());
}

TEST(ThreadPool, DrainRunsJobsThatJobsPost) {
    std::atomic<int> done = 0;
    ThreadPool pool(2);
    for (int i = 0; i < 50; ++i) {
        // Drain must also wait for jobs that running jobs post, or done could stay below 50.
        pool.Post([&] { pool.Post([&] { ++done; }); });
    }
    pool.Drain();
    EXPECT_EQ(done, 50);
}

TEST(Event, HandlersMayUnsubscribeSubscribeAndDestroyTheEvent) {
    std::string calls;
    auto event = std::make_unique<Event<>>();
    Subscription second;
    Subscription late;
    const auto first = event->Subscribe([&] {
        calls += 'a';
        second.Dispose();
        late = event->Subscribe([&] { calls += 'x'; });
    });
    second = event->Subscribe([&] { calls += 'b'; });
    const auto third = event->Subscribe([&] {
        calls += 'c';
        event.reset();
    });
    const auto fourth = event->Subscribe([&] { calls += 'd'; });

    // The first handler ends the second before its turn and adds one that waits for a later raise.
    // The third destroys the event, which drops the fourth, and Raise must not touch the event
    // after that.
    event->Raise();

    EXPECT_EQ(calls, "ac");
}

/// The lists that handlers leave behind are used again: never one that a raise is still walking.
TEST(Event, AHandlerThatLeavesAndJoinsAgainDuringARaiseWaitsForTheNext) {
    Event<> event;
    std::string calls;
    (void)event.Subscribe([] {});
    Subscription current;
    const std::function<void()> rejoin = [&] {
        calls += 'a';
        // Subscribes anew first; the assignment then ends the subscription whose handler is still
        // running. If it did not, the second raise would call two handlers.
        current = event.Subscribe(rejoin);
    };
    current = event.Subscribe(rejoin);

    event.Raise();
    EXPECT_EQ(calls, "a");
    event.Raise();
    event.Raise();
    EXPECT_EQ(calls, "aaa");
}

}  // namespace
}  // namespace Korvath
