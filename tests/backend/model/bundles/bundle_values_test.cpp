/*
 * Pins down how bundle values convert, compare and print, and how paths and bundles use them.
 * Conversions sends one value through a row of accessors and writes the outcome as a line, so the
 * table shows at once what a kind turns into and what it refuses. Later tests cover values read
 * from text or used in Lua formulas, then path normalising across threads, and finally reading,
 * merging and changing bundles.
 */
#include <thread>

#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "backend/model/bundles/bundle_value_conversions.h"
#include "backend/model/bundles/formulas.h"
#include "backend/model/bundles/mutable_bundle.h"
#include "platform/text.h"

namespace Korvath::Backend {
namespace {

using namespace BundleValueConversions;
using Testing::FailureOf;

// This is 2^32 + 5: too large for Int32, with 5 in its low 32 bits.
constexpr std::int64_t Wide = 4'294'967'301;
// The offset is in minutes, so 10:00 here is 08:00 UTC. Reading it as Int64 gives the ticks of the
// UTC time, while the text shows the local hour.
const DateTimeOffset Morning{DateTime::FromCalendar({.Year = 2024, .Month = 3, .Day = 9, .Hour = 10}), 120};

/// What each accessor makes of a value: "target=result", "target!" for an overflow, nothing where it cannot convert.
std::string Conversions(const BundleValue& value) {
    std::vector<std::string> results;
    // A refused conversion adds nothing to the line, but its message must still name the right
    // source and target. The result is wrapped in a BundleValue again so that all types print in
    // the same way.
    const auto read = [&](const std::string& target, auto accessor) {
        try {
            results.push_back(target + "=" + BundleValue((value.*accessor)()).ToString());
        } catch (const OverflowException&) {
            results.push_back(target + "!");
        } catch (const OrvaneException& error) {
            EXPECT_EQ(error.Message(), "Can't convert '" + TextOf(value.UnderlyingType()) + "' to '" + target + "'.");
        }
    };
    read("Int32", &BundleValue::AsInt);
    read("Int64", &BundleValue::AsLong);
    read("Double", &BundleValue::AsDouble);
    read("TimeSpan", &BundleValue::AsTimeSpan);
    read("DateTimeOffset", &BundleValue::AsDateTime);
    read("Boolean", &BundleValue::AsBool);
    read("String", &BundleValue::AsString);
    read("Byte[]", &BundleValue::AsByteArray);
    read("Int32[]", &BundleValue::AsIntArray);
    read("Int64[]", &BundleValue::AsLongArray);
    read("Double[]", &BundleValue::AsDoubleArray);
    read("Boolean[]", &BundleValue::AsBoolArray);
    read("String[]", &BundleValue::AsStringArray);
    read("TimeSpan[]", &BundleValue::AsTimeSpanArray);
    return TextOf(value.UnderlyingType()) + ": " + Text::Join(results, " ");
}

TEST(BundleValue, EveryKindConvertsOnlyToItsRelatives) {
    // As a TimeSpan a number counts ticks of 100 ns, so 5 is 0.0000005 seconds and Wide is
    // 429.4967301 seconds, or 00:07:09.4967301. Wide also reads as a date, but 5 does not. Doubles
    // lose their fraction when read as whole numbers and print with four decimals, so -2.03125
    // shows as -2.0313.
    const std::pair<BundleValue, std::string_view> cases[] = {
        {std::int64_t{5}, "Int64: Int32=5 Int64=5 Double=5.0000 TimeSpan=00:00:00.0000005"},
        {Wide,
         "Int64: Int32! Int64=4294967301 Double=4294967301.0000 TimeSpan=00:07:09.4967301 "
         "DateTimeOffset=01.01.0001 00:07:09"},
        {-2.03125, "Double: Int32=-2 Int64=-2 Double=-2.0313 TimeSpan=-00:00:00.0000002"},
        {true, "Boolean: Boolean=True"},
        {"titan", "String: String=titan"},
        {TimeSpan{15}, "TimeSpan: Int64=15 Double=15.0000 TimeSpan=00:00:00.0000015"},
        {Morning, "DateTimeOffset: Int64=638455680000000000 DateTimeOffset=09.03.2024 10:00:00"},
        {Bytes{0x0A, 0xFF}, "Byte[]: Byte[]=0A-FF"},
        {std::vector{1, 2}, "Int64[]: Int32[]=[1,2] Int64[]=[1,2] Double[]=[1.0000,2.0000]"},
        // An element keeps its low 32 bits, where a single value read as Int32 overflows.
        {std::vector{Wide, -Wide, std::int64_t{2'147'483'648}},
         "Int64[]: Int32[]=[5,-5,-2147483648] Int64[]=[4294967301,-4294967301,2147483648] "
         "Double[]=[4294967301.0000,-4294967301.0000,2147483648.0000]"},
        {std::vector{2.5f}, "Double[]: Int32[]=[2] Int64[]=[2] Double[]=[2.5000]"},
        {std::vector{true, false}, "Boolean[]: Boolean[]=[True,False]"},
        {std::vector<std::string>{"a", ""}, "String[]: String[]=[a,]"},
        {std::vector<TimeSpan>{}, "TimeSpan[]: TimeSpan[]=[]"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(Conversions(value), expected);
    }
    // Dates begin at tick 0, so a negative count lies before the first one.
    EXPECT_THROW((void)BundleValue(-Wide).AsDateTime(), ArgumentOutOfRangeException);
    // Numbers on both sides of 10'000 and -10'000 must read back as they went in.
    for (const int number : {-10'001, -10'000, 10'000, 10'001}) {
        EXPECT_EQ(BundleValue(number).AsInt(), number);
    }
}

TEST(BundleValue, EqualityIsByKindAndCompatibilityByType) {
    // Doubles are equal within a small tolerance: a difference of 0.00000005 passes and 0.0000002
    // does not. NaN differs even from itself. Compatible is weaker than equal: the number 1 and a
    // date may stand for each other without being equal, and so may arrays built from int and from
    // int64.
    const struct {
        BundleValue Left;
        BundleValue Right;
        bool AreEqual;
        bool AreCompatible;
    } cases[] = {
        {0.1, 0.10000005, true, true},
        {0.1, 0.1000002, false, true},
        {std::nan(""), std::nan(""), false, true},
        {std::vector{0.1}, std::vector{0.10000005}, true, true},
        {1, 1.0, false, false},
        {1, Morning, false, true},
        {ItemId(7), std::int64_t{7}, true, true},
        {Morning, DateTimeOffset{Morning.Utc()}, true, true},
        {std::vector{1}, std::vector<std::int64_t>{1}, false, true},
        {"a", std::vector<std::string>{"a"}, false, false},
    };
    for (const auto& [left, right, areEqual, areCompatible] : cases) {
        EXPECT_EQ(left == right, areEqual) << left.ToString() << " " << right.ToString();
        EXPECT_EQ(left.IsCompatibleWith(right), areCompatible) << left.ToString() << " " << right.ToString();
    }
    // Equal values need equal hash codes, so the hash must not depend on the offset.
    EXPECT_EQ(BundleValue(Morning).GetHashCode(), BundleValue(DateTimeOffset{Morning.Utc()}).GetHashCode());
}

TEST(BundleValue, TextsReadAsFlagsAndSpans) {
    EXPECT_TRUE(AsBoolWithConversion("y"));
    EXPECT_FALSE(AsBoolWithConversion("FALSE"));
    // "yes" is not a flag here, although ShouldHasBoolAttr accepts it. Spaces are not trimmed
    // either.
    for (const auto* text : {"yes", "1", " true", ""}) {
        EXPECT_EQ(TryConvertStringToBool(text), None) << text;
    }
    EXPECT_EQ(FailureOf([] { return AsBoolWithConversion(0.5, "a/b"); }),
              "Can't convert value of 'a/b' from 'Double' to 'Boolean'.");

    // The parts add up: 86400 + 7200 + 180 + 4 = 93784. Outer spaces and leading zeros are
    // ignored, and an empty text is a span of zero.
    for (const auto& [text, seconds] : {std::pair{"1d2h3m4s", 93'784}, {" 90m ", 5400}, {"007s", 7}, {"", 0}}) {
        EXPECT_EQ(AsTimeSpanWithConversion(text), TimeSpan::FromSeconds(seconds)) << text;
    }
    // Units go from large to small, each at most once, in lower case, with no sign, fraction or
    // inner space. The last text has a number that is too large, but its bad form is found first,
    // so it gives None and does not throw.
    for (const auto* text : {"2h1d", "1d 2h", "1D", "1.5h", "-1d", "5", "d", "1d1d", "99999999999dx"}) {
        EXPECT_EQ(TryConvertStringToTimeSpan(text), None) << text;
    }
    // Well-formed texts that are too large throw instead. 10675199 days still fit, but 3 more
    // hours do not. 2147483648 seconds would fit a TimeSpan, but the number is one above the Int32
    // limit.
    for (const auto* text : {"10675200d", "10675199d3h", "2147483648s"}) {
        EXPECT_THROW((void)TryConvertStringToTimeSpan(text), OverflowException) << text;
    }
    // The attribute is present, so the default is not used. A number is refused here, although
    // AsTimeSpan would read it as ticks.
    EXPECT_EQ(FailureOf([] { return GetTimeSpanWithConversion(ReadonlyBundle{{"wait", 5}}, "wait", {}); }),
              "Can't convert 'Int64' to 'TimeSpan'.");
}

TEST(BundleValue, RunsAsAFormulaOverOtherValues) {
    // Lua counts from 1, so steps[2] is 4, and "and" gives its last operand when the earlier ones
    // hold. The group arrives as the text 'B' and None as nil.
    const auto result = RunAsLuaScript("group == 'B' and none == nil and steps[2]",
                                       {{"steps", ConvertToLuaType(BundleValue(std::vector{3, 4}))},
                                        {"group", ConvertToLuaType(ExperimentGroup::B)},
                                        {"none", ConvertToLuaType(None)}});
    EXPECT_EQ(result.Number(), 4);
    // The script itself has to be text.
    EXPECT_THROW(RunAsLuaScript(5, {}), OrvaneException);
}

TEST(BundlePath, IgnoresCaseAndOuterSlashes) {
    // Only the outer slashes go. The double slash inside and the space before the last slash stay.
    EXPECT_EQ(BundlePath("//A//b /").Value(), "a//b ");
    EXPECT_EQ(BundlePath("A/B/"), BundlePath("a") + "b");
    EXPECT_EQ(BundlePath("A/B/").HashCode(), BundlePath("a/b").HashCode());
    EXPECT_EQ(BundlePath("a") + "/", BundlePath("a"));
    // Unsafe takes the text as it is, so it must already be normalised to match other paths.
    EXPECT_NE(BundlePath::Unsafe("A"), BundlePath("A"));
}

TEST(BundlePath, StaysRightWhileThreadsFillTheTablePastItsBound) {
    const BundlePath root("root");
    const auto fill = [&] {
        // Both threads use the same 6000 names, so they compete to add the same paths. Each joined
        // path must equal the one parsed from differently cased text.
        for (int i = 0; i < 6000; ++i) {
            const auto name = std::to_string(i);
            ASSERT_EQ(root + name, BundlePath("ROOT/" + name));
        }
    };
    // A jthread joins when it is destroyed. Declared last, the threads end before the root and
    // fill they refer to are gone.
    const std::jthread first(fill);
    const std::jthread second(fill);
}

TEST(ReadonlyBundle, DefaultsServeOnlyAbsentAttributes) {
    // Stored as "Level" and read as "level", since paths ignore case.
    const ReadonlyBundle bundle{{"Level", 3}, {"name", "titan"}};
    EXPECT_EQ(bundle.GetInt("level", 9), 3);
    EXPECT_EQ(bundle.GetInt("rank", 9), 9);
    // A default does not cover up a value of the wrong type.
    EXPECT_THROW((void)bundle.GetInt("name", 9), OrvaneException);
    EXPECT_EQ(FailureOf([&] { return bundle["rank"]; }),
              "Value with path 'rank' not found. Use Bundle.Get() method if requested value is optional.");
}

TEST(MergedAttributes, ShowTheOverrideOverTheBase) {
    // "b" is in both, and the override wins even though its type differs from the base's.
    const MergedAttributes merged({{"a", 1}, {"b", 2}}, {{"b", "x"}, {"c", 3}});
    EXPECT_EQ(merged.ToLogPair(), LogPair({"readonly_bundle", "a=1,b=x,c=3"}));
    // Order does not count in the comparison, but a missing attribute does.
    EXPECT_TRUE(merged == ReadonlyBundle({{"c", 3}, {"b", "x"}, {"a", 1}}));
    EXPECT_FALSE(ReadonlyBundle({{"c", 3}, {"b", "x"}}) == merged);
    EXPECT_TRUE(MergedAttributes({}, ReadonlyBundle::Empty).IsEmpty());
}

TEST(BundleUnion, WritesOnlyCompatibleValuesToLiveBundles) {
    const BundleUnion live(std::make_shared<DetachedBundle>());
    // ToReadonly takes the values as they are now, so the changes made to live below do not reach
    // the snapshot.
    const BundleUnion snapshot(live.Set("level", 1).Set("gone", true).ToReadonly());

    live.Set("level", Wide).Remove("gone");

    // A number can't be replaced by text. The refused write leaves the earlier value in place, as
    // the check on live below shows.
    EXPECT_EQ(FailureOf<ArgumentException>([&] { live.Set("level", "high"); }),
              "New value incompatible with exist value (exist: System.Int64 = 4294967301, new: System.String = high)");
    EXPECT_EQ(FailureOf([&] { snapshot.Remove("level"); }), "Can't mutate readonly bundle.");
    EXPECT_EQ(live.ToReadonly().ToString(), "level=4294967301");
    EXPECT_EQ(snapshot.ToReadonly().ToString(), "level=1,gone=True");
}

}  // namespace
}  // namespace Korvath::Backend
