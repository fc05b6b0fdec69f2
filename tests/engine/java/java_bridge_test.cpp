/*
 * Checks that native code registered as a Java class can be called, that misuse surfaces as
 * JavaException, and that a queue shared by threads keeps order. The queue test has three writers
 * and one reader, the test thread, which tracks the number it expects next from each writer.
 */
#include <numeric>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "engine/java/java_thread.h"
#include "engine/java/java_vm.h"
#include "engine/support/test_engine.h"
#include "support/waiting.h"

namespace Korvath::Engine {
namespace {

TEST(JavaBridge, MisuseIsAJavaExceptionAndClassesEndWithTheEngine) {
    Testing::TestEngine engine;
    JavaVm::DefineClass("Maths",
                        {{"twice", [](const JavaArguments& arguments) { return 2 * arguments.at(0).As<int>(); }}});
    const JavaClass maths("Maths");
    EXPECT_EQ(maths.CallStatic<int>("twice", 21), 42);

    EXPECT_THROW(maths.CallStatic("thrice", 1), JavaException);
    EXPECT_THROW(maths.CallStatic("twice", "one"), JavaException);
    EXPECT_THROW((void)maths.GetStatic("pi"), JavaException);
    EXPECT_THROW(JavaObject().Call("run"), JavaException);
    // The class works on the test's own thread, yet the same valid call must fail on a thread that
    // was never attached to Java. Joining at once keeps maths alive for the call.
    std::thread([&] { EXPECT_THROW(maths.CallStatic("twice", 1), JavaException); }).join();

    engine.Restart();
    EXPECT_THROW(JavaClass("Maths"), JavaException);
}

TEST(ConcurrentQueue, KeepsEachWritersOrderWhileItIsRead) {
    constexpr int Count = 2000;
    ConcurrentQueue<std::pair<int, int>> queue;
    // Declared after the queue, so an early return joins the writers before the queue is
    // destroyed.
    std::vector<std::jthread> writers;
    for (int writer = 0; writer < 3; ++writer) {
        writers.emplace_back([&, writer] {
            for (int i = 0; i < Count; ++i) {
                queue.Enqueue({writer, i});
            }
        });
    }
    int next[3] = {};
    bool isInOrder = true;
    // Waiting ends at the first item out of order or once all 6000 have come; an empty queue in
    // between only means that the writers are behind.
    Testing::WaitUntil([&] { return !isInOrder || std::accumulate(next, next + 3, 0) == 3 * Count; },
                       [&] {
                           while (isInOrder) {
                               const auto item = queue.TryDequeue();
                               if (!item) {
                                   return;
                               }
                               EXPECT_EQ(item->second, next[item->first]) << "from writer " << item->first;
                               // The count moves on even after a mismatch, so it also tells how
                               // many items came from that writer.
                               isInOrder = item->second == next[item->first]++;
                           }
                       },
                       [&] {
                           return fmt::format("{} items from each of the 3 writers, but {}, {} and {} came", Count,
                                              next[0], next[1], next[2]);
                       },
                       std::source_location::current());
    ASSERT_TRUE(isInOrder);
    // Joins the writers, so nothing else touches the queue from here on.
    writers.clear();

    queue.Enqueue({7, 7});
    std::vector<std::pair<int, int>> copy(2);
    queue.CopyTo(copy, 1);
    EXPECT_EQ(copy[1].first, 7);
    EXPECT_EQ(queue.Count(), 1);
    // Copying left the item in the queue, and index 2 of a vector of two has no room for it.
    EXPECT_THROW(queue.CopyTo(copy, 2), ArgumentException);
}

}  // namespace
}  // namespace Korvath::Engine
