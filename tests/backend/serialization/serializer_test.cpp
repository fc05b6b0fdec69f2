/*
 * Pins the wire format from both sides: models go to bytes and back, prepared messages are read
 * into models, and damaged or incomplete input has to fail with an exact message. Sent makes bytes
 * from protobuf text, while Hex, Field and Utf8 compose encodings that the text form can't
 * express, such as unpacked numbers, a oneof set twice or invalid UTF-8. The refusal tests run
 * tables of input and expected message through FailureOf. The sample ids, times and EveryKind are
 * shared constants, and the log test is the one that changes process-wide state, which it has to
 * put back.
 */
#include "backend/serialization/serializer.h"

#include <random>
#include <set>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include "backend/common/support/failures.h"
#include "backend/common/support/recording_log.h"
#include "backend/model/support/catalogs.h"
#include "backend/serialization/conversions.h"
#include "proto/domain/catalog.pb.h"
#include "proto/domain/event.pb.h"
#include "proto/domain/player.pb.h"

namespace Korvath::Backend::Serializer {
namespace {

namespace Dto = Proto::Domain;
using Testing::FailureOf;

/// What a server would send, from its text form.
template <typename TMessage>
Bytes Sent(const std::string& text) {
    TMessage message;
    // EXPECT_TRUE records a failed parse and carries on, so the bytes may then come from a
    // half-filled message. The text is printed to show which input was at fault.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
    return ToBytes(message.SerializeAsString());
}

/// Bytes written out by hand, in hexadecimal with spaces between them.
Bytes Hex(std::string hex) {
    std::erase(hex, ' ');
    // A malformed string leaves the optional empty, and value() then throws, so a typing slip
    // can't pass as empty input.
    return TryFromHex(hex).value();
}

/// A length-delimited field of fewer than 128 bytes: its key, its length, its content.
std::string Field(std::string key, std::string content) {
    // Spaces go first because the length is counted from the digits, two to a byte: "0a 01 6e" is
    // six digits, so the length is 03. From 128 on, the single length byte would have its
    // continuation bit set and the first content byte would be taken for more of the length. The
    // key may be two bytes long, as 9201 is.
    std::erase(key, ' ');
    std::erase(content, ' ');
    return fmt::format("{}{:02x}{}", key, content.size() / 2, content);
}

// Copies the bytes as they are, without checking them, so broken sequences can be put into a
// message too.
std::string Utf8(std::string_view text) {
    return ToHex(AsBytes(text));
}

// The fraction of 1 makes a loss of precision on the wire show up as an inequality.
const DateTime Noon = DateTime::FromCalendar({.Year = 2025, .Hour = 12, .Fraction = 1});
const DateTimeOffset NoonInTheEast{Noon, 180};
const Currency Gold("gold");
const ItemBlueprintId Scout("scout");
const StackableItemId Shard("shard");
const PushTokenId Token{PushTokenType::Firebase, "t"};

// Values are picked where an encoding could slip: zero, false and empty text must not read as
// absent, 1 << 40 doesn't fit 32 bits, one span is negative and another is the smallest 64-bit
// number. The texts repeat "b" and contain "text", which is also a key.
ReadonlyBundle EveryKind() {
    return {
        {"int", 0},
        {"long", std::int64_t{1} << 40},
        {"double", 0.5},
        {"bool", false},
        {"text", ""},
        {"span", TimeSpan{-15'000'001}},
        {"date", NoonInTheEast},
        {"bytes", Bytes{0, 255}},
        {"longs", std::vector<std::int64_t>{1, -2}},
        {"doubles", std::vector<double>{}},
        {"bools", std::vector{true, false}},
        {"texts", std::vector<std::string>{"b", "text", "b"}},
        {"spans", std::vector{TimeSpan{1}, TimeSpan{std::numeric_limits<std::int64_t>::min()}}},
    };
}

TEST(Serializer, BundlesKeepEveryKindOfValue) {
    const auto read = BundleFromBytes(BundleToBytes(EveryKind()));
    EXPECT_EQ(read.Values(), EveryKind().Values());
    // The offset of 180 minutes is not kept: the date comes back with 0. The comparison above
    // holds all the same, so equality of values doesn't look at the offset.
    EXPECT_EQ(read["date"].AsDateTime().OffsetMinutes, 0);

    // Two values change on the way: a vector of int returns as 64-bit numbers, and the byte FF,
    // which is not valid UTF-8, returns as U+FFFD.
    const auto changed = BundleFromBytes(BundleToBytes({{"ints", std::vector{7}}, {"broken", "a\xFF"}}));
    EXPECT_EQ(changed, (ReadonlyBundle{{"ints", std::vector<std::int64_t>{7}}, {"broken", "a\uFFFD"}}));
}

TEST(Serializer, APoolNumbersTextsInTheOrderThatAWriterMeetsThem) {
    TextPool pool;
    // The second "a" gets its old number 0 and uses up no new one, so "A" is 2. Texts are told
    // apart by case, and the empty text has a number like the others.
    EXPECT_EQ((std::vector{pool.Intern("a"), pool.Intern("b"), pool.Intern("a"), pool.Intern("A"), pool.Intern("")}),
              (std::vector{0, 1, 0, 2, 3}));

    TextPool texts;
    const auto dto = ToDto(ReadonlyBundle{{"x", "x"}, {"p", std::vector<std::string>{"b", "a"}}}, &texts);
    // Within an entry the value is numbered before its path. The first entry gives "x" the number
    // 0 and its path reuses it; the second numbers "b" and "a" as 1 and 2, and then its path "p"
    // as 3. Swapping the two steps would change the bytes.
    EXPECT_EQ(texts.Values(), (std::vector<std::string>{"x", "b", "a", "p"}));
    EXPECT_EQ(dto.entries(0).value().string_idx(), 0);
    EXPECT_EQ(dto.entries(0).path_string_idx(), 0);
    EXPECT_EQ(std::vector(dto.entries(1).value().string_idx_array().value().begin(),
                          dto.entries(1).value().string_idx_array().value().end()),
              (std::vector{1, 2}));
    EXPECT_EQ(dto.entries(1).path_string_idx(), 3);

    // Indexes are positions, so the reader has to get the texts in the order in which the writer
    // numbered them.
    const google::protobuf::RepeatedPtrField<std::string> directory(texts.Values().begin(), texts.Values().end());
    const TextDirectory reader(directory);
    EXPECT_EQ(ToModel(dto, &reader), (ReadonlyBundle{{"x", "x"}, {"p", std::vector<std::string>{"b", "a"}}}));
}

TEST(Serializer, WritesTheBytesThatTheServerExpects) {
    // Inside the entry, 12 02 10 00 is the value and 22 01 61 the path "a". The zero is written
    // out as 10 00, since without it the value would look unset.
    EXPECT_EQ(ToHex(BundleToBytes({{"a", 0}})), "0a0712021000220161");
    // The token holds just 12 01 74, the id "t": its type is the enum's zero, which proto3 leaves
    // out. The locale "EN" has become "en", 65 6e, before it is written.
    EXPECT_EQ(ToHex(ProfileAttributesToBytes({Token, Locale("EN")})), "0a031201741202656e");
    EXPECT_EQ(ToHex(ProfileAttributesToBytes({})), "");
    EXPECT_EQ(ProfileAttributesFromBytes(*TryFromHex("0a031201741202656e")), (ProfileAttributes{Token, Locale("en")}));
    // The batch holds one event of 0x10 bytes: five for the path "p", nine for the locale change,
    // whose key a2 01 takes two bytes, and two for the stage, 18 0b, which is 11.
    EXPECT_EQ(ToHex(EventsToBytes({{{OperationStage::Migration, EventPath("p"), LocaleChanged{Locale("en")}}}})),
              "0a100a030a01701207a201040a02656e180b");
    // Sub-messages without content are still written with the length 00, because a reader tells a
    // missing entity from an empty one. The last field holds -1, and a negative varint takes ten
    // bytes, which with its key makes the length 0b.
    EXPECT_EQ(ToHex(PlayerToBytes({.Profile = {.RegisteredAt = {{DateTime::UnixEpochTicks}}}})),
              "0a0612001a00220012020a001a0022002a003a00420b08ffffffffffffffffff01");
}

TEST(Serializer, ReadsTheBytesThatTheServerWrites) {
    // The pool numbers its texts from 0: Gold, Scout, Scout Mk1, Robot, Cannon, New. The fields
    // below refer to these numbers.
    const auto pool = Field("4a", Utf8("Gold")) + Field("4a", Utf8("Scout")) + Field("4a", Utf8("Scout Mk1")) +
                      Field("4a", Utf8("Robot")) + Field("4a", Utf8("Cannon")) + Field("4a", Utf8("New"));
    // Both items carry the tags 3 and 5, first packed as 1a 02 03 05, then as two single fields 18
    // 03 18 05. A protobuf reader has to accept both forms.
    const auto packedTags = Field("22", "08 01 10 02 1a 02 03 05");
    const auto unpackedTags = Field("22", "08 04 10 02 18 03 18 05");
    // The bytes f4 03 are 0x74 + 3 * 128 = 500. The currency's own index is absent and so reads as
    // 0, which is Gold.
    const auto startingGold = Field("32", "10 f4 03");
    // The currency member is sent twice, with index 5 and then with 7 as its minimum. Two
    // occurrences of the same oneof member merge, giving the currency "new" with 7.
    const auto mergedThing = Field("12", Field("0a", "12 02 08 05 12 02 10 07"));
    // Here two different members of the oneof follow each other, an empty currency and an empty
    // item. The later one replaces the earlier, so an item with index 0 is read.
    const auto lastThingWins = Field("12", Field("0a", "12 00 1a 00"));
    const auto chest =
        Field("2a", Field("0a", Field("0a", Utf8("Chest"))) + "12 02 01 02" + Field("22", mergedThing + lastThingWins));
    // The first wording maps "en" to "b". In the second, the map entry has a key but no value, and
    // it must read as an empty text instead of being dropped.
    const auto wordings =
        Field("1a", "0a 01 61 12 07 0a 02 65 6e 12 01 62") + Field("22", "0a 01 61 12 04 0a 02 65 6e");
    const auto notice = Field("5a", "0a 01 6e" + wordings);

    // The pool comes after the fields that point into it, so indexes can be resolved only once the
    // whole message has been parsed.
    const auto catalog = CatalogFromBytes(Hex(packedTags + unpackedTags + startingGold + chest + pool + notice));

    const std::vector<Tag> tags{"robot", "new"};
    // Items 1 and 4 share name index 2, but each is found by its own id.
    EXPECT_EQ(catalog.FindItemBlueprint(ItemBlueprintId("Scout")).Value()->Name, "Scout Mk1");
    EXPECT_EQ(catalog.FindItemBlueprint(ItemBlueprintId("Scout")).Value()->Tags, tags);
    EXPECT_EQ(catalog.FindItemBlueprint(ItemBlueprintId("Cannon")).Value()->Tags, tags);
    EXPECT_EQ(catalog.Currencies(), std::vector<CurrencyDescription>({{Gold, 500}}));
    // Ids and tags come out in lower case. The absent maximum is raised to the minimum, hence 7
    // and 7, and the other numbers absent from the bytes read as 0 or 1.
    const LootBox expected{LootBoxId("chest"),
                           {"scout", "scout mk1"},
                           None,
                           {{LootBoxGroupId("gold"),
                             1,
                             {{LootBoxThingCurrency{Currency("new"), 7, 7, 1}, 0, 1},
                              {LootBoxThingItem{ItemBlueprintId("gold"), 0, 0, 1}, 0, 1}}}}};
    EXPECT_TRUE(*catalog.FindLootBox(LootBoxId("chest")).Value() == expected);
    const PushNotificationDescription description{PushNotificationDescriptionId("n"), None,
                                                  PushNotificationDescription::Text("a", {{Locale("en"), "b"}}),
                                                  PushNotificationDescription::Text("a", {{Locale("en"), ""}})};
    EXPECT_EQ(catalog.PushNotificationMessages(), (PushNotificationMap{{description.Id, description}}));

    const auto inventory = Field("0a", Field("0a", Utf8("inv")));
    // The instance id is present but empty, which reads as zero. No grant time is sent, so the
    // event gets the time passed to EventsFromBytes, here Noon.
    const auto grantedBox = Field("4a", "0a 00" + Field("12", Field("0a", Utf8("C"))));
    const auto serviceOne = Field("9201", Field("0a", "08 01 12 01 74"));
    const auto locale = Field("a201", Field("0a", Utf8("EN-gb")));
    const auto events = EventsFromBytes(Hex(Field("0a", inventory + Field("12", grantedBox)) +
                                            Field("0a", inventory + Field("12", serviceOne) + "18 01") +
                                            Field("0a", inventory + Field("12", locale) + "18 0b")),
                                        Noon);

    // The first envelope has no stage and keeps the enum's zero value; the others carry 01 and 0b.
    const std::vector<EventEnvelope> read{
        {{}, EventPath("inv"), LootBoxGranted{LootBoxInstanceId::Zero, LootBoxId("c"), Noon}},
        {OperationStage::HandleCommand, EventPath("inv"), PushTokenAdded{{static_cast<PushTokenType>(1), "t"}}},
        {OperationStage::Migration, EventPath("inv"), LocaleChanged{Locale("en-gb")}},
    };
    EXPECT_TRUE(events == read);
}

TEST(Serializer, OlderPathFormsWin) {
    const auto bundle = BundleFromBytes(Sent<Dto::Bundle>(R"(
        entries { path_obsolete {} path_str_obsolete: "x" path_string: "x" value { long: 1 } }
        entries { path_str_obsolete: "/Old/" path_string: "x" value { long: 2 } })"));
    // Where several path forms are present, path_obsolete comes before path_str_obsolete, and that
    // before path_string. Presence decides, not content: the empty path_obsolete of the first
    // entry beats both "x" texts and gives an empty key. In the second entry "/Old/" loses its
    // slashes and its capital.
    EXPECT_EQ(bundle.ToString(), "=1,old=2");

    const auto events = EventsFromBytes(Sent<Dto::EventsBatch>(R"(events { path { value: " /profile/attr/ " }
        event { bundle_value_changed { path_obsolete { value: "A" } path: "b" new { long: 1 } } } })"),
                                        Noon);
    // Blanks and slashes around the envelope's path are cut off, and the event's own path follows
    // the same precedence, so "A" beats "b" and reads as "a". A missing old value is allowed and
    // becomes None.
    EXPECT_TRUE((events.at(0) == EventEnvelope{{}, EventPath("profile/attr"), BundleValueChanged{"a", None, 1}}));
}

TEST(Serializer, BadBundlesAreRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {"value { long: 1 }", "Unsupported bundle path type: None"},
        {"path_string_idx: 0", "Bundle path type is StringIdx but strings pool is null"},
        {"path_string: 'a'", "The message lacks its required field 'value'."},
        {"path_string: 'a' value {}", "Unsupported bundle value (dto={ })"},
        {"path_string: 'a' value { string_idx: 0 }", "Bundle value type is StringIdx but strings pool is null"},
        {"path_string: 'a' value { string_idx_array {} }",
         "Bundle value type is StringIdxArray but strings pool is null"},
        {"path_string: 'a' value { duration { seconds: 9223372036854775807 } }", "The time is out of range."},
        {"path_string: 'a' value { long: 1 } } entries { path_string: 'A/' value { long: 1 }",
         "An item with the same key has already been added."},
    };
    for (const auto& [entry, message] : cases) {
        // The entry is put between braces, so a case can close the first entry and open a second,
        // as the last one does. Its paths 'a' and 'A/' become the same key and collide.
        EXPECT_EQ(FailureOf([&] { return BundleFromBytes(Sent<Dto::Bundle>("entries {" + entry + "}")); }), message);
    }
    EXPECT_THROW(
        std::ignore = BundleFromBytes(Sent<Dto::Bundle>("entries { path_string: '' value { date_time: -1 } }")),
        ArgumentOutOfRangeException);
    // The field announces 127 bytes and none follow, so parsing itself fails, before values are
    // looked at.
    EXPECT_THROW(std::ignore = BundleFromBytes(Bytes{0x0A, 0x7F}), FormatException);
}

TEST(Serializer, EachBadUtf8SequenceOfATextReadsAsOneReplacement) {
    // A sequence that starts well and breaks off counts as one error: E2 82 gives one mark, and
    // the "!" after it survives. Bytes that can't continue what came before count one by one: C0
    // can't start a character, ED can't be followed by A0 (a surrogate), nor F4 by 90 (beyond
    // U+10FFFF), so these give two, three and four marks.
    const std::pair<std::string, std::string> texts[] = {
        {"Ad\xFF", "Ad\uFFFD"},
        {"\xE2\x82", "\uFFFD"},
        {"\xE2\x82!", "\uFFFD!"},
        {"\xF0\x9F\x98!\xF0\x9F\x98\x80", "\uFFFD!\U0001F600"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& [sent, read] : texts) {
        const auto entry = Field("0a", Field("12", Field("0a", Utf8(sent))) + Field("22", Utf8("P\x80")));
        EXPECT_EQ(BundleFromBytes(Hex(entry)), (ReadonlyBundle{{"p\uFFFD", read}})) << Utf8(sent);
    }
    // Here the structure is broken, not a text: the value ends in ff, whose continuation bit
    // promises another length byte. That can't be mended, so the message is refused.
    EXPECT_THROW(std::ignore = BundleFromBytes(Hex("0a04120222ff")), FormatException);
}

TEST(Serializer, TheRuntimesOwnLinesGoToTheRoutedLogAtTheirLevel) {
    const auto log = std::make_shared<Testing::RecordingLog>();
    // The route holds for the whole process, so it has to be undone below, or later tests would go
    // on writing to this log.
    RouteRuntimeLog(log);
    // The capture starts before the bad text is read, so a line that still reached stderr would be
    // seen.
    testing::internal::CaptureStderr();
    const auto entry = Field("0a", Field("12", Field("0a", Utf8("Ad\xFF"))) + Field("22", Utf8("P")));
    EXPECT_EQ(BundleFromBytes(Hex(entry)), (ReadonlyBundle{{"p", "Ad\uFFFD"}}));
    // The lines are taken before the next parse, which adds one of another level. Otherwise the
    // check that all of them start with "Error: " would fail.
    const auto mending = log->Lines();
    (void)Sent<Dto::Bundle>(R"(entries { path_str_obsolete: "x" value { long: 1 } })");
    // Reading the capture also ends it. This comes before the route is undone, so it covers the
    // whole time in which the log was set.
    const auto printed = testing::internal::GetCapturedStderr();
    RouteRuntimeLog(nullptr);

    EXPECT_EQ(printed, "");
    EXPECT_THAT(mending, testing::Contains(testing::AllOf(testing::StartsWith("Error: String field"),
                                                          testing::HasSubstr("invalid UTF-8"))));
    EXPECT_THAT(mending, testing::Each(testing::StartsWith("Error: ")));
    // The text form above uses a deprecated field, for which protobuf logs a warning, so the last
    // line shows a second level.
    EXPECT_THAT(log->Lines().back(), testing::StartsWith("Warn: "));
}

TEST(Serializer, MessagesReadOnOneLineForLogs) {
    // The message is taken by value and the fields are merged into it, so a caller may pass one
    // that already holds parsed content, with an empty text for the fields.
    const auto text = [](auto message, const std::string& fields) {
        EXPECT_TRUE(google::protobuf::TextFormat::MergeFromString(fields, &message)) << fields;
        return TextForm(message);
    };
    EXPECT_EQ(text(Dto::LocaleChanged(), "newValue: 'en'"), R"({ "newValue": "en" })");
    EXPECT_EQ(text(Dto::Event(), "local_changed {}"), R"({ "localChanged": { } })");
    EXPECT_EQ(text(Dto::Event(), ""), "{ }");
    // Protobuf's JSON form writes 64-bit numbers as strings, and the zero appears because the
    // member was set explicitly.
    EXPECT_EQ(text(Dto::BundleValue(), "long: 0"), R"({ "long": "0" })");
    EXPECT_EQ(text(Dto::BundleValue(), "double: 0.1"), R"({ "double": 0.1 })");
    // The digits are the shortest that read back as the same double, so 0.1 stays short while this
    // value needs sixteen.
    EXPECT_EQ(text(Dto::BundleValue(), "double: 0.7999999999999999"), R"({ "double": 0.7999999999999999 })");
    EXPECT_EQ(text(Dto::BundleValue(), "double: -inf"), R"({ "double": "-Infinity" })");
    EXPECT_EQ(text(Dto::BundleValue(), R"(byte_array: "\000\377")"), R"({ "byteArray": "AP8=" })");
    // Fractions of a second are written in groups of three digits: half a second as .500, and the
    // 120000 ns of the next case as .000120.
    EXPECT_EQ(text(Dto::BundleValue(), "duration { seconds: -1 nanos: -500000000 }"), R"({ "duration": "-1.500s" })");
    EXPECT_EQ(text(Dto::NewLogin(), "timestamp { seconds: 1735732800 nanos: 120000 }"),
              R"({ "timestamp": "2025-01-01T12:00:00.000120Z" })");
    // Fields follow their numbers in the schema, not the order of the text, so the value precedes
    // the path. Quotes and line breaks are escaped, which keeps the result on one line.
    EXPECT_EQ(text(Dto::Bundle(), R"(entries { path_string: "a\"b\n" value { bool: true } }
                                     entries { path_string_idx: 0 value { long_array { value: [1, -2] } } })"),
              R"({ "entries": [ { "value": { "bool": true }, "pathString": "a\"b\n" }, )"
              R"({ "value": { "longArray": { "value": [ "1", "-2" ] } }, "pathStringIdx": 0 } ] })");
    Dto::EventEnvelope withUnknownField;
    // The bytes begin with field 99 holding 5, which the schema doesn't know, and end with the
    // stage 11. The unknown field is left out of the text, and a stage without a name in the
    // schema is printed as its number.
    ASSERT_TRUE(withUnknownField.ParseFromString(std::string(AsText(Hex("9806050a050a03696e76180b")))));
    EXPECT_EQ(text(withUnknownField, ""), R"({ "path": { "value": "inv" }, "stage": 11 })");
    EXPECT_EQ(text(Dto::EventEnvelope(), "stage: HandleCommand"), R"({ "stage": "HandleCommand" })");
    EXPECT_EQ(text(Dto::PushNotificationMessage::Text(), "localized_value { key: 'en' value: 'Hi' }"),
              R"({ "localizedValue": { "en": "Hi" } })");
}

TEST(Serializer, EveryEventSurvivesTheWire) {
    // Several samples sit on limits: item 0, catalog version 0, the first tick and the last.
    // TaskUpdated appears twice, so that each of its two optional parts is once set and once None.
    const IEvent kinds[] = {
        BundleValueChanged{"a", BundleValue(1), 2},
        BundleValueRemoved{"a", "x"},
        ItemGranted{ItemId(3), ItemBlueprintId("Scout"), Noon},
        MoneyReceived{CurrencySource::Farm, Gold, -5},
        MoneySpent{CurrencySource::GetOrRegister(157), Gold, 6},
        ExperimentGroupResolved{ExperimentId("Sale"), ExperimentGroup::Z},
        TaskAdded{"repair", EveryKind(), {Noon}, NoonInTheEast, true},
        TaskRemoved{"repair", true},
        LootBoxGranted{LootBoxInstanceId::ValueOf(4), LootBoxId("chest"), Noon},
        LootBoxOpened{LootBoxInstanceId::Zero, LootBoxId("chest")},
        NameChanged{"Ada", "Bo"},
        ExperimentEnded{ExperimentId("Sale")},
        StackableItemsReceived{Shard, 7},
        StackableItemsSpent{Shard, 8},
        ItemRemoved{ItemId(0)},
        LastUsedCatalogUpdated{CatalogVersion(0), CatalogVersion(2)},
        TaskUpdated{"repair", true, None, ReadonlyBundle()},
        TaskUpdated{"repair", false, NoonInTheEast, None},
        PushTokenAdded{Token},
        PushTokenRemoved{Token},
        LocaleChanged{Locale("de")},
        NewLogin{DateTime{1}},
        MigrationProcessed{9, DateTime{DateTime::MaxTicks}},
    };
    std::vector<EventEnvelope> events;
    std::set<std::size_t> covered;
    for (const auto& event : kinds) {
        // The stage is the event's position, 0 for the first and 1 for the next, so a stage that
        // is lost or moved to another event is noticed. Some of these numbers needn't have a name
        // in the enum.
        events.push_back({static_cast<OperationStage>(events.size()), EventPath("inv/1"), event});
        covered.insert(event.index());
    }
    // Compares the kinds seen with the number of alternatives in the variant. A new event type
    // without a sample above fails here, before the round trip could pass without it.
    ASSERT_EQ(covered.size(), std::variant_size_v<IEvent>);

    const auto read = EventsFromBytes(EventsToBytes(events), Noon);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_TRUE(read.at(i) == events[i]) << events[i].ToString();
    }
}

TEST(Serializer, OneIncompleteEventFailsItsBatch) {
    const auto atInventory = [](const std::string& event) { return "path { value: 'inv' } event {" + event + "}"; };
    // A missing sub-message differs from an empty one: item_removed {} is refused, while item_id
    // {} reads as item 0, so the case without a path fails on its path alone. Nanoseconds must
    // stay below a full second, hence the failure at 1000000000.
    const std::pair<std::string, std::string> cases[] = {
        {atInventory(""), "Unsupported event type code None"},
        {atInventory("item_removed {}"), "The message lacks its required field 'item_id'."},
        {atInventory("item_removed { item_id { value: -1 } }"), "Item ID can't be less then zero."},
        {atInventory("last_used_catalog_updated { new {} }"), "The message lacks its required field 'old'."},
        {atInventory("task_updated {}"), "Argument can't be null or empty string."},
        {atInventory("new_login { timestamp { nanos: 1000000000 } }"), "The time is out of range."},
        {atInventory("new_login { timestamp { seconds: 9223372036854775807 } }"), "The time is out of range."},
        {atInventory("bundle_value_changed { path: 'a' }"), "The message lacks its required field 'new'."},
        {atInventory("bundle_value_removed { path: 'a' }"), "The message lacks its required field 'old'."},
        {atInventory("money_spent { amount: 1 }"), "The message lacks its required field 'currency'."},
        {atInventory("task_added { id { value: 't' } }"), "The message lacks its required field 'execute_at'."},
        {atInventory("loot_box_opened { instance_id { value: -1 } loot_box_id { value: 'c' } }"),
         "Loot box ID can't be less then zero."},
        {atInventory("local_changed {}"), "Argument can't be null or empty string."},
        {atInventory("task_added { id { value: 't' } execute_at {} parameters { entries { path_string: 'a' "
                     "value { string_idx_array {} } } } }"),
         "Bundle value type is StringIdxArray but strings pool is null"},
        {"event { item_removed { item_id {} } }", "The message lacks its required field 'path'."},
        {"path { value: 'inv' }", "The message lacks its required field 'event'."},
        {"path { value: ' ' } event { item_removed { item_id {} } }", "Argument can't be null or empty string."},
    };
    for (const auto& [envelope, message] : cases) {
        // A good event goes first, and its empty name_changed is accepted. The failure therefore
        // comes from the second event and takes the whole batch with it.
        const auto bytes = Sent<Dto::EventsBatch>(
            "events { path { value: 'inv' } event { name_changed {} } } events {" + envelope + "}");
        EXPECT_EQ(FailureOf([&] { return EventsFromBytes(bytes, Noon); }), message) << envelope;
    }
}

TEST(Serializer, AWholePlayerSurvivesTheWire) {
    // Negative amounts are included on purpose in the stack and the wallet, as reading must keep
    // them and not clamp them to zero.
    const PlayerSnapshot player{
        {{{ExperimentId("Sale"), ExperimentGroup::H}}},
        {"Ada", Locale("de"), Noon, NoonInTheEast, CatalogVersion(3), EveryKind()},
        {ItemId(9),
         {{ItemId(4), Scout, Noon, EveryKind()}, {ItemId(2), Scout}},
         {{Shard, 5}, StackableItemAmount::Held(StackableItemId("chip"), -2)}},
        {{{{CurrencySource::Farm, Gold}, 0}, {{CurrencySource::GetOrRegister(250), Gold}, -3}}},
        {{{"repair", {{"robot", 4}}, {Noon}, NoonInTheEast, true}}},
        {{{Token}}},
        {MigrationId(0), {{3, Noon}}},
        PlayerProtectedPersonalDataInfo{NoonInTheEast, "salt", {"one", "two"}},
    };
    EXPECT_TRUE(PlayerFromBytes(PlayerToBytes(player)) == player);
    EXPECT_TRUE(PlayerFromBytes(PlayerToBytes({})) == PlayerSnapshot());
    // What the server weighs before it lets a player grow.
    EXPECT_EQ(PlayerSize(player), PlayerToBytes(player).size());
}

TEST(Serializer, APlayerNeedsItsFourMainEntities) {
    const std::string least = R"(profile { registered_at { nanos: 150 } last_used_catalog {} }
                                 inventory { last_registered_item_id {} } wallet {})";
    // One tick is 100 ns, so 150 ns reads as one tick after the epoch, and the rest is cut off,
    // not rounded up.
    EXPECT_TRUE((PlayerFromBytes(Sent<Dto::Player>(least + " schedule {}")) ==
                 PlayerSnapshot{.Profile = {.RegisteredAt = {{DateTime::UnixEpochTicks + 1}}}}));
    EXPECT_THROW(std::ignore = PlayerFromBytes(Sent<Dto::Player>(least)), FormatException);
    // No bytes at all are a valid empty protobuf message, but the player's main entities are then
    // missing, so it is refused.
    EXPECT_THROW(std::ignore = PlayerFromBytes({}), FormatException);

    const std::string now = "{ seconds: 1 }";
    // The cases are merged into a complete player, so each names just its own defect. The time
    // -62135596801 lies one second before the start of year 1, and the 150 ns merged in from the
    // base don't lift it over. Keys differing only in case collide, as 'gold' and 'Gold' do.
    const std::pair<std::string, std::string> cases[] = {
        {"inventory { items { blueprint_id {} created_at {} } }", "The message lacks its required field 'id'."},
        {"inventory { items { id {} created_at {} } }", "The message lacks its required field 'blueprint_id'."},
        {"inventory { items { id {} blueprint_id {} } }", "The message lacks its required field 'created_at'."},
        {"inventory { stackable_items {} }", "The message lacks its required field 'id'."},
        {"wallet { entries {} }", "The message lacks its required field 'currency'."},
        {"wallet { entries { currency { value: 'gold' } } entries { currency { value: 'Gold' } } }",
         "An item with the same key has already been added."},
        {"experiments { Entries {} }", "The message lacks its required field 'id'."},
        {"experiments { Entries { id { value: 'e' } } Entries { id { value: 'e' } group: A } }",
         "An item with the same key has already been added."},
        {"schedule { tasks { created_at " + now + " execute_at " + now + " } }",
         "The message lacks its required field 'id'."},
        {"schedule { tasks { id { value: 't' } execute_at " + now + " } }",
         "The message lacks its required field 'created_at'."},
        {"push_token_storage { tokens {} }", "The message lacks its required field 'id'."},
        {"migrations { entries {} }", "The message lacks its required field 'processed_at'."},
        {"protectedPersonalDataInfo {}", "The message lacks its required field 'protected_at'."},
        {"profile { locale: ' ' }", "Argument can't be null or empty string."},
        {"profile { registered_at { seconds: -62135596801 } }", "There is no such date and time."},
        {"profile { attributes { entries { path_string_idx: 0 value { long: 1 } } } }",
         "Bundle path type is StringIdx but strings pool is null"},
    };
    for (const auto& [text, message] : cases) {
        // On the wire a later sub-message merges into the complete one.
        auto bytes = Sent<Dto::Player>(least + " schedule {}");
        // Appending keeps the valid entities in front. Sent alone, the cases would fail on a
        // missing main entity before reaching the defect they are about.
        std::ranges::copy(Sent<Dto::Player>(text), std::back_inserter(bytes));
        EXPECT_EQ(FailureOf([&] { return PlayerFromBytes(bytes); }), message) << text;
    }
}

TEST(Serializer, AWholeCatalogSurvivesTheWire) {
    using Wording = PushNotificationDescription::Text;
    const auto base = std::make_shared<ItemBlueprint>(
        ItemBlueprintId("Gun"), "A gun", std::vector<Tag>{"weapon", "new"}, EveryKind(), Prices{{{5, Gold}}});
    const auto level = Testing::MakeBlueprint("gun_1");
    const LootBox chest{LootBoxId("chest"),
                        {"rare"},
                        Price{9, Gold},
                        {{LootBoxGroupId("main"),
                          6,
                          {{LootBoxThingNothing{}, 0, 2},
                           {LootBoxThingCurrency{Gold, 1, 2, 3, {{"a", "b"}}}, 4, 5},
                           {LootBoxThingItem{Scout, 2, 3, 4}},
                           {LootBoxThingStackableItem{Shard, 3, 4, 5, {{"a", 1}}}},
                           {LootBoxThingCustom{"Experience", 10, 3, 0}}}}}};
    const PushNotificationDescription ready{PushNotificationDescriptionId("ready"), "bell", None,
                                            Wording("Go", {{Locale("de"), "Los"}, {Locale("fr"), ""}})};
    const CatalogSections sections{
        EveryKind(),
        {"text", "int"},
        {{ExperimentId("Sale"), {{ExperimentGroup::Z, 2}}, true, NoonInTheEast, None}},
        Testing::ById({base, level}),
        {std::make_shared<LootBox>(chest)},
        {std::make_shared<StackableItem>(Shard, "Shard")},
        {{Gold, 500}},
        {{ready.Id, ready}},
        CatalogProgressions({{"guns", base, {level}}}),
    };

    // CatalogData gets a copy of the sections, so the original is still whole for the comparisons
    // below.
    const auto read = CatalogFromBytes(CatalogToBytes(CatalogData(sections)));

    EXPECT_EQ(read.Settings(), sections.Settings);
    EXPECT_EQ(read.SettingsHiddenFromClient(), sections.SettingsHiddenFromClient);
    EXPECT_EQ(read.Experiments(), sections.Experiments);
    EXPECT_EQ(read.Currencies(), sections.Currencies);
    EXPECT_EQ(read.PushNotificationMessages(), sections.PushNotificationMessages);
    // Reading creates new loot boxes, so the objects are compared, not the pointers.
    EXPECT_TRUE(*read.LootBoxes().at(0) == chest);
    EXPECT_EQ(read.FindStackableItem(Shard)->Name, "Shard");
    const auto guns = *read.Progressions().FindProgression("guns");
    // This one compares pointers: the progression must refer to the very blueprint in the
    // catalog's list, not to an equal copy. Position 1 is gun_1, as the base was added first.
    EXPECT_EQ(guns.Levels.at(0), read.ItemBlueprints().at(1));
    // The tuple holds references to the blueprint's members, which stay valid after the call
    // because the blueprint is passed by reference.
    const auto content = [](auto& good) {
        return std::tie(good.Id, good.Name, good.Tags, good.Attributes, good.Prices);
    };
    EXPECT_TRUE(content(**guns.Base) == content(*base));
}

TEST(Serializer, ReadingACatalogFillsItsGaps) {
    // An item without an id takes text 0, "gun_base", and the group's id 2 is "Gold". The first
    // entry has a negative cost and a maximum below its minimum; the second has no maximum.
    const std::string text = R"(strings_directory: ["gun_base", "gun_1", "Gold"] items {} items { id: 1 }
        loot_boxes { id { value: "Chest" } groups { id: 2
            entries { cost: -5 thing { currency { currency: 2 min_amount: 10 max_amount: 3 } } }
            entries { thing { item { itemId: 2 min_quantity: 2 } } } } })";

    const auto read = CatalogFromBytes(Sent<Dto::CatalogData>(text));

    // The cost of -5 becomes 0, and the maximum of 3 is raised to the minimum of 10. The item's
    // missing maximum likewise becomes 2.
    const LootBoxGroup group{
        LootBoxGroupId("gold"),
        1,
        {{LootBoxThingCurrency{Gold, 10, 10, 1}, 0, 1}, {LootBoxThingItem{ItemBlueprintId("gold"), 2, 2, 1}, 0, 1}}};
    EXPECT_TRUE(read.FindLootBox(LootBoxId("chest"))->Groups.at(0) == group);
    // Without a progressions section the reader derives them from the ids, so gun_base and gun_1
    // form "gun". A section that is present but empty counts as an answer and leaves none.
    EXPECT_TRUE(read.Progressions().FindProgression("gun"));
    EXPECT_EQ(CatalogFromBytes(Sent<Dto::CatalogData>(text + " progressions {}")).Progressions().size(), 0u);
    // Unlike a player, a catalog may be read from no bytes at all and is then simply empty.
    EXPECT_TRUE(CatalogFromBytes({}).ItemBlueprints().empty());
}

TEST(Serializer, BadCatalogsAreRefused) {
    // Two items without an id collide because both mean text 0. Names that differ only in case
    // collide too, for loot boxes, progressions, notifications and the locales within one wording.
    const std::pair<std::string, std::string> cases[] = {
        {"items { name: 1 }", "A pool of 1 texts has no text 1."},
        {"settings_hidden_from_client: -1", "A pool of 1 texts has no text -1."},
        {"items {} items {}", "An item with the same key has already been added."},
        {"progressions { entries { name: 'p' base: 'A' } }", "A progression names the unknown blueprint 'A'."},
        {"loot_boxes { id { value: 'b' } groups { entries { thing {} } } }", "Unexpected loot box thing 'None'."},
        {"experiments { id { value: 'e' } rules { weight: 1 } }", "Experiment group in rule can't be none."},
        {"currencies { initial_amount: -1 }", "Initial currency value should be non negative number."},
        {"strings_directory: ' ' items { name: 1 }", "Argument can't be null or empty string."},
        {"strings_directory: '' items { tags: 1 }", "Argument can't be null or empty string."},
        {"experiments {}", "The message lacks its required field 'id'."},
        {"loot_boxes {}", "The message lacks its required field 'id'."},
        {"loot_boxes { id { value: 'b' } groups { entries {} } }", "The message lacks its required field 'thing'."},
        {"loot_boxes { id { value: 'b' } groups { entries { thing { item { itemId: 3 } } } } }",
         "A pool of 1 texts has no text 3."},
        {"loot_boxes { id { value: 'b' } } loot_boxes { id { value: 'B' } }",
         "An item with the same key has already been added."},
        {"items {} progressions { entries { name: 'p' base: 'a' } entries { name: 'P' base: 'a' } }",
         "An item with the same key has already been added."},
        {"push_notification_messages { id: 'n' } push_notification_messages { id: 'N' }",
         "An item with the same key has already been added."},
        {"push_notification_messages { id: 'n' body {} }", "Argument can't be null or empty string."},
        {"push_notification_messages { id: 'n' title { default_value: 'x' localized_value { key: 'en' value: '1' } "
         "localized_value { key: 'EN' value: '2' } } }",
         "An item with the same key has already been added."},
    };
    for (const auto& [text, message] : cases) {
        // The pool begins with 'a', so index 0 is valid and 1 is the first bad one. A case that
        // lists a text of its own adds it as number 1, which lets a blank name or an empty tag be
        // reached by index.
        const auto bytes = Sent<Dto::CatalogData>("strings_directory: 'a' " + text);
        EXPECT_EQ(FailureOf([&] { return CatalogFromBytes(bytes); }), message);
    }
}

}  // namespace
}  // namespace Korvath::Backend::Serializer
