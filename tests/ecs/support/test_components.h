/*
 * Supplies the component, tag, buffer item and managed types that the tests store, a factory that
 * records what it makes and destroys, and helpers that turn results into plain vectors and
 * messages for comparison.
 */
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "ecs/loop.h"

namespace Korvath::Ecs {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// Entity.
inline void PrintTo(Entity entity, std::ostream* stream) {
    *stream << entity.ToString();
}

namespace Samples {

struct Health {
    static constexpr ComponentName TypeName = "Samples.Health";
    int Value = 0;
};

struct OldHealth {
    static constexpr ComponentName TypeName = "Samples.OldHealth";
    int Value = 0;
};

struct Marked {
    static constexpr TagName TypeName = "Samples.Marked";
};

struct Hit {
    static constexpr BufferItemName TypeName = "Samples.Hit";
    int Value = 0;
};

struct Puppet {
    static constexpr ManagedName TypeName = "Samples.Puppet";
    Entity Owner;
};

/// Keeps a record of its work, and lets a test step in after each puppet made and each batch destroyed.
struct PuppetFactory final : IManageComponentFactory<Puppet> {
    // Stores and notes each puppet before the hook runs, so if AfterCreate throws, the slots
    // filled so far can still be destroyed and the later ones are left as they came.
    void Create(EntityBatch entities, std::span<std::shared_ptr<Puppet>> items) override {
        for (int i = 0; i < entities.Length(); ++i) {
            items[i] = std::make_shared<Puppet>(Puppet{entities[i]});
            Made.push_back(entities[i]);
            AfterCreate();
        }
    }

    // Notes the whole batch before the hook, so the record is complete even if AfterDestroy
    // throws. Each item is dereferenced, so none may be null.
    void Destroy(std::span<const std::shared_ptr<Puppet>> items) override {
        for (const auto& item : items) {
            Destroyed.push_back(item->Owner);
        }
        AfterDestroy();
    }

    std::vector<Entity> Made;
    std::vector<Entity> Destroyed;
    std::function<void()> AfterCreate = [] {};
    std::function<void()> AfterDestroy = [] {};
};

inline std::vector<Entity> Ids(std::initializer_list<std::uint32_t> ids) {
    std::vector<Entity> entities;
    for (const auto id : ids) {
        entities.push_back({id});
    }
    return entities;
}

/// The message of the `Error` that the action throws.
template <typename Error, typename Action>
std::string FailureOf(Action action) {
    // An exception of another type passes through to the caller.
    try {
        action();
    } catch (const Error& error) {
        return error.Message();
    }
    return "nothing was thrown";
}

/// The `Value` of each element of anything indexed.
template <typename Rows>
std::vector<int> ValuesOf(const Rows& rows) {
    std::vector<int> values;
    for (int i = 0; i < rows.Length(); ++i) {
        values.push_back(rows[i].Value);
    }
    return values;
}

}  // namespace Samples
}  // namespace Korvath::Ecs
