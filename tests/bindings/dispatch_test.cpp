/*
 * Checks how dispatchers, subscriptions, lifetimes, reactive values and pooled arrays behave in
 * awkward cases, such as changes made in the middle of a dispatch. Subscribers made by Note append
 * a letter to Heard, so one string shows who was called and in what order. The Locking tests add a
 * handler that holds changes back until its lock is released. The array tests compare storage
 * addresses as well as contents, to tell a view or a reused array from a copy.
 */
#include <utility>

#include <gmock/gmock.h>

#include "bindings/array_pools.h"
#include "bindings/lifetime.h"
#include "bindings/reactive_value.h"
#include "engine/support/log_capture.h"
#include "platform/errors.h"

namespace Korvath::Bindings {
namespace {

using testing::ElementsAre;
using testing::ThrowsMessage;

struct Dispatching : testing::Test {
    auto Note(char letter) {
        return [this, letter] { Heard += letter; };
    }

    std::string Heard;
    Testing::LogCapture Logged;
    // Declared last and so destroyed first, while Heard, which its callbacks write to, still
    // exists. It also outlives the dispatchers local to a test, so disposing a subscription must
    // work after its source is gone.
    DisposableCollection Lifetime;
};

TEST_F(Dispatching, SubscribersAddedMeanwhileAreCalledAndRemovedOnesAreNot) {
    Dispatcher signal;
    Subscription first;
    Subscription doomed;
    // This callback removes itself and goes on using its captures, so it must be kept until it
    // returns. The five additions join the running dispatch after b, while x is gone before its
    // turn. The second round lacks a, giving abcdefg and then bcdefg.
    first = signal.Subscribe([&] {
        first.Dispose();
        doomed.Dispose();
        for (const char letter : std::string("cdefg")) {
            Lifetime.Retain(signal, Note(letter));
        }
        Heard += 'a';
    });
    doomed = signal.Subscribe(Note('x'));
    Lifetime.Retain(signal, Note('b'));

    signal.Dispatch();
    signal.Dispatch();

    EXPECT_EQ(Heard, "abcdefgbcdefg");
}

TEST_F(Dispatching, NestedDispatchThrowsAndLeavesTheDispatcherUsable) {
    Dispatcher signal;
    auto nested = signal.Subscribe([&] { signal.Dispatch(); });
    Lifetime.Retain(signal, Note('a'));

    // The exception ends the first round before a is reached, so the single a comes from the
    // second dispatch. That one works only if the failed round has cleared its running state.
    EXPECT_THROW(signal.Dispatch(), InvalidOperationException);
    nested.Dispose();
    signal.Dispatch();

    EXPECT_EQ(Heard, "a");
    EXPECT_THROW((void)signal.Subscribe(std::function<void()>()), ArgumentNullException);
}

TEST_F(Dispatching, SubscriberMayDestroyItsSource) {
    auto value = std::make_unique<ReactiveInteger>();
    // After the callback destroys the value, the dispatch must not touch it again or go on to x.
    Lifetime.Retain(*value, [&] { value.reset(); }).Retain(*value, Note('x'));

    value->SetValue(1);

    EXPECT_EQ(Heard, "");
}

TEST_F(Dispatching, StaleSubscriptionCannotTouchTheNextOwnerOfAPooledDispatcher) {
    DispatchersPool pool;
    AnonymousSubscriber subscriber(Note('a'));
    auto first = pool.Retain();
    auto stale = first.Subscribe(subscriber);
    pool.Release(std::move(first), "hangar");

    // Both subscriptions use the same subscriber, so disposing the stale one by subscriber alone
    // would remove the fresh one too. The leak is logged at release, under the name passed there.
    auto second = pool.Retain();
    const auto fresh = second.Subscribe(subscriber);
    stale.Dispose();
    second.Dispatch();

    EXPECT_EQ(Heard, "a");
    EXPECT_THAT(Logged.Texts(), ElementsAre("Subscription at 'hangar' is leaked with 'AnonymousSubscriber'"));
}

TEST_F(Dispatching, BusyDispatcherIsNotRecycled) {
    DispatchersPool pool;
    auto signal = pool.Retain();
    Dispatcher next;
    Lifetime.Retain(signal, [&] {
        // The dispatcher is released while it is still running. Handed out again at once, it would
        // call a and b in this same round, since subscribers added midway are called.
        pool.Release(std::move(signal), "hangar");
        next = pool.Retain();
        Lifetime.Retain(next, Note('a')).Retain(next, Note('b'));
    });

    signal.Dispatch();

    EXPECT_EQ(Heard, "");
}

struct Locking : Dispatching {
    Locking() {
        for (int i = 0; i < 3; ++i) {
            Lifetime.Retain(Handler->Subscribe(i, Note(static_cast<char>('0' + i))));
        }
    }

    std::shared_ptr<DispatchHandler> Handler = std::make_shared<DispatchHandler>(3);
};

TEST_F(Locking, EachChangedIndexIsDeliveredOnceInOrder) {
    auto lock = Handler->Lock();
    // Index 2 changes twice but is delivered once, and the flush goes by index and not by order of
    // change: 02.
    for (const int index : {2, 0, 2}) {
        Handler->Dispatch(index);
    }
    EXPECT_THAT([&] { (void)Handler->Lock(); }, ThrowsMessage<InvalidOperationException>("Dispatching already locked"));
    EXPECT_EQ(Heard, "");

    lock.Dispose();

    EXPECT_EQ(Heard, "02");
    EXPECT_THAT([&] { Handler->Dispose(); }, ThrowsMessage<Exception>("Dispatching already unlocked"));
}

TEST_F(Locking, ChangeBehindTheFlushIsDeliveredRightAfterIt) {
    // The flush has passed index 0 when this callback marks it. It carries on to 2 first and then
    // delivers 0, hence 120.
    Lifetime.Retain(Handler->Subscribe(1, [&] { Handler->Dispatch(0); }));
    {
        const auto lock = Handler->Lock();
        Handler->Dispatch(1);
        Handler->Dispatch(2);
    }
    EXPECT_EQ(Heard, "120");
}

TEST_F(Locking, FailingSubscriberNeitherKeepsTheLockNorLosesChanges) {
    // Index 0 notes its letter and then throws, yet 2 is still heard. The later change to 1
    // arrives at once, which shows that the lock is gone.
    Lifetime.Retain(Handler->Subscribe(0, [] { throw FormatException("broken"); }));
    auto lock = Handler->Lock();
    Handler->Dispatch(0);
    Handler->Dispatch(2);

    EXPECT_THROW(lock.Dispose(), FormatException);
    Handler->Dispatch(1);

    EXPECT_EQ(Heard, "021");
}

TEST_F(Dispatching, LifetimeDisposesEverythingInReverseAndRaisesOneAggregate) {
    const auto fail = [](const char* text) { return [text] { throw Exception(text); }; };
    // Release runs backwards: e, the fourth action's failure, l, the second's failure, a. The
    // action retained during the release runs next and is not left behind. A failure does not stop
    // the rest, and the inner exceptions stand in the order thrown.
    Lifetime.Retain(Note('a')).Retain(fail("second")).Retain([&] { Lifetime.Retain(Note('l')); });
    Lifetime.Retain(fail("fourth")).Retain(Note('e')).Retain(BooleanProperty(), Note('x'));

    try {
        Lifetime.Release();
        FAIL();
    } catch (const AggregateException& error) {
        EXPECT_EQ(error.Message(), "Exceptions occured while releasing a lifetime");
        ASSERT_EQ(error.InnerExceptions().size(), 2u);
        EXPECT_EQ(MessageOf(error.InnerExceptions()[0]), "fourth");
        EXPECT_EQ(MessageOf(error.InnerExceptions()[1]), "second");
    }
    EXPECT_EQ(Heard, "ela");
    EXPECT_EQ(Lifetime.Count(), 0);
}

TEST_F(Dispatching, ValuesNotifyOnlyOnRealChange) {
    ReactiveFloat number;
    ReactiveString text;
    ReactiveValue<int> uncompared;
    Lifetime.Retain(number, Note('f')).Retain(text, Note('s')).Retain(uncompared, Note('u'));

    // -0 equals the initial 0, and 1.0000005 is within tolerance of 1, so just two of the four
    // values notify.
    for (const float value : {-0.0f, 1.0f, 1.0000005f, 1.000002f}) {
        number.SetValue(value);
    }
    text.SetValue(std::nullopt);
    text.SetValue("");
    // Without a comparison, setting the value it already holds still notifies.
    uncompared.SetValue(0);

    EXPECT_EQ(Heard, "ffsu");
    EXPECT_FALSE(Comparison::Float(NAN, NAN));
    // The tolerance shrinks with the values, so even a tiny number differs from zero.
    EXPECT_FALSE(Comparison::Float(1e-30f, 0));
    EXPECT_EQ(GetValueOrDefault(&number, 7), 7);
    EXPECT_TRUE(EqualsValue(&number, 1.0000021f));
}

TEST(Arrays, RangesSurviveGrowthAndPoolsHandBackClearedArrays) {
    ManagedVector<int> vector(2);
    vector.Add(1);
    vector.Add(2);
    const auto range = vector.GetRange(0, 2);
    // Exceeds the capacity of 2 and moves the vector to new storage. The range keeps the old one
    // and still reads 1, 2 after Clear.
    vector.Add(3);
    vector.Clear();
    EXPECT_THAT(range.ToArray(), ElementsAre(1, 2));

    const auto slice = AsSlice<int>({0, 1, 2, 3, 4}, 1, 3);
    EXPECT_THAT(slice.Take(1).ToArray(), ElementsAre(2, 3));
    // Indexing is bounded by the array and not by the slice: 3 lies past the slice's length but
    // reads element 1 + 3 = 4, while index 4 would be element 5 and throws.
    EXPECT_EQ(slice[3], 4);
    EXPECT_THROW((void)slice[4], IndexOutOfRangeException);

    ArrayPools<int> pools;
    std::vector<int> used{1, 2, 3};
    const auto* storage = used.data();
    pools.Release(std::move(used));
    const auto reused = pools.Retain(3);
    EXPECT_EQ(reused.data(), storage);
    EXPECT_THAT(reused, ElementsAre(0, 0, 0));
    EXPECT_TRUE(ArrayPools<int>::EmptyArray().empty() && pools.Retain(0).empty());
}

TEST(Arrays, SlicesOfASharedArrayViewItInPlace) {
    const auto array = std::make_shared<std::vector<int>>(std::vector{0, 1, 2, 3, 4});
    const auto slice = AsSlice(array, 1, 3);
    const auto rest = AsSlice(array, 2);
    const auto first = TakeSlice(array, 2);
    (*array)[2] = 20;

    EXPECT_EQ(&slice[0], array->data() + 1);
    EXPECT_EQ(slice[1], 20);
    EXPECT_EQ(rest.Length(), 3);
    EXPECT_EQ(rest[0], 20);
    EXPECT_THAT(first.ToArray(), ElementsAre(0, 1));
}

TEST(Arrays, SlicesOfANamedVectorViewItInPlace) {
    std::vector<int> array{0, 1, 2, 3, 4};
    // These slices view a vector they do not own, so it must outlive them and must not reallocate
    // meanwhile.
    const auto slice = AsSlice(array, 1, 3);
    const auto rest = AsSlice(std::as_const(array), 2);
    const auto first = TakeSlice(array, 2);
    array[2] = 20;

    EXPECT_EQ(&slice[0], array.data() + 1);
    EXPECT_EQ(slice[1], 20);
    EXPECT_EQ(rest.Length(), 3);
    EXPECT_EQ(rest[0], 20);
    EXPECT_EQ(&first[0], array.data());
    EXPECT_THAT(AsSlice(array).ToArray(), ElementsAre(0, 1, 20, 3, 4));
}

TEST(ArrayPools, OfARunTimeTypeGiveBackArraysClearedToThatTypesDefault) {
    struct Reference {};
    auto& floats = ArrayPools<>::GetShared<float>();
    // The pool already exists, so the 5.0 given here does not become its default.
    EXPECT_EQ(&ArrayPools<>::GetShared(KeyOf<float>(), 5.0F), &floats);
    EXPECT_EQ(ArrayPools<>::SharedMap().at(KeyOf<float>()).get(), &floats);
    EXPECT_EQ(floats.ElementType(), KeyOf<float>());
    EXPECT_TRUE(floats.Retain(0).empty() && floats.EmptyArray().empty());

    auto first = floats.Retain(2);
    first[1] = 2.5F;
    const auto* firstStorage = first.data();
    auto second = floats.Retain(2);
    const auto* secondStorage = second.data();
    floats.Release(std::move(first));
    floats.Release(std::move(second));
    const auto again = floats.Retain(2);
    // The array released last is handed out first. Holding on to it makes the next Retain return
    // the other one.
    EXPECT_EQ(again.data(), secondStorage);
    EXPECT_EQ(floats.Retain(2).data(), firstStorage);
    EXPECT_EQ(std::any_cast<float>(again[1]), 0.0F);

    auto references = ArrayPools<>::GetShared<std::shared_ptr<Reference>>().Retain(1);
    EXPECT_FALSE(references[0].has_value());
}

}  // namespace
}  // namespace Korvath::Bindings
