/*
 * Compares several readers of the same gateway request bytes. `HasFieldsWithin`, `FieldsReadOf`
 * and `ReadOutlineWithin` each answer one question, and an `EnvelopeWalk` must answer the same
 * ones in a single pass. Envelopes come from protobuf messages, from bytes put together by hand
 * and from `RandomEnvelopes`, and results are compared as outlines, as copied bytes or as messages
 * written deterministically. The later tests pin what a walk does at its limits: too many fields,
 * only the first bytes at hand, an id past its bound, and keys or sizes in more bytes than they
 * need.
 */
#include "host/server/network/request_outline.h"

#include <random>
#include <tuple>

#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include "proto/gateway/request.pb.h"

namespace Korvath::Server {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using Proto::Gateway::Request;
using Proto::Gateway::RequestEnvelope;

// Works through reflection, so it takes a message of whatever type. Each round adds five fields,
// one per wire type with a group standing for both its start and its end, and the group holds a
// field of its own, so that a reader has to skip nested content as well.
void AddUnknown(google::protobuf::Message& message, int fields) {
    auto& unknown = *message.GetReflection()->MutableUnknownFields(&message);
    for (int i = 0; i < fields; ++i) {
        unknown.AddLengthDelimited(99, std::string(236, 'p'));
        unknown.AddVarint(98, i);
        unknown.AddFixed32(97, i);
        unknown.AddFixed64(96, i);
        unknown.AddGroup(95)->AddVarint(1, i);
    }
}

// The plain case: it sets nothing that the server leaves out, so whatever a test finds left out
// comes from what the test added to it.
Request Rename() {
    Request request;
    auto& command = *request.mutable_execute_command();
    command.set_transactionid("t1");
    command.mutable_command()->mutable_custom()->set_type_full_name("ChangeNameCommand");
    command.mutable_command()->mutable_custom()->set_json(R"({"NewName":"x"})");
    return request;
}

// Deterministic writing fixes the order of map entries, so equal messages give equal bytes and can
// be compared as strings. Unknown fields are written too, so one that was wrongly kept shows up as
// a difference.
std::string Written(const google::protobuf::Message& message) {
    std::string bytes;
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    message.SerializeToCodedStream(&coded);
    return bytes;
}

// Checks the message's own unknown fields first, then goes down into its message fields, element
// by element where they repeat, and stops at the first find. `ListFields` gives just the fields
// that are set, so absent messages are not visited.
bool HasUnknownFields(const google::protobuf::Message& message) {
    const auto* reflection = message.GetReflection();
    if (!reflection->GetUnknownFields(message).empty()) {
        return true;
    }
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    for (const auto* field : fields) {
        if (field->type() != google::protobuf::FieldDescriptor::TYPE_MESSAGE) {
            continue;
        }
        if (field->is_repeated()) {
            for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                if (HasUnknownFields(reflection->GetRepeatedMessage(message, field, i))) {
                    return true;
                }
            }
        } else if (HasUnknownFields(reflection->GetMessage(message, field))) {
            return true;
        }
    }
    return false;
}

// Sends each case through the separate functions and then through one walk, and holds both results
// against the message that protobuf itself gives once its unknown fields are discarded.
TEST(RequestOutlineTest, WhatTheServerDoesNotReadIsLeftOutAndAllElseReadsAsBefore) {
    auto padded = Rename();
    AddUnknown(padded, 3);
    AddUnknown(*padded.mutable_execute_command(), 2);
    AddUnknown(*padded.mutable_execute_command()->mutable_command()->mutable_custom(), 2);

    Request login;
    login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value("token");
    login.mutable_auth()->set_bind_disabled(true);
    AddUnknown(*login.mutable_auth()->mutable_factors()->mutable_install_token(), 1);

    Request result;
    auto& save = *result.mutable_save_game_result();
    save.mutable_game_id()->set_value("game");
    save.set_statistics_type_name("SkirmishGameStatistics");
    save.set_statistics_json("{}");
    for (int i = 0; i < 3; ++i) {
        auto& participant = *save.add_participants();
        participant.mutable_id()->set_value("player");
        participant.set_data(std::string(1000, 'd'));
    }

    // The type's name sent as a number, which the runtime keeps aside unread.
    const std::string misread = std::string("\x22\x06\x12\x04\x0a\x02\x08\x01", 8);
    // Parsing merges the second command into the first. The bytes are field 4 of six bytes, in it
    // field 2 of four, in it field 1 of two, and in that field 1 as the varint 1 where a text is
    // due. The name set by `Rename` stays, and the number goes to the unknown fields.
    Request misreadRequest;
    misreadRequest.ParseFromString(Written(Rename()) + misread);

    // Two cases, the last of which wins, and one sent in two parts that are read together.
    Request player;
    player.mutable_get_player();
    Request parted;
    // The command replaces `get_player`, as both are cases of one oneof. The last six bytes are
    // field 4 again, holding the text "t2" as field 1, and since the case is the same they are
    // merged into the command instead of replacing it whole.
    parted.ParseFromString(Written(player) + Written(Rename()) + "\x22\x04\x0a\x02\x74\x32");

    struct Case {
        const char* Name;
        Request Sent;
        bool LeavesOut;
    };
    const Case cases[] = {
        {"plain", Rename(), false},
        {"unknown at three depths", padded, true},
        {"unknown of every wire type deep in a login", login, true},
        {"participants of a result", result, true},
        {"a known field in a form it is not read in", misreadRequest, true},
        {"cases sent in turn and in parts", parted, false},
    };
    for (const auto& [name, sent, leavesOut] : cases) {
        RequestEnvelope envelope;
        envelope.set_request_id("id");
        *envelope.mutable_request() = sent;
        const auto bytes = envelope.SerializeAsString();
        // Starts as the opposite of the expected answer, so the call has to write the flag in both
        // directions. A function that left it alone would fail every case.
        bool found = !leavesOut;
        ASSERT_TRUE(HasFieldsWithin(*RequestEnvelope::descriptor(), AsBytes(bytes), 100'000, &found)) << name;
        EXPECT_EQ(found, leavesOut) << name;

        RequestEnvelope read;
        ASSERT_TRUE(read.ParseFromString(FieldsReadOf(*RequestEnvelope::descriptor(), AsBytes(bytes)))) << name;
        // Discarding unknown fields goes through nested messages too. Participants are known to
        // the schema and would survive it, so they are cleared by hand: the server leaves them out
        // all the same.
        auto expected = envelope;
        expected.DiscardUnknownFields();
        if (sent.has_save_game_result()) {
            expected.mutable_request()->mutable_save_game_result()->clear_participants();
        }
        EXPECT_FALSE(HasUnknownFields(read)) << name;
        EXPECT_EQ(Written(read), Written(expected)) << name;

        const auto walk = EnvelopeWalk::Of(AsBytes(bytes), 100'000);
        ASSERT_TRUE(walk && walk->IsWithin()) << name;
        EXPECT_EQ(walk->LeavesOut(), leavesOut) << name;
        RequestEnvelope walked;
        ASSERT_TRUE(walked.ParseFromString(walk->FieldsRead())) << name;
        EXPECT_EQ(Written(walked), Written(expected)) << name;
    }
}

/// Envelopes as a client, honest or not, may send them: known fields in their own forms and in others, unknown ones of
/// every wire type, groups nested deep, cases in turn and in parts, long rows of small fields as the cheapest requests
/// to send hold them, and now and then cut short or with a stray byte.
class RandomEnvelopes {
public:
    // The sequence follows from the seed alone, so a failure that names its round can be run again
    // with the same bytes.
    explicit RandomEnvelopes(unsigned seed) : _random(seed) {}

    std::string Next() {
        std::string bytes;
        // One to four parts, since the loop runs down to zero. Four draws in seven give a request,
        // so an envelope often holds several, which a parser merges as parts of one message.
        for (int i = Below(4); i >= 0; --i) {
            switch (Below(7)) {
                case 0: Delimited(bytes, RequestEnvelope::kRequestIdFieldNumber, Text()); break;
                case 1: Stray(bytes, 0); break;
                case 2: Row(bytes, RequestEnvelope::descriptor(), 0); break;
                default: Delimited(bytes, RequestEnvelope::kRequestFieldNumber, Message(Request::descriptor(), 1));
            }
        }
        // One envelope in eight is cut to a length from zero to its full size, and of the rest one
        // in twelve gets a stray byte at its end. The others stay whole, or the later checks would
        // seldom be reached.
        if (Below(8) == 0) {
            bytes.resize(Below(static_cast<int>(bytes.size()) + 1));
        } else if (Below(12) == 0) {
            bytes.push_back(static_cast<char>(Below(256)));
        }
        return bytes;
    }

private:
    // Gives 0 to `bound - 1`, both included, so `bound` must be at least 1. Callers add one to a
    // size that may be zero.
    int Below(int bound) { return std::uniform_int_distribution(0, bound - 1)(_random); }

    // Zero to eleven copies of one letter. Some are longer than the id bound of 6 that a test
    // below sets, and some are empty.
    std::string Text() { return std::string(Below(12), static_cast<char>('a' + Below(26))); }

    // Writes seven bits a byte, lowest first, with the high bit set on all but the last. 300
    // becomes 0xAC 0x02, and zero still takes one byte.
    static void Varint(std::string& bytes, std::uint64_t value) {
        for (; value >= 0x80; value >>= 7) {
            bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
        }
        bytes.push_back(static_cast<char>(value));
    }

    // The low three bits carry the wire type: 0 varint, 1 eight bytes, 2 delimited, 3 and 4 the
    // start and end of a group, 5 four bytes. Field 99 as a delimited one is 794, written as 0x9A
    // 0x06.
    static void Key(std::string& bytes, int number, int wire) { Varint(bytes, (std::uint64_t(number) << 3) | wire); }

    static void Delimited(std::string& bytes, int number, const std::string& content) {
        Key(bytes, number, 2);
        Varint(bytes, content.size());
        bytes += content;
    }

    // With no type there are no known fields to draw, so the content is all strays. From depth 5
    // on a message holds no row and at most one field, which is what brings the recursion to an
    // end.
    std::string Message(const Descriptor* type, int depth) {
        std::string bytes;
        if (depth < 5 && Below(5) == 0) {
            Row(bytes, type, depth);
        }
        for (int i = Below(depth < 5 ? 7 : 2); i > 0; --i) {
            if (type && type->field_count() > 0 && Below(3) > 0) {
                Known(bytes, *type->field(Below(type->field_count())), depth);
            } else {
                Stray(bytes, depth);
            }
        }
        return bytes;
    }

    void Known(std::string& bytes, const FieldDescriptor& field, int depth) {
        const auto number = field.number();
        // Only repeated numbers are packable. Half of them are sent as one delimited field of up
        // to eight bytes, the other half as a single number under its own key, and a parser takes
        // either form.
        if (field.is_packable() && Below(2) == 0) {
            return Delimited(bytes, number, std::string(Below(9), '\x01'));
        }
        switch (field.type()) {
            case FieldDescriptor::TYPE_MESSAGE: {
                const auto content = Message(field.message_type(), depth + 1);
                if (Below(8) > 0) {
                    return Delimited(bytes, number, content);
                }
                // Its key or its size in a byte more than it needs, which a copy writes anew.
                const bool isKeyLong = Below(2) == 0;
                Varint(bytes, (std::uint64_t(number) << 3) | 2);
                if (isKeyLong) {
                    // Setting the high bit on the last byte and adding a zero group leaves the
                    // value as it was: a key of 0x22 turns into 0xA2 0x00 and still reads as 34.
                    bytes.back() = static_cast<char>(bytes.back() | 0x80);
                    bytes.push_back('\0');
                }
                Varint(bytes, content.size());
                if (!isKeyLong) {
                    bytes.back() = static_cast<char>(bytes.back() | 0x80);
                    bytes.push_back('\0');
                }
                bytes += content;
                return;
            }
            case FieldDescriptor::TYPE_STRING:
            case FieldDescriptor::TYPE_BYTES: return Delimited(bytes, number, Text());
            case FieldDescriptor::TYPE_FIXED32:
            case FieldDescriptor::TYPE_SFIXED32:
            case FieldDescriptor::TYPE_FLOAT:
                Key(bytes, number, 5);
                bytes.append(4, '\x02');
                return;
            case FieldDescriptor::TYPE_FIXED64:
            case FieldDescriptor::TYPE_SFIXED64:
            case FieldDescriptor::TYPE_DOUBLE:
                Key(bytes, number, 1);
                bytes.append(8, '\x03');
                return;
            default:
                Key(bytes, number, 0);
                Varint(bytes, Below(300));
                return;
        }
    }

    /// Many small fields in a row: numbers under keys of one to three bytes, texts, empty messages and groups, known
    /// fields of `type` and all else that `Stray` makes.
    void Row(std::string& bytes, const Descriptor* type, int depth) {
        for (int i = 10 + Below(50); i > 0; --i) {
            // Keys take one byte up to number 15, two up to 2047 and three from 2048 on, so the
            // two ranges together give all three lengths.
            const int number = 1 + Below(Below(2) == 0 ? 20 : 3'000);
            if (type && type->field_count() > 0 && Below(3) == 0) {
                const auto& field = *type->field(Below(type->field_count()));
                if (field.type() == FieldDescriptor::TYPE_MESSAGE && Below(2) == 0) {
                    Delimited(bytes, field.number(), "");
                } else {
                    // The raised depth puts a nested message at depth 5 or more, where it holds at
                    // most one field. The fields of the row thus stay small, as a row is meant to
                    // have many of them.
                    Known(bytes, field, depth + 4);
                }
                continue;
            }
            switch (Below(6)) {
                case 0:
                    Key(bytes, number, 0);
                    // Half the numbers fit in one byte, the others range over all 64 bits and take
                    // up to ten.
                    Varint(bytes, Below(2) == 0 ? Below(100) : std::uniform_int_distribution<std::uint64_t>()(_random));
                    break;
                case 1: {
                    const bool isWide = Below(2) == 0;
                    Key(bytes, number, isWide ? 1 : 5);
                    bytes.append(isWide ? 8 : 4, 'r');
                    break;
                }
                case 2: Delimited(bytes, number, std::string(Below(4), 'r')); break;
                case 3:
                    Key(bytes, number, 3);
                    // One group in three holds another, empty one under the next number, so the
                    // ends have to be matched from the inside out.
                    if (Below(3) == 0) {
                        Key(bytes, number + 1, 3);
                        Key(bytes, number + 1, 4);
                    }
                    Key(bytes, number, 4);
                    break;
                default: Stray(bytes, depth);
            }
        }
    }

    /// A field that no message knows, or a known number in another form, or a group.
    void Stray(std::string& bytes, int depth) {
        // One draw in three takes a number from 1 to 16, which a message may know in another form.
        // The others, 90 to 109, are meant to be unknown.
        const int number = Below(3) == 0 ? 1 + Below(16) : 90 + Below(20);
        switch (Below(7)) {
            case 0:
                Key(bytes, number, 0);
                Varint(bytes, Below(1 << 20));
                break;
            case 1:
                Key(bytes, number, 1);
                bytes.append(8, 'f');
                break;
            case 2:
                Key(bytes, number, 5);
                bytes.append(4, 'f');
                break;
            case 3: Delimited(bytes, number, Message(nullptr, depth + 1)); break;
            case 4: {
                // As deep as the runtime reads, give or take.
                const int nesting = Below(4) == 0 ? 96 + Below(8) : 1 + Below(3);
                // Protobuf's parser stops at 100 levels by default, and 96 to 103 lie on both
                // sides of that once the levels around the group are counted in.
                for (int i = 0; i < nesting; ++i) {
                    Key(bytes, number, 3);
                }
                bytes += Message(nullptr, depth + 1);
                for (int i = 0; i < nesting; ++i) {
                    // One end in forty carries the wrong number, which makes the group malformed.
                    // The other ends match, as all levels share one number.
                    Key(bytes, Below(40) == 0 ? number + 1 : number, 4);
                }
                break;
            }
            // An end without a start of its own, which a reader must not take for the end of a
            // message.
            case 5: Key(bytes, number, 4); break;
            default: Delimited(bytes, number, Text());
        }
    }

    std::mt19937 _random;
};

/// All that an outline tells, to be compared whole.
auto Told(const RequestOutline& outline) {
    // `std::tie` holds references and copies nothing, so the outline must live until the
    // comparison is done.
    return std::tie(outline.RequestId, outline.HasRequest, outline.Kind, outline.KindSize, outline.IsIdTooLong);
}

// Feeds the same random bytes to the separate functions and to the walk, and compares step by
// step: whether there is an envelope, its outline, whether it is within the bound, what is left
// out, and the message built from the copy.
TEST(RequestOutlineTest, OneWalkTellsWhatTheWalksEachOnItsOwnTell) {
    // Texts that are no UTF-8 fail to build, and the runtime would say so each time.
    const google::protobuf::LogSilencer quiet;
    RandomEnvelopes envelopes(20261230);
    // Counts how often each outcome came up. The comparisons below prove little about an outcome
    // that hardly occurs, so the test also fails when changed odds in `RandomEnvelopes` make one
    // rare.
    int noEnvelope = 0;
    int past = 0;
    int leavesOut = 0;
    int built = 0;
    for (int i = 0; i < 30'000; ++i) {
        const auto bytes = envelopes.Next();
        // Now and then past what a deep group counts.
        const int bound = i % 4 == 0 ? 100'000 : i % 97;
        bool isOutlineWithin = false;
        const auto outline = ReadOutlineWithin(AsBytes(bytes), bound, isOutlineWithin);
        const auto walk = EnvelopeWalk::Of(AsBytes(bytes), bound);
        ASSERT_EQ(walk.has_value(), outline.has_value()) << i;
        if (!outline) {
            ++noEnvelope;
            continue;
        }
        ASSERT_EQ(Told(walk->Outline()), Told(*outline)) << i;
        bool plainLeavesOut = false;
        const bool within = HasFieldsWithin(*RequestEnvelope::descriptor(), AsBytes(bytes), bound, &plainLeavesOut);
        ASSERT_EQ(walk->IsWithin(), within) << i;
        ASSERT_EQ(isOutlineWithin, within) << i;
        // Past the bound only the outline and the refusal are compared, since no copy is asked for
        // after that.
        if (!within) {
            ++past;
            continue;
        }
        // Within the bound, the outline is that of the whole envelope.
        const auto whole = ReadOutline(AsBytes(bytes));
        ASSERT_TRUE(whole) << i;
        ASSERT_EQ(Told(*whole), Told(*outline)) << i;
        ASSERT_EQ(walk->LeavesOut(), plainLeavesOut) << i;
        leavesOut += plainLeavesOut;
        RequestEnvelope plain;
        RequestEnvelope walked;
        const auto plainRead = FieldsReadOf(*RequestEnvelope::descriptor(), AsBytes(bytes));
        const auto walkedRead = walk->FieldsRead();
        // The copies must match byte for byte only where something is left out. Otherwise the walk
        // may pass on the bytes as they came, long keys included, while the plain copy writes its
        // keys anew. The messages built from them are compared in both cases.
        if (plainLeavesOut) {
            ASSERT_EQ(walkedRead, plainRead) << i;
        }
        // Bytes can pass the walk and still not parse, for example a text that is no UTF-8 or
        // groups nested too deep. Both copies must then fail alike.
        const bool isBuilt = plain.ParseFromString(plainRead);
        ASSERT_EQ(walked.ParseFromString(walkedRead), isBuilt) << i;
        if (isBuilt) {
            ++built;
            ASSERT_EQ(Written(walked), Written(plain)) << i;
        }
    }
    // Each way through was taken often enough to tell.
    EXPECT_GT(noEnvelope, 1'000);
    EXPECT_GT(past, 1'000);
    EXPECT_GT(leavesOut, 1'000);
    EXPECT_GT(built, 1'000);
}

// Gives the walk a random share of each envelope and compares it with a walk of the whole. It may
// say that it was cut, but whatever else it says must hold for the whole envelope too.
TEST(RequestOutlineTest, AWalkOfTheFirstBytesAloneEndsAsTheWalkOfTheWholeOrTellsThatItCannot) {
    RandomEnvelopes envelopes(20261231);
    std::mt19937 random(7);
    int decided = 0;
    int decidedEarly = 0;
    int cut = 0;
    for (int i = 0; i < 30'000; ++i) {
        const auto bytes = envelopes.Next();
        const int bound = i % 4 == 0 ? 100'000 : i % 97;
        const auto readable = std::uniform_int_distribution<std::size_t>(0, bytes.size())(random);
        // What is not at hand yet is anything but the envelope's bytes: read, it would show.
        auto first = bytes;
        // Keeps the size and replaces just the bytes past `readable`, so that a walk using one of
        // them would most likely come to another answer than the walk of the true bytes.
        for (auto j = readable; j < first.size(); ++j) {
            first[j] = static_cast<char>(random());
        }
        // Now and then with ids past a bound, which end the walk unread.
        const std::size_t idBound = i % 3 == 0 ? 6 : SIZE_MAX;
        const auto whole = EnvelopeWalk::Of(AsBytes(bytes), bound, idBound);
        const auto walk = EnvelopeWalk::OfFirst(AsBytes(first), readable, bound, idBound);
        // A cut walk makes no other claim, so nothing is compared. It must not pass as within the
        // bound, though, or half a request would be taken for a whole one.
        if (walk && walk->IsCut()) {
            ++cut;
            ASSERT_FALSE(walk->IsWithin()) << i;
            continue;
        }
        ++decided;
        decidedEarly += readable < bytes.size();
        ASSERT_EQ(walk.has_value(), whole.has_value()) << i;
        if (!walk) {
            continue;
        }
        ASSERT_EQ(walk->IsWithin(), whole->IsWithin()) << i;
        // A walk can say early that an envelope is past its bound, but that it is within only once
        // it has seen all bytes, as each one still missing could begin another field.
        ASSERT_TRUE(!walk->IsWithin() || readable == bytes.size()) << i;
        ASSERT_EQ(Told(walk->Outline()), Told(whole->Outline())) << i;
        if (walk->IsWithin()) {
            ASSERT_EQ(walk->FieldsRead(), whole->FieldsRead()) << i;
        }
    }
    EXPECT_GT(decided, 5'000);
    EXPECT_GT(decidedEarly, 2'000);
    EXPECT_GT(cut, 5'000);
}

/// A delimited field of `number` holding `content`.
std::string Delimited(int number, const std::string& content) {
    std::string bytes;
    // The key and the size are both varints, so one loop writes them. Field 1 holding "a" gives
    // 0x0A 0x01 0x61.
    for (std::uint64_t value : {std::uint64_t(number) << 3 | 2, std::uint64_t(content.size())}) {
        for (; value >= 0x80; value >>= 7) {
            bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes + content;
}

TEST(RequestOutlineTest, NothingPastTheBoundIsReadSoARefusalCostsNoMoreThanWhatARequestMayHold) {
    // Past the bound come bytes that are no encoding at all, which a walk that read on would fail at, and then an id
    // and a kind that it would take.
    constexpr int Bound = 100;
    std::string past;
    for (int i = 0; i <= Bound; ++i) {
        // The length is given because the bytes end in a zero, which would otherwise end the text
        // early. The loop runs from 0 to `Bound` inclusive and so adds 101 fields, enough to pass
        // a bound of 100 whatever stands before them.
        past += std::string("\x98\x06\x00", 3);  // an unknown field at any level
    }
    past += "\xff";
    const auto login = Delimited(Request::kAuthFieldNumber, "");
    const auto rename = Delimited(Request::kExecuteCommandFieldNumber, "");
    const struct {
        const char* Name;
        std::string Envelope;
        int Kind;
    } cases[] = {
        {"at the envelope's level", Delimited(1, "a") + Delimited(2, login) + past + Delimited(1, "b"),
         Request::kAuthFieldNumber},
        {"at the request's level", Delimited(1, "a") + Delimited(2, login + past + rename), Request::kAuthFieldNumber},
        {"inside the login", Delimited(1, "a") + Delimited(2, Delimited(Request::kAuthFieldNumber, past) + rename),
         Request::kAuthFieldNumber},
        {"before the request", Delimited(1, "a") + past + Delimited(2, login), 0},
    };
    for (const auto& [name, envelope, kind] : cases) {
        const auto walk = EnvelopeWalk::Of(AsBytes(envelope), Bound);
        ASSERT_TRUE(walk) << name;
        EXPECT_FALSE(walk->IsWithin()) << name;
        // A refused walk still tells what it read before the bound, so a refusal can name its
        // request. The "b", like the rename in other cases, lies behind the bound and would have
        // replaced the earlier value had it been read.
        EXPECT_EQ(walk->Outline().RequestId, "a") << name;
        EXPECT_EQ(walk->Outline().Kind, kind) << name;
        // Starts as true, so that the call has to write the refusal.
        bool isWithin = true;
        const auto plain = ReadOutlineWithin(AsBytes(envelope), Bound, isWithin);
        ASSERT_TRUE(plain) << name;
        EXPECT_FALSE(isWithin) << name;
        EXPECT_EQ(plain->RequestId, "a") << name;
    }

    // The frame's own fields, and its block's, count alike.
    const auto envelope = Delimited(1, "a");
    // Field 1 of the frame holds the envelope itself. The second one, "more", stands past the
    // bound and must not take its place.
    const auto uncompressed = ReadPackedRequest(AsBytes(Delimited(1, envelope) + past + Delimited(1, "more")), Bound);
    ASSERT_TRUE(uncompressed);
    EXPECT_FALSE(uncompressed->IsWithin);
    EXPECT_EQ(uncompressed->Envelope, envelope);
    // Field 2 holds a block, whose field 3 carries the id. Here the fields that pass the bound lie
    // inside the block, yet the id before them is still told.
    const auto compressed = ReadPackedRequest(AsBytes(Delimited(2, Delimited(3, "outer") + past)), Bound);
    ASSERT_TRUE(compressed);
    EXPECT_FALSE(compressed->IsWithin);
    EXPECT_EQ(compressed->RequestId, "outer");
    const auto within = ReadPackedRequest(AsBytes(Delimited(1, envelope)), Bound);
    ASSERT_TRUE(within);
    EXPECT_TRUE(within->IsWithin);
}

// None of the envelopes comes near the bound of 100 fields, even with two rows of 30, so it is the
// length of the id that ends each walk.
TEST(RequestOutlineTest, AnIdPastItsBoundEndsTheWalkUnreadWhereverItLies) {
    constexpr std::size_t IdBound = 8;
    const auto login = Delimited(2, Delimited(Request::kAuthFieldNumber, ""));
    const std::string longText(5 * IdBound, 'i');
    const auto longId = Delimited(1, longText);
    const std::string unknown("\x98\x06\x01", 3);
    std::string many;
    for (int i = 0; i < 30; ++i) {
        many += unknown;
    }
    const struct {
        const char* Name;
        std::string Envelope;
        int Kind;
    } cases[] = {
        {"first", longId + login, 0},
        {"after a login", login + longId, Request::kAuthFieldNumber},
        {"after a row of fields", many + Delimited(1, "short") + many + longId + login, 0},
    };
    for (const auto& [name, envelope, kind] : cases) {
        // What follows the id's key and size is never needed, so a walk of what a key and a size may take past its
        // start tells as much.
        const auto idAt = envelope.find(longId);
        // The long id takes 42 bytes, a key, a size and 40 of text, so 20 bytes from its start end
        // within the text. The walk must still decide and not report itself cut.
        for (const auto readable : {envelope.size(), idAt + 20}) {
            const auto walk = EnvelopeWalk::OfFirst(AsBytes(envelope), readable, 100, IdBound);
            ASSERT_TRUE(walk) << name;
            EXPECT_TRUE(walk->Outline().IsIdTooLong) << name;
            EXPECT_FALSE(walk->IsCut()) << name;
            EXPECT_FALSE(walk->IsWithin()) << name;
            // The id is empty even where "short" was read before: the one past its bound drops it.
            // The kind stays as it was when the walk ended, so it is known only if the login came
            // first.
            EXPECT_EQ(walk->Outline().RequestId, "") << name;
            EXPECT_EQ(walk->Outline().Kind, kind) << name;
        }
        // Within the bound, an id is read as any.
        const auto unbounded = EnvelopeWalk::Of(AsBytes(envelope), 100, longText.size());
        ASSERT_TRUE(unbounded) << name;
        EXPECT_FALSE(unbounded->Outline().IsIdTooLong) << name;
        // The bound is inclusive, as a text of 40 bytes is read under a bound of 40. The later id
        // also replaces "short".
        EXPECT_EQ(unbounded->Outline().RequestId, longText) << name;
    }
}

TEST(RequestOutlineTest, KeysAndSizesSentInMoreBytesThanTheyNeedAreCopiedAsThePlainCopyWritesThem) {
    // A varint may carry groups of zero past its last, of which the runtime reads a key or a size of five bytes at
    // most. Each request below also holds an unknown field, so that its copy is built rather than passed on.
    const std::string unknown("\x98\x06\x01", 3);
    // 0x8A 0x00 is the key 0x0A in two bytes, followed by a size of zero. The next lines do the
    // same to a size, 0x80 0x00 for zero, and to the key and size of a command, 0xA2 0x00 for 0x22
    // and 0x84 0x00 for 4.
    const std::string keepAliveLongKey("\x8a\x00\x00", 3);
    const std::string keepAliveLongSize("\x0a\x80\x00", 3);
    const std::string commandLongKey("\xa2\x00\x04\x0a\x02t1", 7);
    const std::string commandLongSize("\x22\x84\x00\x0a\x02t1", 7);
    const struct {
        const char* Name;
        std::string Request;
    } cases[] = {
        {"an empty message under a long key", keepAliveLongKey + unknown},
        {"an empty message of a long size", keepAliveLongSize + unknown},
        {"an empty message under a long key after the unknown field", unknown + keepAliveLongKey},
        {"a message that leaves nothing out under a long key", commandLongKey + unknown},
        {"a message that leaves nothing out of a long size", commandLongSize + unknown},
        {"a key longer than the runtime reads", std::string("\xa2\x80\x80\x80\x80\x00\x04\x0a\x02t1", 11) + unknown},
        {"a size longer than the runtime reads", std::string("\x22\x84\x80\x80\x80\x80\x00\x0a\x02t1", 11) + unknown},
    };
    // Enough after each for a walk to pass it in a run, as well as field by field.
    std::string after;
    for (int i = 0; i < 8; ++i) {
        after += unknown;
    }
    for (const auto& [name, sent] : cases) {
        for (const auto& request : {sent, sent + after}) {
            // The size is written as a single byte, which holds for requests below 128 bytes. The
            // longest one here has 38: 11, the unknown field's 3 and the 24 that follow.
            const auto bytes = std::string("\x0a\x02id\x12", 5) + static_cast<char>(request.size()) + request;
            const auto walk = EnvelopeWalk::Of(AsBytes(bytes), 100);
            ASSERT_TRUE(walk) << name;
            ASSERT_TRUE(walk->IsWithin()) << name;
            ASSERT_TRUE(walk->LeavesOut()) << name;
            const auto plain = FieldsReadOf(*RequestEnvelope::descriptor(), AsBytes(bytes));
            EXPECT_EQ(walk->FieldsRead(), plain) << name;
            RequestEnvelope read;
            // Equal copies could still be equally unreadable, so the runtime must also parse the
            // copy and find a payload in it, even where the key or size that was sent is longer
            // than it reads.
            EXPECT_TRUE(read.ParseFromString(plain) && read.request().payload_case() != Request::PAYLOAD_NOT_SET)
                << name;
        }
    }
}

}  // namespace
}  // namespace Korvath::Server
