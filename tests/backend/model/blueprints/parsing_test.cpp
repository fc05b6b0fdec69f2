/*
 * Checks how blueprint attributes turn into typed values and objects, and which error texts appear
 * when they can't. The tests climb from single attribute checks to whole types collected by tag or
 * built level by level, then turn to single descriptions read in different parsing contexts. Gun
 * reads its attributes in its member initialisers, so building one needs a running parse. Show and
 * ErrorsOf turn results into text, which lets one table hold expected values and expected errors
 * side by side.
 */
#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "backend/model/blueprints/blueprint_attributes.h"
#include "backend/model/blueprints/custom_parser.h"
#include "backend/model/blueprints/parsers.h"
#include "backend/model/support/catalogs.h"

namespace Korvath::Backend {
namespace {

using namespace Testing;
using namespace CatalogExtensions;

enum class Rarity { Common, Epic };

// Ties the texts to the values of Rarity. Case does not matter when they are read: "EPIC" gives
// Epic in the Collect test.
constexpr auto NamesOf(Rarity) {
    return std::to_array<EnumName<Rarity>>({{"Common", Rarity::Common}, {"Epic", Rarity::Epic}});
}

// Writes one line for each error, with "(none)" as the location of an error that belongs to no
// blueprint.
std::string ErrorsOf(const ValidationOutcome& result) {
    return Text::Join(result.Errors(), "\n", [](const ValidationError& error) {
        return error.Location()->ToString() + " " + error.PropertyName() + ": " + error.ErrorMessage();
    });
}

// Gives the value as text or, on failure, the first error alone. Use ErrorsOf where later errors
// matter.
template <typename T>
std::string Show(const Validated<T>& result) {
    return result.IsSuccess() ? TextOf(result.Value())
                              : result.Errors()[0].PropertyName() + ": " + result.Errors()[0].ErrorMessage();
}

TEST(AttributeChecks, AnswerTheValueOrAnError) {
    using namespace Validate;
    // Several values sit just past a limit: 256 is one more than a byte holds, 1 << 31 is
    // 2147483648 and one more than Int32 holds, and 10675200 days is more than a TimeSpan holds.
    const auto gun = MakeBlueprint("gun", {{"zero", 0},
                                           {"half", 2.5},
                                           {"big", 256},
                                           {"wide", std::int64_t{1} << 31},
                                           {"word", "YES"},
                                           {"span", "2h"},
                                           {"ages", "10675200d"},
                                           {"blank", " "}});
    const auto& attributes = gun->Attributes;
    // The id is "yes" while the attribute holds "YES", so finding the loot box shows that its id
    // ignores case.
    const auto catalog =
        Catalog::FromParts({MakePart(1, {.LootBoxes = {std::make_shared<LootBox>(LootBox{LootBoxId("yes")})}})});
    // A default serves only a missing attribute: "x" with default 0 gives 0, but "wide" with
    // default 0 is still an error. ShouldHasIntAttr cuts 2.5 to 2, while
    // ShouldHasAttrWithType<int> refuses it. The property is named "attr/x" by some checks and
    // plain "x" by others, so the expected texts depend on the overload called.
    const std::pair<std::string, std::string_view> cases[] = {
        {Show(ShouldHasIntAttr(gun, "half")), "2"},
        {Show(ShouldHasIntAttr(gun, "x")), "attr/x: Blueprint(id=gun) should has attribute 'x'."},
        {Show(ShouldHasIntAttr(gun, "x", "Give me x")), "attr/x: Give me x"},
        {Show(ShouldHasIntAttr(gun, "x", 0)), "0"},
        {Show(ShouldHasIntAttr(gun, "wide", 0)), "attr/wide: Attribute 'wide' must be Int32, but Int64 was found."},
        {Show(ShouldHasOptDoubleAttr(gun, "word")),
         "attr/word: Attribute 'word' must be Double, but String was found."},
        {Show(ShouldHasPositiveDoubleAttr(gun, "zero")), "zero: 'zero' should be positive value (>= 0)"},
        {Show(ShouldHasOptTimeSpanAttr(attributes, "span", gun)), "Some(02:00:00)"},
        {Show(ShouldHasOptTimeSpanAttr(attributes, "ages", gun)),
         "attr/ages: Attribute 'ages' must be TimeSpan, but String was found."},
        {Show(ShouldHasBoolAttr(gun, "word", false)), "True"},
        {Show(ShouldHasBoolAttr(gun, "span", false)),
         "span: Property 'span' can assign only one of: 'y', 'yes', 'true', 'n', 'no', 'false'."},
        {Show(ShouldHasStringAttr(gun, "x")), "x: Blueprint(id=gun) should has attribute 'x'."},
        {Show(ShouldHasStringAttr(attributes, "x", gun)), "attr/x: Blueprint(id=gun) should has attribute 'x'."},
        {Show(ShouldHasStringAttr(gun, "zero")), "zero: Attribute 'zero' must be String, but Int64 was found."},
        {Show(ShouldHasAttrWithType<std::int64_t>(gun, "big")), "256"},
        {Show(ShouldHasAttrWithType<double>(gun, "big")), "256"},
        {Show(ShouldHasAttrWithType<std::uint8_t>(gun, "big")),
         "big: Attribute 'big' must be Byte, but Int64 was found."},
        {Show(ShouldHasAttrWithType<int>(gun, "half")), "half: Attribute 'half' must be Int32, but Double was found."},
        {Show(ShouldHasLootBoxId(gun, *catalog, "word")), "yes"},
        {Show(ShouldHasLootBoxId(gun, *catalog, "span")), "span: Loot box with ID '2h' not found."},
        {Show(ShouldHasLootBoxId(gun, *catalog, "blank")), "blank: Loot box ID can't be null or whitespace."},
        {Show(ShouldHasTag(gun, "robot")), "tag: Blueprint with id 'gun' should be marked with 'robot' tag."},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

// Members are initialised in the order they are declared, and the errors of one blueprint come out
// in that order. Moving a member changes the expected error lists.
struct Gun {
    static constexpr std::string_view TypeName = "Korvath.Arms.Gun";
    // A blueprint needs both tags to be collected by default.
    static TagsAttribute Tags() { return {"gun", "live"}; }

    // Without a default the attribute is required. Positive refuses 0.
    int Damage = Attributes::Int("damage").Positive();
    bool IsHoming = Attributes::Bool("homing");
    // The second argument is the value for a missing attribute.
    double Range = Attributes::Double("range", 10).NonNegative();
    std::string Skin = Attributes::String("skin", "plain");
    Rarity Grade = Attributes::Enum<Rarity>("grade", Rarity::Common);
    // A missing attribute gives an empty option here and no error.
    Option<int> Ammo = Attributes::IntOpt("ammo");
    Option<bool> IsRare = Attributes::BoolOpt("rare");
};

/// Holds whatever one description reads.
struct Probe {
    static constexpr std::string_view TypeName = "Korvath.Arms.Probe";

    // Tests pass a description in the braces, and its conversion to int does the reading.
    int Value;

    [[nodiscard]] std::string ToString() const { return std::to_string(Value); }
};

TEST(Collect, ParsesTheBlueprintsThatHaveEveryTag) {
    const auto catalog = CatalogOf({
        MakeBlueprint("laser", {{"damage", 4}, {"homing", "y"}, {"skin", ""}, {"grade", "EPIC"}, {"rare", false}},
                      {"gun", "live"}),
        MakeBlueprint("draft", {}, {"gun"}),
    });

    const auto guns = Collect<Gun>(catalog).Value();

    ASSERT_EQ(guns.size(), 1u);
    // The names bind to the members of Gun in order, so a member added there needs a name here.
    // The laser has no range or ammo and gets 10 and an empty option. Its skin is present but
    // empty, so "plain" is not used, and rare is Some(false) rather than empty.
    const auto& [damage, isHoming, range, skin, grade, ammo, isRare] = guns[0];
    EXPECT_TRUE(std::tie(damage, isHoming, range, skin, grade, ammo, isRare) ==
                std::tuple(4, true, 10.0, "", Rarity::Epic, Option<int>(), Some(false)));
    // Probe declares no tags, so there is nothing to select blueprints by.
    EXPECT_EQ(FailureOf([&] { return Collect<Probe>(catalog); }),
              "Class Probe should be annotated with TagsAttribute.");
}

TEST(Collect, ReportsEveryFaultOfEveryBlueprint) {
    // Blueprint "a" gets an error for each faulty member, because a failed check does not stop the
    // others. In "b" homing is the number 1, which throws while the Gun is built; that exception
    // becomes a single error without a location.
    const auto catalog = CatalogOf({
        MakeBlueprint("a", {{"damage", 0}, {"range", -0.1}, {"skin", 5}, {"grade", "odd"}}),
        MakeBlueprint("good", {{"damage", 1}, {"homing", true}}),
        MakeBlueprint("b", {{"damage", 1}, {"homing", 1}}),
    });

    // The empty tag list replaces Gun's own tags, which lets these untagged blueprints through.
    EXPECT_EQ(ErrorsOf(Collect<Gun>(catalog, [] { return std::vector<Tag>(); })),
              "Blueprint(id=a) damage: Value should be greater then zero\n"
              "Blueprint(id=a) homing: Blueprint with id 'a' should has attribute 'homing'.\n"
              "Blueprint(id=a) range: Value should be zero or positive\n"
              "Blueprint(id=a) skin: Attribute 'skin' must be String, but Int64 was found.\n"
              "Blueprint(id=a) attr/grade: Requested value 'odd' was not found.\n"
              "(none) Gun.ctor: OrvaneException: Can't convert 'Int64' to 'String'.");
}

TEST(CollectProgressions, LevelsOverrideTheirBaseAndBaselessOnesAreSkipped) {
    const auto base = MakeBlueprint("base", {{"damage", 1}, {"homing", true}}, {"gun", "live"});
    // Level "one" has no attributes and takes them all from the base, while "two" replaces damage
    // only.
    const std::vector levels{MakeBlueprint("one"), MakeBlueprint("two", {{"damage", 5}})};
    const auto catalog = Catalog::FromParts(
        {MakePart(-1, {.Progressions = CatalogProgressions({{"free", None, levels}, {"laser", base, levels}})})});

    const auto guns = CollectProgressions<Gun>(catalog).Value();

    // "free" has no base and is left out without an error. Levels are indexed from 1, so [2] is
    // "two" with damage 5.
    EXPECT_EQ(guns.size(), 1u);
    EXPECT_EQ(guns.At("laser")[1].Damage, 1);
    EXPECT_EQ(guns.At("laser")[2].Damage, 5);
    // Asked for by name, the baseless progression fails: "one" lacks damage and homing and "two"
    // lacks homing, which makes 2 + 1 = 3 errors.
    EXPECT_EQ(CreateProgression<Gun>(catalog, "free").Errors().size(), 3u);
    EXPECT_EQ(ErrorsOf(CreateProgression<Gun>(catalog, "ray")),
              "(none) progression: Items progression with name 'ray' does not exists.");
}

TEST(Descriptions, ReadTheBlueprintTheyAskForOrEndTheModel) {
    using Blueprint = const ItemBlueprintPtr&;
    // With x as 1 in the base and 2 in the level, the number read tells which blueprint it came
    // from.
    const auto base = MakeBlueprint("base", {{"x", 1}});
    const auto level = MakeBlueprint("level", {{"x", 2}});
    // Parses as level 3 of a progression, with a base or without one. The description is converted
    // inside the callback, while the parse is running.
    const auto entry = [&](const Option<ItemBlueprintPtr>& over, const auto& read) {
        return Show(Parsers::ParseProgressionEntry<Probe>(Catalog::Empty(), 3, over, level,
                                                          [&](auto...) { return Probe{read}; }));
    };
    const auto single = [&](const auto& read) {
        return Show(Parsers::Parse<Probe>(Catalog::Empty(), level, [&](auto) { return Probe{read}; }));
    };
    const auto x = Attributes::Int("x");
    // Takes a single blueprint, so plain Custom can use it only outside a progression. Inside one,
    // CustomFromBase or CustomFromLevel must say which blueprint is meant.
    const auto readX = [](Blueprint blueprint) { return Validate::ShouldHasIntAttr(blueprint, "x"); };
    // Turns the 2 of the level into 0, which the Positive added after it then refuses. Each
    // validator gets the result of the one before.
    const auto minusTwo = [](Blueprint, int value) { return Validate::Success(value - 2); };
    constexpr auto NoBase = "Base Balance Entry: Can't find 'Probe' base balance entry for level entry with id 'level'";
    constexpr auto NoEntry =
        "Probe.ctor: OrvaneException: Base blueprint selection strategy available only for progression entry.";

    // By default the level is asked first and the base second, so x gives 2 and a missing y is
    // reported for the base. A custom function's parameters decide what it needs: one taking the
    // base as an Option runs without a base and gives 3, while one taking it as a plain blueprint
    // turns a missing base into an error.
    const std::pair<std::string, std::string_view> cases[] = {
        {entry(base, x), "2"},
        {entry(base, FromBase(x)), "1"},
        {entry(None, FromBase(x)), NoBase},
        {entry(base, Attributes::Int("y")), "attr/y: Blueprint(id=base) should has attribute 'y'."},
        {entry(base, FromLevel(Attributes::Int("y"))), "attr/y: Blueprint(id=level) should has attribute 'y'."},
        {single(FromLevel(x)), NoEntry},
        {single(Attributes::Int("x").AddValidator(minusTwo).Positive()), "x: Value should be greater then zero"},
        {single(Attributes::Custom(readX)), "2"},
        {single(Attributes::CustomFromLevel(readX)), NoEntry},
        {single(Attributes::Custom([](const CatalogPtr& catalog, Blueprint) { return catalog->Version().Value(); })),
         "0"},
        {entry(base, Attributes::Custom(readX)),
         "Probe: Can't parse 'Probe' blueprint because it run in progression parsing context."},
        {entry(base, Attributes::CustomFromBase(readX)), "1"},
        {entry(None, Attributes::CustomFromBase(readX)), NoBase},
        {entry(None, Attributes::CustomFromLevel(readX)), "2"},
        {entry(None, Attributes::Custom([](int number, Option<ItemBlueprintPtr>, Blueprint) { return number; })), "3"},
        {entry(None, Attributes::Custom([](int number, Blueprint, Blueprint) { return number; })), NoBase},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
    // The strategy can be chosen once for a description. The second choice throws at once, without
    // any parse.
    EXPECT_EQ(FailureOf([&] { return FromLevel(FromBase(x)); }),
              "Blueprint selection strategy already changed from 'Default' to 'Base'");
}

TEST(Parsers, AnInnerParseLeavesTheOuterOneAsItWas) {
    const auto catalog = CatalogOf({MakeBlueprint("outer", {{"x", 7}})});

    const auto result = Parsers::Parse<Probe>(catalog, catalog->ItemBlueprints()[0], [&](auto) {
        // The inner parse fails, as its blueprint lacks damage and homing. The outer context has
        // to come back even after such a failure, or the next check would see another catalog and
        // x could not be read.
        EXPECT_TRUE(Parsers::Parse<Gun>(Catalog::Empty(), MakeBlueprint("inner")).IsFail());
        EXPECT_EQ(BlueprintParseContext::Current().Catalog, catalog);
        return Probe{Attributes::Int("x")};
    });

    EXPECT_EQ(Show(result), "7");
    // No parse is running here, so Gun's initialisers have no blueprint to read.
    EXPECT_THROW(Gun(), InvalidOperationException);
}

}  // namespace
}  // namespace Korvath::Backend
