/*
 * Pushes journalling storeys onto a kernel and checks the order in which they mount and unmount,
 * how lookups walk the stack, and what cancelled, failing or late pushes leave behind. A storey
 * can be held in the middle of its mount by a gate, which lets a test line up further pushes or
 * dispose the kernel meanwhile. Two further tests cover the assignment helpers and the delay of
 * the loading overlay.
 */
#include "app/kernel/kernel.h"

#include <gmock/gmock.h>

#include "app/kernel/functional_extensions.h"
#include "app/kernel/registration.h"
#include "app/kernel/storey.h"
#include "app/meta/splash_loading_service.h"
#include "engine/scene/support/scene_test.h"
#include "platform/task_completion_source.h"

namespace Korvath::App {
namespace {

using namespace testing;

struct Score {
    static constexpr std::string_view TypeName = "Test.Score";
    int Value = 0;
};

/// Writes its mounts and unmounts into a journal.
class Floor final : public Storey, public IPropertyOwner<Score> {
public:
    static constexpr std::string_view TypeName = "Test.Floor";

    Floor(std::string name, std::vector<std::string>& journal) : Name(std::move(name)), _journal(journal) {}

    // Null means that this storey owns the property but has no value now, which differs from
    // having no owner at all.
    Score* GetProperty(std::type_identity<Score>) override { return Held ? &*Held : nullptr; }

    std::string Name;
    std::optional<Score> Held;
    // When set before the push, the mount stays pending until the test completes the source. When
    // empty, the mount ends at once.
    std::optional<TaskCompletionSource<>> Gate;
    bool FailsToUnmount = false;

private:
    void OnMount() override { _journal.push_back("+" + Name); }
    Task<> OnMountAsync(CancellationToken) override { return Gate ? Gate->GetTask() : CompletedTask(); }
    void OnUnmount() override {
        // Written before the throw, so a failing unmount still leaves its mark in the journal.
        _journal.push_back("-" + Name);
        if (FailsToUnmount) {
            throw InvalidOperationException(Name);
        }
    }

    std::vector<std::string>& _journal;
};

class KernelTest : public Testing::SceneTest {
protected:
    std::shared_ptr<Floor> Make(std::string name) { return std::make_shared<Floor>(std::move(name), Journal); }
    // Waits until the mount has ended, so a storey that needs a gate has to come from Make and be
    // pushed by the test itself.
    std::shared_ptr<Floor> Mounted(std::string name) {
        const auto floor = Make(std::move(name));
        Await(Stack->Push(floor, {}));
        return floor;
    }

    // Declared before Stack and therefore destroyed after it: floors still held by the kernel
    // refer to this list.
    std::vector<std::string> Journal;
    std::shared_ptr<Kernel> Stack = std::make_shared<Kernel>();
};

struct Shape {
    virtual ~Shape() = default;
};
struct Circle final : Shape {};

TEST(FunctionalExtensions, AssignInsideAnExpressionAndRefuseTheWrongType) {
    const std::shared_ptr<Shape> circle = std::make_shared<Circle>();
    std::shared_ptr<Circle> asCircle;
    EXPECT_EQ(FunctionalExtensions::AssignTo(circle, asCircle), circle);
    EXPECT_EQ(asCircle, circle);
    // One check for two facts: the result is false only if both the returned pointer and the
    // variable are empty, so a null input clears what the variable held.
    EXPECT_FALSE(FunctionalExtensions::AssignTo(std::shared_ptr<Shape>(), asCircle) || asCircle);
    EXPECT_THROW(FunctionalExtensions::AssignTo(std::make_shared<Shape>(), asCircle), InvalidCastException);
    EXPECT_EQ(FunctionalExtensions::AssignTo<Circle>(circle, asCircle), circle);

    // A variable of the input's own type, and one of a base type.
    const auto other = std::make_shared<Circle>();
    EXPECT_EQ(FunctionalExtensions::AssignTo(other, asCircle), other);
    EXPECT_EQ(asCircle, other);
    EXPECT_FALSE(FunctionalExtensions::AssignTo(std::shared_ptr<Circle>(), asCircle) || asCircle);
    std::shared_ptr<Shape> asShape;
    EXPECT_EQ(FunctionalExtensions::AssignTo(other, asShape), other);
    EXPECT_EQ(asShape, other);
    EXPECT_EQ(FunctionalExtensions::AssignTo(circle, asShape), circle);
    EXPECT_EQ(asShape, circle);

    int count = 0;
    EXPECT_EQ(FunctionalExtensions::AssignTo(3, count), 3);
    // Let returns its first argument and puts the third into the variable, so the text comes back
    // while count becomes 5.
    EXPECT_EQ(FunctionalExtensions::Let(std::string("kept"), count, 5), "kept");
    EXPECT_EQ(count, 5);
    double share = 0;
    EXPECT_EQ(FunctionalExtensions::AssignTo(2, share), 2.0);
    EXPECT_EQ(FunctionalExtensions::Let(1, share, 7), 1);
    EXPECT_EQ(share, 7.0);
}

TEST_F(KernelTest, FindsStoreysFromTheBottomAndPropertiesFromTheTop) {
    EXPECT_THAT([&] { (void)Stack->Locate<Floor>(); },
                ThrowsMessage<InvalidOperationException>("Storey of type Test.Floor not found"));
    EXPECT_EQ(Stack->TryResolveProperty<Score>(), std::nullopt);

    Mounted("ground")->Held = Score{1};
    const auto top = Mounted("top");
    EXPECT_EQ(Stack->Locate<Floor>().Name, "ground");
    // The outer optional is filled because an owner was found, and the pointer inside is null. The
    // search ends at that owner and does not fall through to the ground's score of 1.
    EXPECT_THAT(Stack->TryResolveProperty<Score>(), Optional(IsNull())) << "the top one owns it, though it has none";
    top->Held = Score{2};
    EXPECT_EQ(Stack->RequireProperty<Score>()->Value, 2);
}

TEST_F(KernelTest, MountsOneAtATimeAndKeepsAStoreyWhoseMountFailed) {
    const auto slow = Make("slow");
    slow->Gate.emplace();
    CancellationTokenSource givenUp;
    auto first = Stack->Push(slow, {});
    auto cancelled = Stack->Push(Make("cancelled"), givenUp.Token());
    auto last = Stack->Push(Make("last"), {});
    Step(3);
    EXPECT_THAT(Journal, ElementsAre("+slow"));

    // Cancelled while its push still waits behind slow. When its turn comes it ends without an
    // error and without mounting, so the journal has no entry for it.
    givenUp.Cancel();
    slow->Gate->TrySetException(std::make_exception_ptr(IOException("no")));
    EXPECT_THROW(Await(std::move(first)), IOException);
    Await(std::move(cancelled));
    Await(std::move(last));
    Stack->Dispose();
    // The failed mount did not take slow off the stack: it is unmounted by Dispose, after last,
    // which lies above it.
    EXPECT_THAT(Journal, ElementsAre("+slow", "+last", "-last", "-slow"));
}

TEST_F(KernelTest, ADisposedKernelTakesNoMoreStoreysAndAWaitingPushGivesUp) {
    const auto slow = Make("slow");
    slow->Gate.emplace();
    auto first = Stack->Push(slow, {});
    auto waiting = Stack->Push(Make("waiting"), {});
    Step();
    Stack->Dispose();
    Await(std::move(waiting));
    // A push onto a disposed kernel completes quietly, and the storey is neither mounted nor kept.
    Await(Stack->Push(Make("late"), {}));
    EXPECT_THROW(Await(std::move(first)), OperationCanceledException) << "its unmount ended the mount";
    EXPECT_THAT(Stack->Storeys(), IsEmpty());
    EXPECT_THAT(Journal, ElementsAre("+slow", "-slow"));
}

TEST_F(KernelTest, AScopeUnmountsWhatCameAfterItWhateverFails) {
    Mounted("run");
    const auto scope = Stack->GrabScope();
    Mounted("a");
    Mounted("b")->FailsToUnmount = true;
    // Drops the three mount entries, so that the expectation below sees unmounts alone.
    Journal.clear();

    EXPECT_THROW(scope->Dispose(), AggregateException);
    // The scope was taken above run, so run stays. b goes first and throws, a is still unmounted
    // after it, and the failure comes out at the end as an aggregate.
    EXPECT_THAT(Journal, ElementsAre("-b", "-a"));
    EXPECT_THAT(Stack->Storeys(), SizeIs(1));
}

TEST_F(KernelTest, TheOverlayCoversOnlyARequestThatTakesLong) {
    KORVATH_REGISTER(SplashLoadingService);
    auto& root = Spawn(R"({"SplashLoadingService": {"splashLoading": "Cover"},
                           "children": [{"name": "Cover", "active": false}]})");
    auto& overlay = *root.Get<SplashLoadingService>();
    const auto& cover = *root.Find("Cover");

    overlay.StartAsyncRequest();
    StepFor(1.4);
    overlay.StopAsyncRequest();
    // By now 2.4 seconds have passed since the start, well past the 1.6 at which the cover shows
    // below. A timer that outlived the stopped request would be caught here.
    StepFor(1);
    EXPECT_FALSE(cover.IsActiveSelf());

    overlay.StartAsyncRequest();
    StepFor(1.6);
    EXPECT_TRUE(cover.IsActiveSelf());
    overlay.ShowLoading();
    // The request has ended, but ShowLoading still holds the cover up until the matching
    // HideLoading.
    overlay.StopAsyncRequest();
    EXPECT_TRUE(cover.IsActiveSelf()) << "a result is still being sent";
    overlay.HideLoading();
    EXPECT_FALSE(cover.IsActiveSelf());
}

}  // namespace
}  // namespace Korvath::App
