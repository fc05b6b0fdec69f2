/*
 * Tests the order and the limit by which ResourceSystem starts queued requests, the binding of
 * providers by type, and the single answer a request gives. The queue tests share a fixture whose
 * requests append their letter to a string when they start, so the start order can be compared as
 * text.
 */
#include "resources/resource_system.h"

#include <gmock/gmock.h>

#include "engine/support/log_capture.h"
#include "resources/external_resource_provider.h"
#include "resources/support/answers.h"

namespace Korvath::Resources {
namespace {

using enum RequestPriority;

class Queueing : public testing::Test {
protected:
    std::shared_ptr<SimpleRequest> Add(char name, RequestPriority priority = Medium) {
        const auto request = std::make_shared<SimpleRequest>(Answers.Callback(), nullptr, priority);
        request->ProcessAction = [this, name](const auto&) {
            const std::lock_guard lock(_mutex);
            // For '!' the throw happens before anything is appended, so a request that fails to
            // start leaves no letter.
            _started += name != '!' ? name : throw Exception("cannot start");
        };
        System.AddRequest(request);
        return request;
    }

    // Waits for at least that many starts but returns all of them, so one start too many also
    // fails the caller's comparison.
    std::string StartedOnce(std::size_t count) {
        std::string started;
        EXPECT_TRUE(Testing::Eventually([&] {
            const std::lock_guard lock(_mutex);
            return (started = _started).size() >= count;
        })) << count
            << " requests to start, but only \"" << started << "\" did";
        return started;
    }

    Testing::Answers<> Answers;
    std::mutex _mutex;
    std::string _started;
    // Declared last and so destroyed first, while the mutex and string that the process actions
    // use still exist.
    ResourceSystem System{10};
};

TEST_F(Queueing, HigherPriorityGoesFirstAndEqualsKeepTheirOrder) {
    // While the queue is paused, all five requests are in it before the first can start, so
    // priority decides and not timing.
    System.PauseQueueProcessing();
    Add('a');
    Add('b', Critical);
    Add('x')->Cancel();
    Add('c');
    // Raised after it was queued, so it must overtake the waiting 'a' and 'c'. The Critical 'b'
    // still precedes it, and the cancelled 'x' never starts.
    Add('d', Low)->SetPriority(High);
    System.ResumeQueueProcessing();

    EXPECT_EQ(StartedOnce(4), "bdac");
}

TEST_F(Queueing, EachEndingLetsOneMoreStart) {
    System.SetMaxRequestsCount(2);
    const auto first = Add('a');
    const auto second = Add('b');
    // With 'a' and 'b' in both slots, these four wait. Completing 'a' lets '!' start; it fails and
    // gives its slot on to 'c'. Cancelling 'b' then admits 'd', which leaves two active and 'e'
    // queued.
    for (const char name : {'!', 'c', 'd', 'e'}) {
        Add(name);
    }
    EXPECT_EQ(StartedOnce(2), "ab");

    first->Complete();
    EXPECT_EQ(StartedOnce(3), "abc");
    second->Cancel();
    EXPECT_EQ(StartedOnce(4), "abcd");

    EXPECT_EQ(System.DumpState(), "ResourceSystem. ActiveLoadings: 2; MaxRequestsCout: 2, Queue: 1\n");
    // The one error answer comes from '!'; cancelling 'b' adds none.
    EXPECT_EQ(std::ranges::count_if(Answers.All(), &SimpleResponse::HasErrors), 1);
    EXPECT_THAT([&] { (void)External(System); },
                testing::ThrowsMessage<Exception>("'ExternalResourceProvider' not binded to resource system"));
}

struct Plain : ResourceProvider {
    static constexpr std::string_view TypeName = "Tests.Plain";
    [[nodiscard]] std::string_view ProviderTypeName() const override { return TypeName; }
    [[nodiscard]] std::string ToString() const override { return "plain"; }
};

struct Special final : Plain {
    static constexpr std::string_view TypeName = "Tests.Special";
    [[nodiscard]] std::string_view ProviderTypeName() const override { return TypeName; }
};

TEST(Providers, AreBoundUnderTheClassTheyAreWhateverTheyAreHeldAs) {
    ResourceSystem system(1);
    const std::shared_ptr<Plain> special = std::make_shared<Special>();
    // The pointer's static type is Plain, so only the virtual ProviderTypeName can tell the system
    // that this is a Special.
    system.Bind(special);

    EXPECT_EQ(&system.GetResourceProvider<Special>(), special.get());
    EXPECT_THAT([&] { (void)system.GetResourceProvider<Plain>(); },
                testing::ThrowsMessage<Exception>("'Plain' not binded to resource system"));
    EXPECT_THAT(system.DumpState(), testing::EndsWith("[Special]: plain\n"));
}

TEST(Requests, AreAnsweredOnceEvenIfAHandlerFails) {
    Testing::LogCapture log;
    const Testing::Answers<ObjectResponse<int>> answers;
    ResourceRequestOf<int> request(answers.Callback(), nullptr, Low);
    request.Completed().Subscribe([] { throw Exception("broken"); }).Detach();

    // The throwing subscriber must neither keep the answer from the callback nor let its exception
    // out of this call. The later failure must leave both the value 7 and the success as they are.
    request.CompleteWith(7);
    request.Complete(Failure("late"));

    ASSERT_EQ(answers.All().size(), 1u);
    EXPECT_EQ(answers.All()[0].Object(), 7);
    EXPECT_TRUE(request.Success());
    EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace Korvath::Resources
