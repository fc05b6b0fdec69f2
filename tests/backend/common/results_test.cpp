/*
 * Checks the small value types that carry results, identity and diagnostics, from options and
 * validations to typed ids, a random source and a lifecycle logger. The tests do not depend on
 * each other, and many compare the exact text of a value or, through FailureOf, of an error. Those
 * texts are therefore part of what is fixed here, and a change of wording breaks a test.
 */
#include <thread>
#include <unordered_set>

#include <gtest/gtest.h>

#include "backend/common/build_info.h"
#include "backend/common/either.h"
#include "backend/common/int_id.h"
#include "backend/common/lens.h"
#include "backend/common/lifecycle.h"
#include "backend/common/random.h"
#include "backend/common/support/failures.h"
#include "backend/common/support/recording_log.h"
#include "backend/common/try.h"
#include "backend/common/validated.h"
#include "platform/ordered_map.h"

namespace Korvath::Backend {
namespace {

using Testing::FailureOf;

TEST(Option, RunsFunctionsOnlyInTheBranchThatNeedsThem) {
    const OrderedMap<std::string, int> levels{{"titan", 21}};
    // Accepts any arguments, so it fits both Map and GetOr, and its exception fails the test if
    // the wrong branch runs.
    const auto never = [](auto...) -> int { throw std::logic_error("called"); };

    EXPECT_EQ(GetOptional(levels, "titan").Map([](int level) { return level * 2; }).ToString(), "Some(42)");
    EXPECT_EQ(GetOptional(levels, "titan").GetOr(never), 21);
    EXPECT_EQ(GetOptional(levels, "scout").Map(never).ToString(), "None()");
    EXPECT_EQ(FailureOf([&] { return GetOptional(levels, "scout").Value(); }), "Option is empty.");
    EXPECT_THROW(Option<int>().GetOrThrow([] { return OrvaneException(); }), OrvaneException);
    // An empty option is itself a value here, so nesting is kept and not flattened to None.
    EXPECT_EQ(Some(Option<bool>()).ToString(), "Some(None())");
    // A held false is still a value, so the fallback must not replace it.
    EXPECT_EQ(Some(false).GetOrElse(true), false);
    // A NaN is unequal to itself under plain ==, so options must compare their values by another
    // rule.
    EXPECT_EQ(Some(std::nan("")), Some(std::nan("")));
    EXPECT_NE(Some(0.0), Option<double>());
}

TEST(Results, NeverHoldANullPointer) {
    using Pointer = std::shared_ptr<int>;
    EXPECT_THROW((void)Some(Pointer()), ArgumentNullException);
    // AsOption is the way in for a pointer that may be null: it gives None where Some throws.
    EXPECT_EQ(AsOption(Pointer()), None);
    EXPECT_EQ(FailureOf([] { return Either<int, Pointer>::Right(nullptr); }), "Value is null.");
    EXPECT_THROW((void)Try<int>::Fail(nullptr), ArgumentNullException);
}

TEST(Either, GivesOnlyTheSideItHolds) {
    using Answer = Either<std::string, int>;
    // A default-built value holds neither side, which differs from holding a zero on the right.
    EXPECT_EQ(Answer().ToString(), "Bottom");
    EXPECT_EQ(Answer(0).ToString(), "Right(0)");
    EXPECT_EQ(Answer::Left("no").ToString(), "Left(no)");
    EXPECT_EQ(FailureOf([] { return Answer::Left("no").RightValue(); }), "Either is not right.");
}

TEST(Validated, GathersTheDistinctErrorsOfAllInputs) {
    // Each call makes a new location object. The two "worse" errors therefore both stay in the
    // message although they read alike, while the "bad" error, which has no location and comes
    // from both inputs, appears once.
    const auto place = [] { return std::make_shared<CustomErrorLocation>("catalog"); };
    const auto first = Validated<int>::Fail("a", "bad");
    const auto second = Validated<bool>::Fail({{"b", "worse", place()}, {"a", "bad"}, {"b", "worse", place()}});

    const auto all = Validate::From(first, Validate::Success(1.5), second, [](int, double, bool) { return 0; });

    EXPECT_EQ(FailureOf<ValidationException>([&] { return all.Value(); }),
              "Can't get success validation result, because validation is failed.\n"
              "- bad (prop=a,location=(none))\n- worse (prop=b,location=catalog)\n- worse (prop=b,location=catalog)\n");
    // Subtraction shows that the inputs keep their order: 7 - 2 is 5, while swapped they would
    // give -5.
    EXPECT_EQ(Validate::From(Validate::Success(7), Validate::Success(2), std::minus()).Value(), 5);
    EXPECT_THROW((void)Validated<int>::Fail(ValidationErrors()), InvalidOperationException);
    EXPECT_THROW(ValidationError(" \t", "bad"), ArgumentException);
}

// Both checks refuse the value, yet the second adds no error once the first has failed.
TEST(Validated, AChainOfChecksReportsTheFirstThatFails) {
    const auto refuse = [](int) { return false; };
    const auto result = Validate::And(Validate::And(Validate::Success(1), refuse, "p", "first"), refuse, "p", "second");
    EXPECT_EQ(result.Errors(), ValidationErrors({{"p", "first"}}));
}

TEST(Lens, ComposedReplacesOnlyTheInnerPart) {
    using Pair = std::pair<int, int>;
    using Whole = std::pair<Pair, int>;
    const Lens<Whole, Pair> outer{&Whole::first, [](Whole whole, Pair part) { return Whole(part, whole.second); }};
    const Lens<Pair, int> inner{&Pair::second, [](Pair whole, int part) { return Pair(whole.first, part); }};

    EXPECT_EQ(Compose(outer, inner).Get({{1, 2}, 3}), 2);
    // Set reads the pair {1, 2} through outer, lets inner turn it into {1, 9}, and puts that back
    // beside the untouched 3.
    EXPECT_EQ(Compose(outer, inner).Set({{1, 2}, 3}, 9), Whole({1, 9}, 3));
}

// Passing itself to the base gives each id its own type. ToString prints the part of TypeName
// after the last dot.
struct SlotId : IntId<SlotId> {
    static constexpr std::string_view TypeName = "Korvath.SlotId";
    explicit SlotId(int value) : IntId(value) {}
};

TEST(IntId, IsItsNumberUnderItsOwnName) {
    EXPECT_EQ(SlotId(7).ToString(), "SlotId(7)");
    // Equality and hash follow the number, so the second 7 is dropped.
    EXPECT_EQ(std::unordered_set({SlotId(7), SlotId(8), SlotId(7)}).size(), 2u);
}

TEST(SystemRandom, ServesLootBoxesOnEveryThreadAtOnce) {
    auto& random = SystemRandom::Instance();
    // The upper bound is exclusive, as Next(0, 1) below can give 0 alone. Equal bounds are still
    // allowed and return that bound, while reversed ones throw.
    EXPECT_EQ(random.Next(5, 5), 5);
    EXPECT_THROW(random.Next(1, 0), ArgumentOutOfRangeException);

    // ASSERT macros return from the enclosing function, so a failure ends this thread's loop and
    // the lambda has to return void.
    const auto draw = [&] {
        for (int i = 0; i < 20'000; ++i) {
            ASSERT_EQ(random.Next(0, 1), 0);
            const int amount = random.Next(3, 8);
            ASSERT_TRUE(amount >= 3 && amount < 8) << amount;
        }
    };
    const std::jthread first(draw);
    const std::jthread second(draw);
}

TEST(Lifecycle, LogsStepsWithContextAndTheTimeFromTheFirstStep) {
    const auto log = std::make_shared<Testing::RecordingLog>();
    ManualClock clock;
    Lifecycle lifecycle(log, LogEntry::With("a", "1").And("b", 2), clock);

    // These five seconds pass before any step, so the total at the end is 12.50ms and not
    // 5012.50ms.
    clock.Advance(TimeSpan::FromSeconds(5));
    // A step registered before Begin leaves no line, even at Error level.
    lifecycle.RegisterStep("Queued", LogLevel::Error);
    lifecycle.Begin();
    clock.Advance(TimeSpan::FromMilliseconds(12.5));
    lifecycle.RegisterStep("Sent");
    lifecycle.RegisterStep("Slow", LogLevel::Warning);
    lifecycle.End();

    EXPECT_EQ(log->Lines(), (std::vector<std::string>{"Debug: Begin (a=1;b=2)", "Warn: Slow (a=1;b=2)",
                                                      "Debug: End (a=1;b=2;elapsed_total=12.50ms)"}));
}

TEST(VersionExtractor, AnswersUnknownForAnythingButAStaticText) {
    // Each field but Hash misses one condition: Build is a number, Own is marked false and Null
    // has no value. The lookup of "hash" below fails on letter case alone.
    const Module library{{"Generated", {{"Hash", "abc"}, {"Build", 7}, {"Own", "x", false}, {"Null", {}}}}};
    EXPECT_EQ(VersionExtractor(library, "Generated", "Hash").Extract(), "abc");
    EXPECT_EQ(VersionExtractor(library, "Korvath.Generated", "Hash").Extract(), "unknown");
    for (const auto* field : {"Build", "Own", "Null", "hash"}) {
        EXPECT_EQ(VersionExtractor(library, "Generated", field).Extract(), "unknown") << field;
    }
}

}  // namespace
}  // namespace Korvath::Backend
