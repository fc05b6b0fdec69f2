/*
 * Opens screens described in JSON whose list components create objects from prototypes for the
 * items of a "robots" collection, then compares the visible texts. Tests edit the collection,
 * publish with Notify and read the screen, and they count the objects made to prove that pooled
 * ones are reused. Plain, cached, variant, filtered and scrolling lists are covered; the scrolling
 * ones also compare positions.
 */
#include <map>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "bindings/views/adapters/adapter.h"
#include "bindings/views/collections/scroll_applicators.h"
#include "bindings/views/support/bound_screen.h"
#include "engine/ui/widgets/label.h"

namespace Korvath::Bindings {
namespace {

constexpr std::string_view Item = R"({"SubViewModelFactory": {}, "Label": {}, "TextApplicator": "id"})";

struct Lists : Testing::SceneTest {
    // Stopping comes first so that warnings logged during shutdown, such as those of leaked
    // subscriptions, are counted too.
    void TearDown() override {
        Stop();
        EXPECT_THAT(Logged.Texts(), testing::IsEmpty());
    }

    void Open(std::string_view components, std::string_view children = Item) {
        Screen.emplace(fmt::format(R"({{
            "ViewModel": {{"focus": 0, "robots": {{"id": 0, "rank": 0, "size": 100.0, "kind": "a", "perks": {{"id": 0}}}}}},
            "children": [{{"name": "List", {}, "children": [{}]}}]}})",
                                   components, children));
        Robots = GetMutableCollection(Screen->Model, "robots");
    }

    static void Fill(int id, IViewModel& item) {
        GetInteger(item, "id")->SetValue(id);
        // Perks have an id but no rank, and with false the lookup gives null for them instead of
        // throwing.
        if (const auto rank = GetInteger(item, "rank", false)) {
            rank->SetValue(id);
        }
    }

    std::string Show(const std::vector<int>& ids) {
        Map(*Robots, ids, Fill).Notify();
        return Screen->Shown();
    }

    /// The prototypes do not count.
    [[nodiscard]] int ObjectsMade(int prototypes = 1) const {
        // Inactive objects are included because pooled ones stay in the tree while they are
        // hidden.
        return std::ssize(Screen->Root.GetAllInChildren<ISubViewModel>(Engine::Search::IncludeInactive)) - prototypes;
    }

    std::optional<Testing::BoundScreen> Screen;
    CollectionProperty Robots;
};

TEST_F(Lists, FollowTheirCollectionAndReuseObjects) {
    Open(R"("SimpleCollectionApplicator": "robots")");

    EXPECT_EQ(Show({1, 2, 3}), "1 2 3");
    EXPECT_EQ(Show({5, 4}), "5 4");
    GetInteger(*Robots->GetItem(1), "id")->SetValue(9);
    EXPECT_EQ(Screen->Shown(), "5 9");

    Screen->Root.SetActive(false);
    // The list is disabled while its collection changes, so it has to catch up when it is enabled
    // again.
    Show({6, 7, 8});
    Screen->Root.SetActive(true);
    EXPECT_EQ(Screen->Shown(), "6 7 8");
    EXPECT_EQ(ObjectsMade(), 3);
}

TEST_F(Lists, ReusedObjectsRebindTheirSwitchesAndNestedLists) {
    Open(R"("SimpleCollectionApplicator": "robots")", R"({"SubViewModelFactory": {}, "children": [
        {"Label": {}, "TextApplicator": "id", "ActivationApplicator": "id > 1"},
        {"SimpleCollectionApplicator": "perks", "children": [
            {"SubViewModelFactory": {}, "StringFormatAdapter": ["{0}.{1}", ["../id", "id"]], "children": [
                {"Label": {}, "TextApplicator": "Result", "ActivationApplicator": "id != 0"}]}]}]})");
    const auto perksOf = [&](int robot) { return GetMutableCollection(*Robots->GetItem(robot), "perks"); };

    // Robot 1 hides its label through "id > 1", and perk 0 hides through "id != 0". That leaves
    // "2" and, from the parent's id and the perk's own, "2.7".
    Show({1, 2});
    Map(*perksOf(1), std::vector{0, 7}, Fill).Notify();
    EXPECT_EQ(Screen->Shown(), "2 2.7");

    EXPECT_EQ(Show({3, 1}), "3");
    GetInteger(*Robots->GetItem(1), "id")->SetValue(4);
    Map(*perksOf(1), std::vector{8}, Fill).Notify();
    EXPECT_EQ(Screen->Shown(), "3 4 4.8");

    Screen->Root.SetActive(false);
    Show({1, 5});
    Screen->Root.SetActive(true);
    EXPECT_EQ(Screen->Shown(), "5");
}

TEST_F(Lists, ItemMayHideItself) {
    Open(R"("SimpleCollectionApplicator": "robots")",
         R"({"SubViewModelFactory": {}, "ActivationApplicator": "id > 1", "Label": {}, "TextApplicator": "id"})");

    EXPECT_EQ(Show({1, 2}), "2");
    EXPECT_EQ(Show({3, 0}), "3");
    // The item switched itself off at id 0, so its binding has to keep listening while its object
    // is inactive, or it could never come back.
    GetInteger(*Robots->GetItem(1), "id")->SetValue(4);
    EXPECT_EQ(Screen->Shown(), "3 4");
}

TEST_F(Lists, CachedListKeepsObjectsAndShowsOnlyTheLastOfAKey) {
    Open(R"("CachedCollectionApplicator": {"source": "robots", "key": "rank"})");
    Show({1, 2, 3});
    const auto before = Screen->Root.GetAllInChildren<ISubViewModel>();
    const auto kept = before[2]->Data();

    // The rows become 1, new, new, 2, 3. With the new ones filled as 9 and 2 and the first
    // removed, the ranks are 9, 2, 2, 3: two rows share a key, so three objects are enough. The
    // object of rank 3 must keep its data.
    Robots->Insert(1, 2);
    Fill(9, *Robots->GetItem(1));
    Fill(2, *Robots->GetItem(2));
    RemoveAt(*Robots, 0).Notify();

    EXPECT_EQ(Screen->Shown(), "9 2 3");
    EXPECT_EQ(before[2]->Data(), kept);
    EXPECT_EQ(ObjectsMade(), 3);
}

/// Shows a collection in any order, which a table cannot do without replacing its items.
struct Shuffle final : CollectionAdapter {
    bool CheckSourceChanges(const ICollection*) override { return true; }
    int GetLength(const ICollection& source) const override { return source.Length(); }
    // Position index shows the source item Order[index], so the source may not have more than the
    // four items that Order covers.
    std::shared_ptr<IViewModel> GetSourceItem(const ICollection& source, int index) const override {
        return source.GetItem(Order[index]);
    }

    std::array<int, 4> Order{0, 1, 2, 3};
};

TEST_F(Lists, CachedListShowsEveryPermutationInOrder) {
    Engine::Types().Add<Shuffle>("Shuffle");
    Open(R"("Shuffle": "robots", "CachedCollectionApplicator": {"source": "Result", "key": "id"})");
    Show({0, 1, 2, 3});
    auto& shuffle = Screen->Get<Shuffle>("List");

    // The loop works on its own copy, starting from the sorted order, and ends when
    // next_permutation wraps round, after 23 steps. Going back to the sorted order before each
    // permutation tests the move in both directions.
    for (auto order = shuffle.Order; std::ranges::next_permutation(order).found;) {
        for (const auto& next : {std::array{0, 1, 2, 3}, order}) {
            shuffle.Order = next;
            // Order is a plain field, so the adapter has to be told of its change.
            shuffle.OnChanged();
        }
        EXPECT_EQ(Screen->Shown(), fmt::format("{} {} {} {}", order[0], order[1], order[2], order[3]));
    }
    EXPECT_EQ(ObjectsMade(), 4);
}

constexpr std::string_view Variants = R"("VariantCollectionView": {"key": "kind", "variants": {"a": "A", "b": "B"}})";
constexpr std::string_view VariantItems = R"({"name": "A", "SubViewModelFactory": {}, "Label": {"text": "A"}},
                                             {"name": "B", "SubViewModelFactory": {}, "Label": {"text": "B"}})";

TEST_F(Lists, VariantObjectReturnsToThePoolThatItCameFrom) {
    Open(fmt::format(R"("SimpleCollectionApplicator": "robots", {})", Variants), VariantItems);
    EXPECT_EQ(Show({1, 2, 3}), "A A A");

    // Robot 0 moves to the other prototype, and "unknown" has none, so robot 1 shows nothing.
    // Three objects of A and one of B make 4, apart from the two prototypes.
    GetString(*Robots->GetItem(0), "kind")->SetValue("b");
    GetString(*Robots->GetItem(1), "kind")->SetValue("unknown");
    Robots->Notify();

    EXPECT_EQ(Screen->Shown(), "B A");
    EXPECT_EQ(ObjectsMade(2), 4);
}

TEST_F(Lists, CollectionAdaptersPassEveryChangeOn) {
    Open(R"("CollectionFilter#odd": {"collection": "robots", "rule": "AllFalse", "conditions": ["id == 2", "id == 4"]},
            "CollectionInverseAdapter#back": "odd",
            "CollectionRangeAdapter#some": {"collection": "back", "offset": 1, "length": 2},
            "SimpleCollectionApplicator": "some")");

    // The filter drops 2 and 4, leaving 1 3 5. Inverted that is 5 3 1, and two items from offset 1
    // are 3 and 1.
    EXPECT_EQ(Show({1, 2, 3, 4, 5}), "3 1");
    EXPECT_EQ(Show({5, 6, 7, 8}), "7 6");
    // A new id is not a change of the collection, so the filter does not run again: the item keeps
    // its place and only its label changes.
    GetInteger(*Robots->GetItem(2), "id")->SetValue(2);
    EXPECT_EQ(Screen->Shown(), "2 6");
    EXPECT_EQ(Show({1, 2}), "");
}

/// Ten items of 100, 10 apart, in a viewport of 300.
struct ScrollLists : Lists, testing::WithParamInterface<std::tuple<bool, bool>> {
    ScrollLists() {
        const auto* axis = IsColumn ? "Vertical" : "Horizontal";
        // Both texts end inside an open object, which the format string below closes after
        // "sizeProperty". With a layout the spacing comes from the Row or Column on the content;
        // without one the applicator is given it.
        const auto applicator =
            HasLayout ? std::string(R"("ScrollCollectionApplicator": {)")
                      : fmt::format(
                            R"("ScrollLayoutCollectionApplicator": {{"axis": "{}", "spacing": 10, "fromFarEdge": {},)",
                            axis, IsColumn);
        const auto layout = HasLayout ? fmt::format(R"("{}": {{"spacing": 10}},)", IsColumn ? "Column" : "Row") : "";
        Open(fmt::format(R"("Rect": "300 300", "ScrollView": "{}", {} "source": "robots", "sizeProperty": "size"}},
                            "ScrollCollectionFocusApplicator": {{"source": "focus", "focusAlignment": 0.5}})",
                         axis, applicator),
             fmt::format(R"({{"name": "Content", {} "children": [
                            {{"SubViewModelFactory": {{}}, "Rect": "top-left 100 100", "Label": {{}}, "TextApplicator": "id"}}]}})",
                         layout));
    }

    [[nodiscard]] Engine::ScrollView& Scroll() const { return Screen->Get<Engine::ScrollView>("List"); }
    // Content moves left in a row and up in a column, so a positive length scrolls forward on
    // either axis.
    void ScrollBy(float length) const { Scroll().ScrollBy({-length, length}); }

    /// Each item, with its distance from the head of the viewport.
    [[nodiscard]] std::string Frame() const {
        std::map<float, std::string> items;
        for (auto* label : Screen->Root.GetAllInChildren<Engine::Label>()) {
            const auto frame = label->Transform().Frame();
            const auto corner = frame.Min + Scroll().Content().Frame().Min;
            // The y axis points up, so in a column the distance is taken from the top of the 300
            // viewport to the top edge of the label. As a map key it also sorts the items.
            items[IsColumn ? 300 - corner.y - frame.Size.y : corner.x] = label->Text();
        }
        // Adding 0 turns a negative zero into a plain one, which would otherwise print as "-0".
        return Text::Join(items, " ",
                          [](const auto& item) { return fmt::format("{}@{:.0f}", item.second, item.first + 0); });
    }

    const bool HasLayout = std::get<0>(GetParam());
    const bool IsColumn = std::get<1>(GetParam());
    const std::vector<int> Ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
};

// Ten items of 100 with nine gaps of 10 make 1090. Scrolled by 250, item 2 stands at 220 - 250 =
// -30 and item 5 just touches the far edge at 300, so four objects are needed at most. The end is
// 1090 - 300 = 790, which puts item 7 at -20.
TEST_P(ScrollLists, KeepObjectsOnlyForWhatShows) {
    Show(Ten);
    EXPECT_EQ(Frame(), "0@0 1@110 2@220");
    EXPECT_EQ(Scroll().Content().Size()[IsColumn], 1090);

    ScrollBy(250);
    EXPECT_EQ(Frame(), "2@-30 3@80 4@190 5@300");
    Show(Ten);
    EXPECT_EQ(Frame(), "2@-30 3@80 4@190 5@300");
    if (HasLayout) {
        // The filler stands in for items 0 and 1 and the gap between them: 100 + 10 + 100.
        EXPECT_EQ(Screen->Get<Engine::RectTransform>("StartFiller").Size()[IsColumn], 210);
    }

    ScrollBy(5000);
    EXPECT_EQ(Frame(), "7@-20 8@90 9@200");
    ScrollBy(-5000);
    EXPECT_EQ(Frame(), "0@0 1@110 2@220");
    EXPECT_EQ(ObjectsMade(), 4);
    EXPECT_EQ(Show({}), "");
}

TEST_P(ScrollLists, FocusWaitsForItemsAndStopsAtTheEnds) {
    const auto focus = GetInteger(Screen->Model, "focus");
    // The focus is set before there are items and must be applied once they arrive. An alignment
    // of 0.5 centres item 5, putting its head at (300 - 100) / 2 = 100. An index of 99 stops at
    // the end of the content.
    focus->SetValue(5);
    Show(Ten);
    EXPECT_EQ(Frame(), "4@-10 5@100 6@210");

    focus->SetValue(99);
    EXPECT_EQ(Frame(), "7@-20 8@90 9@200");

    Show({0, 1});
    Step();
    EXPECT_EQ(Frame(), "0@0 1@110");
}

INSTANTIATE_TEST_SUITE_P(LayoutAndAxis, ScrollLists, testing::Combine(testing::Bool(), testing::Bool()));

TEST_F(Lists, ScrollListKeepsAnEmptySlotForAnItemWithoutPrototype) {
    Open(fmt::format(R"("Rect": "250 100", "ScrollView": "Horizontal", {},
                        "ScrollLayoutCollectionApplicator": {{"source": "robots", "sizeProperty": "size"}})",
                     Variants),
         fmt::format(R"({{"children": [{}]}})", VariantItems));
    Robots->Insert(0, 6);
    // Without a kind there is no prototype for item 1, but its 100 stays reserved. The viewport of
    // 250 therefore shows items 0 and 2 only; had the gap closed up, a third A would appear.
    GetString(*Robots->GetItem(1), "kind")->SetValue(std::nullopt);
    Robots->Notify();
    EXPECT_EQ(Screen->Shown(), "A A");

    Screen->Get<Engine::ScrollView>("List").ScrollBy({-320, 0});
    EXPECT_EQ(Screen->Shown(), "A A A");
}

}  // namespace
}  // namespace Korvath::Bindings
