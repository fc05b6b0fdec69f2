/*
 * Measures rebuilding a player from a recorded history of 100 to 10,000 events. A live player
 * first records the events by granting, changing and withdrawing; the timed loop then applies them
 * to new players made from the snapshot.
 */
#include <benchmark/benchmark.h>

#include "backend/model/player/player.h"
#include "backend/model/support/test_operation.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Backend;

/// The inventory grows with the history, so a search through the items would show.
void Replay(benchmark::State& state) {
    Testing::TestOperation operation;
    Player player(operation, None);
    // Taken before the first event, because the replay has to start from the state in which the
    // history began.
    const auto first = player.CreateSnapshot();
    const Currency gold("gold");
    while (std::ssize(operation.Events) < state.range(0)) {
        const auto item = player.Inventory.GrantItem(ItemBlueprintId("scout"), false);
        item->Attributes().Set("level", 1).Set("level", 2);
        player.Wallet.Grant(5, gold, CurrencySource::Farm);
        player.Wallet.Withdraw(3, gold);
        // Items with odd ids stay, which makes the inventory grow, while the even ones put
        // withdrawals into the history.
        if (item->Id().Value() % 2 == 0) {
            player.Inventory.WithdrawItem(item->Id());
        }
    }

    for (auto _ : state) {
        Player(first).Replay(operation.Events);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Replay)->Name("backend/player/replay")->Arg(100)->Arg(1000)->Arg(10'000);

}  // namespace
}  // namespace Korvath::Benchmarks
