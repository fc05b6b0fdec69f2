/*
 * Measures reading serialized players and catalogs at three sizes, each in three ways: a bare
 * protobuf parse on the heap, the same parse on an arena, and the full conversion to the model. A
 * maker builds the bytes once and a reader consumes them in the timed loop. Since the three
 * readers of a kind get identical input, the cost of the model is the gap between its time and the
 * bare ones.
 */
#include <benchmark/benchmark.h>

#include "backend/model/support/catalogs.h"
#include "backend/serialization/serializer.h"
#include "proto/domain/catalog.pb.h"
#include "proto/domain/player.pb.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Backend;

// Mixes an integer, a fraction, a text and a list, so that several kinds of value are parsed. For
// i = 2 the durability is 3 and the slots are 1, 2, 2.
ReadonlyBundle Attributes(int i) {
    return {{"level", i}, {"durability", i * 1.5}, {"class", "assault"}, {"slots", std::vector{1, 2, i}}};
}

Bytes PlayerWith(int items) {
    PlayerSnapshot player;
    for (int i = 0; i < items; ++i) {
        player.Inventory.Items.push_back({ItemId(i), ItemBlueprintId("scout"), {}, Attributes(i)});
    }
    return Serializer::PlayerToBytes(player);
}

Bytes CatalogWith(int items) {
    std::vector<ItemBlueprintPtr> blueprints;
    for (int i = 0; i < items; ++i) {
        blueprints.push_back(Testing::MakeBlueprint("robot_" + std::to_string(i), Attributes(i), {"robot"}));
    }
    return Serializer::CatalogToBytes(*Testing::CatalogOf(blueprints));
}

/// The yardsticks: the message alone, without the model, on the heap and on an arena as the reader parses it.
template <typename TMessage>
bool BareParse(ByteView bytes) {
    return TMessage().ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

// The arena owns the message and frees it with everything in it on return, so only the success
// flag may leave the function.
template <typename TMessage>
bool ArenaParse(ByteView bytes) {
    google::protobuf::Arena arena;
    return google::protobuf::Arena::CreateMessage<TMessage>(&arena)->ParseFromArray(bytes.data(),
                                                                                    static_cast<int>(bytes.size()));
}

// Maker and reader are template arguments, so one body serves every pairing. The result of a read
// is a temporary that dies within the iteration, so freeing it is timed too.
template <auto Make, auto Read>
void Reading(benchmark::State& state) {
    const auto bytes = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Read(bytes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Shared by all the registrations below, so that their results can be compared size by size.
void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(100)->Arg(1000)->Arg(10'000);
}

BENCHMARK(Reading<PlayerWith, BareParse<Proto::Domain::Player>>)->Name("backend/wire/player/bare")->Apply(Sizes);
BENCHMARK(Reading<PlayerWith, ArenaParse<Proto::Domain::Player>>)->Name("backend/wire/player/arena")->Apply(Sizes);
BENCHMARK(Reading<PlayerWith, Serializer::PlayerFromBytes>)->Name("backend/wire/player/model")->Apply(Sizes);
BENCHMARK(Reading<CatalogWith, BareParse<Proto::Domain::CatalogData>>)->Name("backend/wire/catalog/bare")->Apply(Sizes);
BENCHMARK(Reading<CatalogWith, ArenaParse<Proto::Domain::CatalogData>>)
    ->Name("backend/wire/catalog/arena")
    ->Apply(Sizes);
BENCHMARK(Reading<CatalogWith, Serializer::CatalogFromBytes>)->Name("backend/wire/catalog/model")->Apply(Sizes);

}  // namespace
}  // namespace Korvath::Benchmarks
