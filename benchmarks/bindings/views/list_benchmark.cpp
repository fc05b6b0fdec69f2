/*
 * Measures two bound lists: scrolling a virtual one by an item at a time, and inserting into the
 * middle of a cached one. Both screens are built from inline JSON and filled through the same
 * collection property, whose changes reach the views on Notify. The counters report how many item
 * objects exist or were added, which shows whether objects are reused.
 */
#include <benchmark/benchmark.h>

#include "bindings/views/collections/collection_views.h"
#include "bindings/views/support/bound_screen.h"
#include "engine/ui/widgets/scroll_view.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Bindings;

// The items are inserted in one go and numbered before the single notification, so the views first
// see the list complete. Ids run from 0 to count - 1, hence no key appears twice in a list keyed
// by id.
CollectionProperty FillRobots(const Testing::BoundScreen& screen, int count) {
    auto robots = GetMutableCollection(screen.Model, "robots");
    robots->Insert(0, count);
    for (int i = 0; i < count; ++i) {
        GetInteger(*robots->GetItem(i), "id")->SetValue(i);
    }
    robots->Notify();
    return robots;
}

// Inactive objects count too, so those that are kept but hidden are not missed.
double CountObjects(const Testing::BoundScreen& screen) {
    return static_cast<double>(screen.Root.GetAllInChildren<ISubViewModel>(Engine::Search::IncludeInactive).size());
}

/// Each step brings one item into view. The time must not depend on the length of the list.
void ScrollByOneItem(benchmark::State& state) {
    const Testing::TestEngine engine;
    const Testing::BoundScreen screen(R"({
        "ViewModel": {"robots": {"id": 0, "size": 100.0}}, "Rect": "1000 100", "ScrollView": "Horizontal",
        "ScrollCollectionApplicator": {"source": "robots", "sizeProperty": "size"},
        "children": [{"Row": {}, "children": [
            {"SubViewModelFactory": {}, "Rect": "100 100", "Label": {}, "TextApplicator": "id"}]}]})");
    FillRobots(screen, static_cast<int>(state.range(0)));
    auto& scroll = *screen.Root.Get<Engine::ScrollView>();

    float step = -100;
    for (auto _ : state) {
        scroll.ScrollBy({step, 0});
        // Turns round at either end, so that every step still moves the list. With 100 items the
        // content is 10,000 wide in a view of 1,000, which makes 90 steps from one end to the
        // other.
        if (const float position = scroll.NormalizedPosition().x; position >= 1 || position <= 0) {
            step = -step;
        }
    }
    state.counters["objects"] = CountObjects(screen) - 1;
}
BENCHMARK(ScrollByOneItem)->Name("bindings/scroll")->Arg(100)->Arg(10'000);

void InsertIntoCachedList(benchmark::State& state) {
    const Testing::TestEngine engine;
    const Testing::BoundScreen screen(R"({
        "ViewModel": {"robots": {"id": -1}}, "CachedCollectionApplicator": {"source": "robots", "key": "id"},
        "children": [{"SubViewModelFactory": {}, "Label": {}, "TextApplicator": "id"}]})");
    const auto robots = FillRobots(screen, 1000);
    const double before = CountObjects(screen);

    for (auto _ : state) {
        // The new item keeps the default id of -1, which no item from FillRobots has, so its key
        // is unique.
        robots->Insert(500, 1);
        robots->Notify();
        state.PauseTiming();
        // Takes the new item out again, untimed, so that each insertion meets a list of 1,000.
        RemoveAt(*robots, 500).Notify();
        state.ResumeTiming();
    }
    // The total over the run, not per insertion: it stays small if the object of a removed item
    // serves the next one.
    state.counters["created"] = CountObjects(screen) - before;
}
BENCHMARK(InsertIntoCachedList)->Name("bindings/cached-insert")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Korvath::Benchmarks
