/*
 * Checks how a Loop steps its systems and how a World ends them. A Scripted system runs a test's
 * lambda on a group of marked entities with health and writes its name to a shared log, which the
 * test compares with the expected order. Between two systems the lock is released and the next
 * group is refreshed, so group lengths show what each system could see. The last tests cover the
 * order in which a world gives up its arena, systems, objects and entities.
 */
#include <gtest/gtest.h>

#include "ecs/support/test_components.h"

namespace Korvath::Ecs::Samples {
namespace {

using Log = std::vector<std::string>;

/// Runs what the test gives it over all marked entities with health.
class Scripted final : public ComponentSystem {
public:
    Scripted(Log& log, std::string name, bool lockWorld = true)
        : ComponentSystem(lockWorld), _log(log), _name(std::move(name)) {}

    using ComponentSystem::Arena;
    using ComponentSystem::CreateGroup;
    using ComponentSystem::TimeDelta;

    // Both hooks start as lambdas that do nothing, since calling an empty std::function would
    // throw.
    std::function<void(Group&)> Script = [](Group&) {};
    std::function<void()> AtEnd = [] {};

private:
    void Initialize() override { _group = &CreateGroup().Require<Health>().RequireTag<Marked>(); }
    // Runs AtEnd before logging, so whatever the hook logs stands ahead of the end line.
    void Terminate() override {
        AtEnd();
        _log.push_back("end " + _name);
    }
    void Execute() override {
        _log.push_back(_name);
        Script(*_group);
    }

    Log& _log;
    std::string _name;
    Group* _group = nullptr;
};

struct Listener final : ILoopEventListener {
    explicit Listener(std::function<void()> action) : Action(std::move(action)) {}
    void OnEvent(LoopEvent) override { Action(); }
    std::function<void()> Action;
};

class LoopTest : public testing::Test {
protected:
    LoopTest() {
        world.AddComponent(robot, Health{10});
        world.AddTag<Marked>(robot);
    }

    // Declared before the world and so destroyed after it, because systems still log while the
    // world ends.
    Log log;
    World world;
    Loop& loop = world.GetOrCreateLoop<Loop>();
    Entity robot = world.CreateEntity();
};

TEST_F(LoopTest, ASystemSeesWhatThoseBeforeItDidInTheSameStep) {
    auto& first = loop.AddSystem<Scripted>(log, "first");
    first.Script = [&](Group& group) {
        // Health starts at 10 and the step lasts 5, so 15 is written in place and then copied to
        // OldHealth.
        group.GetComponentsAccess<Health>()[0].Value += static_cast<int>(first.TimeDelta());
        group.AddComponents<OldHealth>();
        group.CopyComponents<Health, OldHealth>();
        group.RemoveTags<Marked>();
        // The system holds the lock, so the tag goes only when its run is over, in time for the
        // second system's group.
        EXPECT_TRUE(world.HasTag<Marked>(robot));
    };
    loop.AddSystem<Scripted>(log, "second").Script = [](Group& group) { EXPECT_EQ(group.Length(), 0); };

    loop.Execute(5);

    EXPECT_EQ(log, (Log{"first", "second"}));
    EXPECT_EQ(world.GetComponentOrDefault<OldHealth>(robot).Value, 15);
}

TEST_F(LoopTest, ASystemWithoutALockRemovesAtOnce) {
    loop.AddSystem<Scripted>(log, "only", false).Script = [&](Group& group) {
        group.RemoveComponents<Health>();
        EXPECT_FALSE(world.HasComponent<Health>(robot));
        // The group keeps the length from its last refresh even though the row is gone.
        EXPECT_EQ(group.Length(), 1);
    };
    loop.Execute(0);
    EXPECT_EQ(log, Log{"only"});
}

TEST_F(LoopTest, AThrowingSystemLeavesTheWorldUnlockedAndTheNextStepWhole) {
    Listener after([&] { log.push_back("after"); });
    const auto subscription = loop.Events().Subscribe(LoopEvent::AfterExecute, after);
    auto& faulty = loop.AddSystem<Scripted>(log, "faulty");
    faulty.Script = [&](Group& group) {
        if (group.Length() > 0) {
            (void)faulty.Arena().TakeCopy(group.GetComponents<Health>());
            // Still carried out when the throw releases the lock, so the group is empty in the
            // second step and the system does not throw again.
            group.RemoveTags<Marked>();
            throw FormatException("broken");
        }
    };
    loop.AddSystem<Scripted>(log, "next");

    EXPECT_THROW(loop.Execute(0), FormatException);
    EXPECT_FALSE(world.TableManager().IsLocked());
    EXPECT_EQ(faulty.Arena().Position(), NativeMemory::ArenaPosition{});
    EXPECT_EQ(world.ViewArena().Position(), NativeMemory::ArenaPosition{});

    loop.Execute(0);
    // The first step skips next but still raises AfterExecute; the second runs whole.
    EXPECT_EQ(log, (Log{"faulty", "after", "faulty", "next", "after"}));
}

TEST_F(LoopTest, AListenerCannotStepAnotherLoop) {
    struct OtherLoop : Loop {};
    auto& other = world.GetOrCreateLoop<OtherLoop>();
    ASSERT_NE(&other, &loop);
    ASSERT_EQ(&world.GetOrCreateLoop<OtherLoop>(), &other);

    Listener before([&] { other.Execute(0); });
    auto subscription = loop.Events().Subscribe(LoopEvent::BeforeExecute, before);
    EXPECT_THROW(loop.Execute(0), InvalidOperationException);
    subscription.Dispose();
    EXPECT_NO_THROW(loop.Execute(0));
}

// The parent adds one child per step: the first runs in step two, and the one added in step two
// does not run yet.
TEST_F(LoopTest, ASystemAddedDuringAStepWaitsForTheNext) {
    loop.AddSystem<Scripted>(log, "parent").Script = [&](Group&) { loop.AddSystem<Scripted>(log, "child"); };
    loop.Execute(0);
    loop.Execute(0);
    EXPECT_EQ(log, (Log{"parent", "parent", "child"}));
}

TEST_F(LoopTest, AGroupMadeDuringARunIsRefreshedFromTheNextRunOn) {
    auto& system = loop.AddSystem<Scripted>(log, "only");
    Group* late = nullptr;
    system.Script = [&](Group&) {
        if (late == nullptr) {
            late = &system.CreateGroup().Require<Health>();
        }
        log.push_back(std::to_string(late->Length()));
    };
    loop.Execute(0);
    loop.Execute(0);
    EXPECT_EQ(log, (Log{"only", "0", "only", "1"}));
}

TEST(LoopManager, HandsBackTheLoopThatItReplaces) {
    World world;
    auto& first = world.GetOrCreateLoop<Loop>();
    // Owning the old loop here keeps first a valid reference for the comparisons that follow.
    auto replaced = world.LoopManager().AddLoop(std::make_unique<Loop>());
    EXPECT_EQ(replaced.get(), &first);
    EXPECT_NE(world.LoopManager().GetLoop<Loop>(), &first);
    EXPECT_EQ(&world.GetOrCreateLoop<Loop>(), world.LoopManager().GetLoop<Loop>());
}

// Covers an explicit Dispose followed by the destructor, and the destructor alone. No puppet is
// made, yet the factory is called to destroy once.
TEST(World, EndsItsSystemsOnceAndThenItsObjects) {
    for (const bool disposeFirst : {true, false}) {
        Log log;
        {
            World world;
            auto factory = std::make_shared<PuppetFactory>();
            factory->AfterDestroy = [&] { log.push_back("objects"); };
            world.SetupManagedFactory<Puppet>(std::move(factory));
            world.GetOrCreateLoop<Loop>().AddSystem<Scripted>(log, "a");
            world.GetOrCreateLoop<Loop>().AddSystem<Scripted>(log, "b");
            if (disposeFirst) {
                world.Dispose();
            }
        }
        EXPECT_EQ(log, (Log{"end a", "end b", "objects"}));
    }
}

TEST(World, FreesItsViewArenaThenEndsItsSystemsThenHandsOverItsObjectsAndForgetsItsEntitiesLast) {
    Log log;
    World world;
    const auto robot = world.CreateEntity();
    auto factory = std::make_shared<PuppetFactory>();
    factory->AfterDestroy = [&] { log.push_back(world.IsAlive(robot) ? "objects, entities known" : "objects"); };
    world.SetupManagedFactory<Puppet>(std::move(factory));
    world.AddManagedComponents<Puppet>(AsSlice(robot), true);
    world.GetOrCreateLoop<Loop>().AddSystem<Scripted>(log, "a").AtEnd = [&] {
        try {
            (void)world.ViewArena().Take<int>(1);
        } catch (const MissingObjectException&) {
            log.push_back("arena gone");
        }
    };

    world.Dispose();
    // A second Dispose must add nothing to the log.
    world.Dispose();
    EXPECT_EQ(log, (Log{"arena gone", "end a", "objects, entities known"}));
    EXPECT_FALSE(world.IsAlive(robot));
}

}  // namespace
}  // namespace Korvath::Ecs::Samples
