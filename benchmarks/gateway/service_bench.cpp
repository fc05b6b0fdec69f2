/*
 * Connects a gateway client to a scripted local peer, then measures a service pass, and its
 * allocations, with the connection idle.
 */
#include "gateway/support/scripted_peer.h"
#include "support/allocation_counter.h"

namespace Korvath::Gateway {
namespace {

void IdleServicePass(benchmark::State& state) {
    const ManualClock clock;
    Testing::ScriptedPeer peer;
    GatewayClient client(
        "bench", std::make_shared<GatewayTcpConnectionFactory>("127.0.0.1", peer.Port(), TimeSpan{1}, nullptr, clock),
        {}, clock);
    // The attempt advances as the client is serviced, so the loop does both until it completes.
    for (const auto connect = client.ConnectF(); !connect.Completed();) {
        client.Service();
    }
    // Completion alone doesn't mean success.
    if (client.State() != GatewayConnectionState::Connected) {
        return state.SkipWithError("The client did not connect.");
    }

    const Benchmarks::AllocationCounter counter(state);
    for (auto _ : state) {
        client.Service();
    }
}
BENCHMARK(IdleServicePass)->Name("gateway/idle_service");

}  // namespace
}  // namespace Korvath::Gateway
