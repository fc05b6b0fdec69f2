/*
 * Runs long random sequences of operations on a World and on a model made of maps, and compares
 * the two after each step. Step draws one operation and applies it to both sides, CheckTables
 * compares keys and values, and CheckView compares what views list, read and write. The model has
 * to copy the world's timing as well: deletions wait for the last unlock, and rows of dead
 * entities stay until a sweep reaches their table.
 */
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "ecs/support/test_components.h"

namespace Korvath::Ecs::Samples {
namespace {

using Ints = std::vector<int>;
using Batch = std::vector<Entity>;

/// Does the same random things to a world and to plain maps. In the maps every row is a list of numbers: one for a
/// health, none for a tag or a puppet, the items for a buffer.
class WorldAgainstModel : public testing::TestWithParam<unsigned> {
protected:
    // The order is that in which the constructor makes the tables, and ToggleLock relies on it to
    // know which table a sweep reaches next.
    enum Kind { Dense, Tag, Buffers, Managed, KindCount };

    struct Table {
        ComponentType Type;
        std::map<Entity, Ints> Rows;
        // Rows that wait for the last unlock. Writing such a row again does not take it out, so it
        // still goes at the flush.
        std::set<Entity> Deleted;
    };

    WorldAgainstModel() {
        tables[Dense].Type = world.GetComponentType<Health>();
        tables[Tag].Type = world.GetTagComponentType<Marked>();
        tables[Buffers].Type = world.GetBufferComponentType<Hit>();
        tables[Managed].Type = world.TableManager().GetManagedComponentType<Puppet>();
        world.SetupManagedFactory<Puppet>(factory);
        for (const bool useCache : {true, false}) {
            // Index 0 caches its positions and index 1 does not; the test picks one of the two at
            // random each step.
            auto& view = views.emplace_back(world.CreateView(Allocator::Persistent, useCache));
            view.Require<Health>().ExcludeTag<Marked>().RequireBuffer<Hit>().RequireManaged<Puppet>();
            healthViews.emplace_back(world.CreateView(Allocator::Persistent, useCache)).Require<Health>();
        }
    }

    int Below(int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); }

    /// Some of the latest entities, dead or alive, in any order.
    Batch Pick() {
        // Drawing from the last 40 makes batches meet the same rows again, and known never loses
        // the dead. At most 11 entities come out, or none.
        Batch batch(known.end() - std::min<std::ptrdiff_t>(std::ssize(known), 40), known.end());
        std::ranges::shuffle(batch, random);
        batch.resize(std::min<std::size_t>(batch.size(), Below(12)));
        return batch;
    }

    void Flush() {
        for (auto& table : tables) {
            for (const auto entity : std::exchange(table.Deleted, {})) {
                table.Rows.erase(entity);
            }
        }
    }

    void Delete(Table& table, const Batch& batch) {
        for (const auto entity : batch) {
            if (table.Rows.contains(entity)) {
                table.Deleted.insert(entity);
            }
        }
        if (locks == 0) {
            Flush();
        }
    }

    // The map is sorted by entity, so the keys come out in the order in which the tables hold
    // theirs.
    static Batch KeysOf(const Table& table) {
        Batch keys;
        for (const auto& [entity, row] : table.Rows) {
            keys.push_back(entity);
        }
        return keys;
    }

    void Spawn() {
        Batch batch(Below(4));
        world.CreateEntities(batch);
        for (const auto entity : batch) {
            ASSERT_TRUE(alive.insert(entity).second);
            known.push_back(entity);
        }
    }

    // Kills a third of the batch, at most 3 of 11. Rows of the dead stay in the model, as in the
    // world, until a sweep.
    void Destroy(Batch batch) {
        batch.resize(batch.size() / 3);
        world.DestroyEntities(batch);
        for (const auto entity : batch) {
            alive.erase(entity);
        }
    }

    void Add(Kind kind, const Batch& batch) {
        auto& rows = tables[kind].Rows;
        // Dead entities get rows too. An existing row is left as it is; AddHealth then overwrites
        // it, and PushHits builds on it.
        for (const auto entity : batch) {
            rows.try_emplace(entity);
        }
        if (kind == Dense) {
            AddHealth(batch);
        } else if (kind == Tag) {
            world.AddTags<Marked>(batch, false);
        } else if (kind == Managed) {
            world.AddManagedComponents<Puppet>(batch, false);
        } else {
            PushHits(batch);
        }
    }

    /// Sometimes with values in order, sometimes with the default for all.
    void AddHealth(Batch batch) {
        auto& rows = tables[Dense].Rows;
        const bool sorted = Below(3) == 0;
        if (sorted) {
            std::ranges::sort(batch);
        }
        if (Below(5) == 0) {
            for (const auto entity : batch) {
                rows[entity] = {0};
            }
            world.AddComponents<Health>(batch, sorted);
            return;
        }
        std::vector<Health> values;
        for (const auto entity : batch) {
            rows[entity] = {values.emplace_back(Health{Below(1000)}).Value};
        }
        world.AddComponents<Health>(batch, values, sorted);
    }

    void PushHits(const Batch& batch) {
        auto& rows = tables[Buffers].Rows;
        const auto buffers = world.RequireBuffers<Hit>(batch, world.ViewArena(), false);
        for (int i = 0; i < buffers.Length(); ++i) {
            auto& items = rows[batch[i]];
            const int other = Below(buffers.Length());
            // Copied before any write, since other may be i itself. The source and the target
            // share a pool, so a push may move what it reads.
            if (const Ints copy = rows[batch[other]]; Below(8) == 0) {
                buffers[i].Reset(buffers[other].Items());
                items = copy;
            } else if (items.size() < 20) {
                buffers[i].Push(buffers[other].Items());
                items.insert(items.end(), copy.begin(), copy.end());
            } else {
                // Keeps rows short: of 20 items the first and the last 4 stay, and the push below
                // makes 6.
                buffers[i].Erase(1, 15);
                items.erase(items.begin() + 1, items.begin() + 16);
            }
            buffers[i].Push({items.emplace_back(Below(1000))});
        }
    }

    void Copy(Table& table, const Batch& batch) {
        // Managed rows cannot be copied, and the world throws for them.
        if (batch.size() < 2 || &table == &tables[Managed]) {
            return;
        }
        const bool hasRow = table.Rows.contains(batch[0]);
        ASSERT_EQ(world.CopyComponent(table.Type, batch[0], batch[1]), hasRow);
        if (hasRow) {
            table.Rows[batch[1]] = table.Rows[batch[0]];
        }
    }

    void ToggleLock() {
        // Without a lock this always takes one; with one it nests deeper one time in four and
        // otherwise releases one.
        if (locks == 0 || Below(4) == 0) {
            ++locks;
            world.Lock();
            return;
        }
        world.Unlock();
        if (--locks == 0) {
            auto& swept = tables[sweeps++ % KindCount];
            Batch dead = KeysOf(swept);
            std::erase_if(dead, [&](Entity entity) { return alive.contains(entity); });
            // Has to run even with nothing dead, because Delete also flushes what waited for this
            // unlock.
            Delete(swept, dead);
        }
    }

    void Step() {
        const auto kind = static_cast<Kind>(Below(KindCount));
        auto& table = tables[kind];
        Batch batch = Pick();
        if (const int action = Below(100); action < 12) {
            Spawn();
        } else if (action < 20) {
            Destroy(batch);
        } else if (action < 60) {
            Add(kind, batch);
        } else if (action < 68) {
            Copy(table, batch);
        } else if (action < 80) {
            std::ranges::sort(batch);
            world.TableManager().DeleteRows(table.Type, batch);
            Delete(table, batch);
        } else if (action < 84) {
            world.DropTagTable<Marked>();
            // Under a lock the tag rows outlast the drop, so the model treats it as a deletion of
            // each row.
            Delete(tables[Tag], KeysOf(tables[Tag]));
        } else if (action < 86) {
            // Takes effect even under a lock: rows stay and lose their items.
            world.ClearBuffers<Hit>();
            for (auto& [entity, items] : tables[Buffers].Rows) {
                items.clear();
            }
        } else {
            ToggleLock();
        }
    }

    void CheckTables() {
        for (const auto& table : tables) {
            // Keys include the dead not yet swept and rows waiting for a flush.
            ASSERT_EQ(world.TableManager().GetKeys(table.Type).ToArray(), KeysOf(table));
        }
        Ints healths;
        for (const auto& [entity, row] : tables[Dense].Rows) {
            // A read by entity gives the default for the dead, while the whole column still holds
            // their value.
            ASSERT_EQ(world.GetComponentOrDefault<Health>(entity).Value, alive.contains(entity) ? row[0] : 0);
            healths.push_back(row[0]);
        }
        ASSERT_EQ(ValuesOf(world.TableManager().GetRows<Health>()), healths);
        for (const auto& [entity, items] : tables[Buffers].Rows) {
            ASSERT_EQ(ValuesOf(world.GetBuffer<Hit>(entity)), items);
        }
        ASSERT_EQ(factory->Made.size() - factory->Destroyed.size(), tables[Managed].Rows.size());
    }

    /// A view of all four kinds, or of healths alone.
    void CheckView(View& view, bool ofAllKinds) {
        Batch expected = KeysOf(tables[Dense]);
        std::erase_if(expected, [&](Entity entity) {
            return !alive.contains(entity) ||
                   (ofAllKinds && (tables[Tag].Rows.contains(entity) || !tables[Buffers].Rows.contains(entity) ||
                                   !tables[Managed].Rows.contains(entity)));
        });
        view.Update();
        ASSERT_EQ(view.Entities().ToArray(), expected);
        matches += view.Length();
        // Rows that are neighbours in their table are read and written as one run, the others one by one.
        bool isRun = true;
        if (const auto keys = KeysOf(tables[Dense]); expected.size() > 1) {
            const auto first = std::ranges::lower_bound(keys, expected.front());
            const auto last = std::ranges::lower_bound(keys, expected.back());
            // With keys a, b, c, d, the entities b, c lie 1 apart and form a run, while a, c lie 2
            // apart and do not. Zero or one entity counts as a run.
            isRun = last - first == std::ssize(expected) - 1;
            ++(isRun ? runs : scattered);
        }

        const auto healths = view.GetComponents<Health>();
        const auto inPlace = view.GetComponentsAccess<Health>();
        ASSERT_EQ(inPlace.IsRun(), isRun);
        ASSERT_EQ(inPlace.Run().Length(), isRun ? view.Length() : 0);
        for (int i = 0; i < view.Length(); ++i) {
            ASSERT_EQ(isRun ? &inPlace.Run()[i] : &inPlace[i], &inPlace[i]);
            ASSERT_EQ(inPlace[i].Value, healths[i].Value);
            // Raises the copy and the model after comparing, so the write back by UpdateComponents
            // is seen by later reads.
            ASSERT_EQ(healths[i].Value++, tables[Dense].Rows[expected[i]][0]++);
        }
        view.UpdateComponents<Health>(healths);
        if (!ofAllKinds) {
            for (int i = 0; i < view.Length(); ++i) {
                // Meets the raised value in the table, which proves the write arrived, and puts it
                // back through the access.
                ASSERT_EQ(inPlace[i].Value--, tables[Dense].Rows[expected[i]][0]--);
            }
            return;
        }
        const auto hits = view.GetBuffers<Hit>();
        const auto puppets = view.GetManagedComponents<Puppet>();
        for (int i = 0; i < view.Length(); ++i) {
            ASSERT_EQ(ValuesOf(hits[i]), tables[Buffers].Rows[expected[i]]);
            ASSERT_EQ(view.GetBuffer<Hit>(i), hits[i]);
            ASSERT_EQ(puppets[i]->Owner, expected[i]);
        }
    }

    std::mt19937 random{GetParam()};
    std::shared_ptr<PuppetFactory> factory = std::make_shared<PuppetFactory>();
    World world;
    std::vector<View> views;
    std::vector<View> healthViews;
    Table tables[KindCount];
    Batch known;
    std::set<Entity> alive;
    int locks = 0;
    int sweeps = 0;
    int matches = 0;
    int runs = 0;
    int scattered = 0;
};

TEST_P(WorldAgainstModel, AgreesAfterEveryRandomOperation) {
    // A failed ASSERT in a helper only leaves that helper, so the loop itself has to stop on
    // failure.
    for (int step = 0; step < 1500 && !HasFailure(); ++step) {
        SCOPED_TRACE(step);
        Step();
        CheckTables();
        CheckView(views[Below(2)], true);
        CheckView(healthViews[Below(2)], false);
        // Frees the handles that PushHits took from this arena in the step.
        world.ViewArena().Clear();
    }
    // Guards against a run whose views stay nearly empty or see rows of one layout only.
    EXPECT_GT(matches, 500);
    EXPECT_GT(runs, 100);
    EXPECT_GT(scattered, 100);

    world.Dispose();
    std::ranges::sort(factory->Made);
    std::ranges::sort(factory->Destroyed);
    EXPECT_EQ(factory->Destroyed, factory->Made);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WorldAgainstModel, testing::Values(1U, 2U, 3U, 4U));

}  // namespace
}  // namespace Korvath::Ecs::Samples
