/*
 * Measures two catalog operations: reading one number from a bundle of fifty attributes, and
 * joining parts of 500 blueprints each into a catalog. All the input is built before the timed
 * loops, so only the lookup or the join is measured.
 */
#include "backend/model/support/catalogs.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Backend;

void ReadAttribute(benchmark::State& state) {
    BundleMap entries;
    for (int i = 0; i < 50; ++i) {
        entries.Add("weapon/stats/attribute_" + std::to_string(i), i * 0.5);
    }
    const ReadonlyBundle bundle(std::move(entries));
    // Built once, outside the loop, so that making the path is not part of the read. The entry
    // exists and holds 25 * 0.5 = 12.5, so the default of 0 is not what is returned.
    const BundlePath path("weapon/stats/attribute_25");

    const AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bundle.GetDouble(path, 0));
    }
}
BENCHMARK(ReadAttribute)->Name("backend/bundle/read");

void JoinParts(benchmark::State& state) {
    std::vector<CatalogPart> parts;
    for (int part = 0; part < state.range(0); ++part) {
        std::vector<ItemBlueprintPtr> blueprints;
        for (int i = 0; i < 500; ++i) {
            // Ids continue from part to part, so no two parts share one: part 2 starts at
            // robot_1000.
            blueprints.push_back(Testing::MakeBlueprint("robot_" + std::to_string(part * 500 + i), {}, {"robot"}));
        }
        parts.push_back(Testing::MakePart(part, {.ItemBlueprints = Testing::ById(blueprints)}));
    }

    for (auto _ : state) {
        benchmark::DoNotOptimize(Catalog::FromParts(parts));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 500);
}
BENCHMARK(JoinParts)->Name("backend/catalog/join")->Arg(5)->Arg(10)->Arg(20);

}  // namespace
}  // namespace Korvath::Benchmarks
