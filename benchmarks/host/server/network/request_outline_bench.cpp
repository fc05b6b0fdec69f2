#include <benchmark/benchmark.h>

#include "host/server/network/client_session.h"
#include "host/server/network/request_outline.h"
#include "proto/gateway/request.pb.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Server;
using Proto::Gateway::Request;
using Proto::Gateway::RequestEnvelope;

/// The one walk that reads a player's request before it is built (`*/0`), beside the walks that it stands for, each on
/// its own (`*/1`): of a catalog request whose every part carries, in both its id and its version, a field that no
/// message knows, so that each nested message leaves something out, about the most pieces that a request within the
/// bound makes (`/0/*`); and of a rename beside 8,000 unknown fields of 236 bytes (`/1/*`).
void RequestWalk(benchmark::State& state) {
    Request request;
    const auto addUnknown = [](google::protobuf::Message& message, int number, int value) {
        message.GetReflection()->MutableUnknownFields(&message)->AddVarint(number, value);
    };
    if (state.range(0) == 0) {
        for (int i = 0; i < 1'150; ++i) {
            auto& part = *request.mutable_get_catalog_parts()->add_known();
            part.mutable_id()->set_value("part" + std::to_string(i));
            part.mutable_version()->set_value(i);
            addUnknown(*part.mutable_id(), 99, i);
            addUnknown(*part.mutable_version(), 99, i);
        }
    } else {
        auto& command = *request.mutable_execute_command();
        command.set_transactionid("padded");
        command.mutable_command()->mutable_custom()->set_type_full_name("ChangeNameCommand");
        command.mutable_command()->mutable_custom()->set_json(R"({"NewName":"x"})");
        for (int i = 0; i < 8'000; ++i) {
            request.GetReflection()->MutableUnknownFields(&request)->AddLengthDelimited(99, std::string(236, 'p'));
        }
    }
    RequestEnvelope envelope;
    envelope.set_request_id("walked");
    *envelope.mutable_request() = request;
    const auto bytes = envelope.SerializeAsString();
    const auto sent = AsBytes(bytes);
    const auto& type = *RequestEnvelope::descriptor();
    constexpr int bound = RequestLimits::MaxFields;
    if (const auto walk = EnvelopeWalk::Of(sent, bound); !walk || !walk->IsWithin() || !walk->LeavesOut()) {
        state.SkipWithError("The request is not one to leave something out of within the bound.");
    }
    for (auto _ : state) {
        if (state.range(1) == 0) {
            const auto walk = EnvelopeWalk::Of(sent, bound);
            benchmark::DoNotOptimize(walk->FieldsRead());
        } else {
            benchmark::DoNotOptimize(ReadOutline(sent));
            bool leavesOut = false;
            benchmark::DoNotOptimize(HasFieldsWithin(type, sent, bound, &leavesOut));
            benchmark::DoNotOptimize(FieldsReadOf(type, sent));
        }
    }
}
BENCHMARK(RequestWalk)
    ->Name("server/request_walk")
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Korvath::Benchmarks
