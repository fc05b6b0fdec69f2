/*
 * Builds a table of typed properties and checks how its changes reach subscribers. Property
 * handles are taken from the table by name and type, subscriptions are kept in a collection that
 * releases them together, and collection edits are published by Notify. Several tests destroy the
 * table while handles, locks or subscriptions are still alive, because those must stay usable or
 * be cut in a defined way.
 */
#include "bindings/table.h"

#include <gmock/gmock.h>

#include "bindings/collection_extensions.h"
#include "bindings/expression.h"
#include "engine/support/log_capture.h"

namespace Korvath::Bindings {
namespace {

using testing::ElementsAre;
using enum PropertyType;

struct Hangar : testing::Test {
    static void Fill(int id, IViewModel& item) { GetInteger(item, "id")->SetValue(id); }

    [[nodiscard]] std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& item : Enumerate(*Robots)) {
            ids.push_back(GetInteger(*item, "id")->Value());
        }
        return ids;
    }

    // Has to be declared before Model, whose initializer copies it; members are initialized in the
    // order of declaration.
    const StoredNode Slot{{"tier", Integer, 4}};
    Testing::LogCapture Logged;
    std::optional<Table> Model{StoredNode{
        {"robots", Collection, {}, {{"id", Integer}, {"slots", Collection, {}, Slot, {Slot, Slot}}}},
        {"close", Event},
        {"gold", Integer, 5},
        {"gold", String},
    }};
    CollectionProperty Robots = GetMutableCollection(*Model, "robots");
    // Declared last and so destroyed first, which ends the subscriptions while Robots and the
    // table still exist.
    DisposableCollection Lifetime;
};

TEST_F(Hangar, PropertyIsFoundByPathAndType) {
    EXPECT_EQ(GetInteger(*Model, "gold")->Value(), 5);
    EXPECT_EQ(GetString(*Model, "gold")->Value(), std::nullopt);
    EXPECT_EQ(GetBoolean(*Model, "gold", false), nullptr);
    EXPECT_THAT([&] { (void)GetBoolean(*Model, "gold"); },
                testing::ThrowsMessage<BindingNotFoundException>(
                    "Property 'Unknown:" + std::to_string(NameId("gold").Id()) + "' of type Boolean not found"));

    std::vector<PropertyKey> keys;
    Model->Schema().GetNestedSchema({"robots", Collection})->GetProperties(keys);
    EXPECT_THAT(keys, ElementsAre(PropertyKey{"id", Integer}, PropertyKey{"slots", Collection}));
    EXPECT_THROW(Table({{"odd", PropertyType(9)}}), ArgumentException);
}

TEST_F(Hangar, LockDeliversValuesThenEventsThenCollections) {
    std::string heard;
    const auto gold = GetInteger(*Model, "gold");
    Lifetime.Retain(Robots, [&] { heard += "robots"; });
    Lifetime.Retain(GetEvent(*Model, "close"), [&] { heard += "close "; });
    Lifetime.Retain(gold, [&](int value) { heard += std::to_string(value) + " "; });

    // Setting the value it already has notifies nobody, so no "5" is heard.
    gold->SetValue(5);
    {
        // Notifications wait until this lock goes out of scope. The order of the calls below is
        // then lost: the two writes to the gold merge into one "7", and the collection comes last
        // although it was notified first.
        const auto lock = Model->Lock();
        Robots->Notify();
        GetEvent(*Model, "close")->Dispatch();
        gold->SetValue(6);
        gold->SetValue(7);
    }
    EXPECT_EQ(heard, "7 close robots");
}

TEST_F(Hangar, RemovedItemsLiveUntilNotifyAndTheirIndexesAreReused) {
    std::vector<std::vector<int>> seen;
    AppendReadonly(Append(*Robots, 1, Fill), std::vector{2, 3}, Fill);
    const auto removed = Robots->GetItem(1);
    const int index = Model->Context().GetDataIndex(*removed);
    Lifetime.Retain(Robots, [&] {
        seen.push_back(Ids());
        EXPECT_EQ(Model->Context().GetDataIndex(*removed), index);
    });

    RemoveAt(*Robots, 1).Notify();
    // The subscriber has to go before the next Notify, as it expects the removed item to have its
    // index still, and that index becomes -1 after the first flush.
    Lifetime.Release();

    EXPECT_THAT(seen, ElementsAre(ElementsAre(1, 3)));
    EXPECT_EQ(Model->Context().GetDataIndex(*removed), -1);
    // Two items are left, so removing two from position 1 would run past the end.
    EXPECT_THROW(Robots->Remove(1, 2), IndexOutOfRangeException);
    Map(*Robots, std::vector{8}, Fill).Notify();
    EXPECT_THAT(Ids(), ElementsAre(8));
    EXPECT_EQ(Model->Context().GetDataIndex(*Robots->GetItem(0)), index);
}

TEST_F(Hangar, SubscriberMayCloseTheScreenDuringTheFlush) {
    // The handler ends its own subscription and destroys the table while the lock is still
    // flushing into it. The pending change of the robots must then be dropped without touching the
    // table, and the collection handle reads as empty.
    Lifetime.Retain(GetInteger(*Model, "gold"), [&](int) {
        Lifetime.Release();
        Model.reset();
    });
    {
        const auto lock = Model->Lock();
        GetInteger(*Model, "gold")->SetValue(6);
        Append(*Robots, 1, Fill).Notify();
    }
    EXPECT_FALSE(Model);
    EXPECT_EQ(Robots->Length(), 0);
}

TEST_F(Hangar, ItemsGetTheirOwnCopiesOfNestedItems) {
    Robots->Insert(0, 2);
    const auto tierOf = [&](int robot) {
        return GetInteger(*GetCollection(*Robots->GetItem(robot), "slots")->GetItem(1), "tier");
    };
    tierOf(0)->SetValue(9);
    EXPECT_EQ(tierOf(1)->Value(), 4);
}

TEST_F(Hangar, PropertiesOutliveTheirTable) {
    const auto gold = GetInteger(*Model, "gold");
    // Ties the items to Lifetime: releasing it at the end of the test empties the collection. The
    // two items inserted here vanish earlier, with the table, so the later Append leaves just the
    // 3.
    ClearWith(Robots, Lifetime).Insert(0, 2);
    Lifetime.Retain(gold, [] { ADD_FAILURE(); });
    Model->SetOwner("Hangar", "_table");

    Model.reset();
    gold->SetValue(8);
    Append(*Robots, 3, Fill).Notify();

    EXPECT_EQ(gold->Value(), 8);
    EXPECT_THAT(Ids(), ElementsAre(3));
    EXPECT_THAT(Logged.Texts(), ElementsAre("Subscription at 'Hangar' is leaked with 'AnonymousSubscriber'"));
    Lifetime.Release();
    EXPECT_EQ(Robots->Length(), 0);
}

/// Whether the gold is above 5.
struct RichEnough final : ValueExpression<bool> {
    explicit RichEnough(IntegerProperty gold) : Gold(std::move(gold)) {}

    // Computed from the gold on each call, so it is right even while nobody is subscribed and the
    // expression is not bound.
    [[nodiscard]] bool Value() const override { return Gold->Value() > 5; }
    void Bind() override {
        Lifetime().Retain(Gold, *this);
        ++Binds;
    }

    IntegerProperty Gold;
    int Binds = 0;
};

// Two subscribers hear two changes, which makes 4, although going from 6 to 7 leaves the value
// true: a change of the source is passed on without comparing results. Bind runs once, for the
// first subscriber. With both gone the expression lets go of the gold, so destroying the table
// logs no leak.
TEST_F(Hangar, ExpressionListensToItsSourceOnlyWhileItIsHeard) {
    RichEnough rich(GetInteger(*Model, "gold"));
    int heard = 0;
    auto first = rich.Subscribe([&] { ++heard; });
    auto second = rich.Subscribe([&] { ++heard; });

    rich.Gold->SetValue(6);
    rich.Gold->SetValue(7);
    first.Dispose();
    second.Dispose();
    rich.Gold->SetValue(8);
    EXPECT_EQ(heard, 4);
    EXPECT_EQ(rich.Binds, 1);

    Model->SetOwner("Hangar", "_table");
    Model.reset();
    EXPECT_THAT(Logged.Texts(), testing::IsEmpty());
    EXPECT_TRUE(rich.Value());
}

TEST_F(Hangar, ConditionsTestAPropertyByItsType) {
    const auto gold = GetInteger(*Model, "gold");
    // The type is passed apart from the property, so a condition can be tried as a type that the
    // property does not have.
    const auto matches = [&](Condition condition, PropertyType type) { return condition.Match(gold.get(), type); };

    EXPECT_FALSE(matches({.Operator{ConditionType::Greater}, .Int = 5}, Integer));
    EXPECT_TRUE(matches({.Operator{ConditionType::Greater, true}, .Int = 5}, Integer));
    EXPECT_TRUE(matches({.Operator{ConditionType::Less}, .Int = 6}, Integer));
    EXPECT_TRUE(matches({.Operator{.Inverse = true}, .Float = 5}, Float));
    EXPECT_FALSE(matches({.Operator{.Inverse = true}}, Collection));
}

}  // namespace
}  // namespace Korvath::Bindings
