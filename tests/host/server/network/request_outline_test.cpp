#include "host/server/network/request_outline.h"

#include <gtest/gtest.h>

#include "proto/gateway/request.pb.h"

namespace Korvath::Server {
namespace {

using Proto::Gateway::Request;
using Proto::Gateway::RequestEnvelope;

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

Request Rename() {
    Request request;
    auto& command = *request.mutable_execute_command();
    command.set_transactionid("t1");
    command.mutable_command()->mutable_custom()->set_type_full_name("ChangeNameCommand");
    command.mutable_command()->mutable_custom()->set_json(R"({"NewName":"x"})");
    return request;
}

std::string Written(const google::protobuf::Message& message) {
    std::string bytes;
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    message.SerializeToCodedStream(&coded);
    return bytes;
}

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
    Request misreadRequest;
    misreadRequest.ParseFromString(Written(Rename()) + misread);

    // Two cases, the last of which wins, and one sent in two parts that are read together.
    Request player;
    player.mutable_get_player();
    Request parted;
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
        bool found = !leavesOut;
        ASSERT_TRUE(HasFieldsWithin(*RequestEnvelope::descriptor(), AsBytes(bytes), 100'000, &found)) << name;
        EXPECT_EQ(found, leavesOut) << name;

        RequestEnvelope read;
        ASSERT_TRUE(read.ParseFromString(FieldsReadOf(*RequestEnvelope::descriptor(), AsBytes(bytes)))) << name;
        auto expected = envelope;
        expected.DiscardUnknownFields();
        if (sent.has_save_game_result()) {
            expected.mutable_request()->mutable_save_game_result()->clear_participants();
        }
        EXPECT_FALSE(HasUnknownFields(read)) << name;
        EXPECT_EQ(Written(read), Written(expected)) << name;
    }
}

}  // namespace
}  // namespace Korvath::Server
