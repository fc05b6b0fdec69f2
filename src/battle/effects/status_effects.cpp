#include "battle/effects/status_effects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "battle/lifetime/lifetime.h"
#include "battle/robots/modifications.h"
#include "battle/rolls.h"
#include "battle/zones/components.h"
#include "engine/log.h"

namespace Korvath::Battle::StatusEffects {
namespace {

/// Where the records of one effect type lie in its table: the robot's, and the new one on another entity. -1 stands
/// for none, as for an entity that is gone.
struct RecordRows {
    int Present = -1;
    int New = -1;
};

RecordRows FindRecordRows(Ecs::World& world, ComponentType type, Entity entity, Entity holder) {
    const auto keys = world.TableManager().GetKeys(type);
    const auto rowOf = [&](Entity owner) { return world.IsAlive(owner) ? Ecs::IndexOf(keys, owner) : -1; };
    return {rowOf(entity), rowOf(holder)};
}

/// All zeros where there is none.
template <typename T>
T RecordAt(const Ecs::DenseTableData& rows, int row) {
    T record;
    if (row < 0) {
        std::memset(&record, 0, sizeof record);
    } else {
        record = rows.Rows<T>()[row];
    }
    return record;
}

/// An effect type for code that knows it only by its table.
struct EffectRules {
    EffectTraits Traits;
    bool (*ShouldBeReplaced)(const Ecs::DenseTableData& rows, RecordRows records);
};

template <typename T>
bool ShouldBeReplacedByRecord(const Ecs::DenseTableData& rows, RecordRows records) {
    return RecordAt<T>(rows, records.Present).ShouldBeReplacedBy(RecordAt<T>(rows, records.New));
}

template <typename... Effects>
constexpr auto RulesOf(EffectList<Effects...>) {
    return std::array{EffectRules{Effects::Traits, &ShouldBeReplacedByRecord<Effects>}...};
}

constexpr auto AllRules = RulesOf(AllEffects{});

/// The effect types that a world has met, by their place in `AllEffects`; the others are invalid. One entity of the
/// world carries it, made when the first effect arrives, and an entry is never changed once made.
struct EffectRegistry {
    KORVATH_BATTLE_COMPONENT(EffectRegistry);
    std::array<ComponentType, AllEffects::Count> Types{};
    /// The types asked for last and their places, by the low bits of their table index, so that the few effects that
    /// zones renew in every step are found at once. Every table reserves room for all entities, so this stays small.
    std::array<ComponentType, 8> RecentTypes{};
    std::array<std::int8_t, 8> RecentPlaces{};

    void Register(int effectIndex, ComponentType effectType) {
        Types[effectIndex] = effectType;
        Remember(effectType, effectIndex);
    }

    /// The place in `AllEffects`, or -1.
    [[nodiscard]] int PlaceOf(ComponentType type) {
        const auto slot = type.TableIndex % RecentTypes.size();
        if (RecentTypes[slot] == type) {
            return RecentPlaces[slot];
        }
        const auto found = std::ranges::find(Types, type);
        const int place = found == Types.end() ? -1 : static_cast<int>(found - Types.begin());
        Remember(type, place);
        return place;
    }

private:
    void Remember(ComponentType type, int place) {
        const auto slot = type.TableIndex % RecentTypes.size();
        RecentTypes[slot] = type;
        RecentPlaces[slot] = static_cast<std::int8_t>(place);
    }
};
static_assert(AllEffects::Count < 128);

EffectRegistry* FindRegistry(Ecs::World& world) {
    auto& tables = world.TableManager();
    const auto type = tables.GetComponentType<EffectRegistry>();
    const auto keys = tables.GetKeys(type);
    for (int i = 0; i < keys.Length(); ++i) {
        if (world.IsAlive(keys[i])) {
            return &tables.RowsOf(type).Rows<EffectRegistry>()[i];
        }
    }
    return nullptr;
}

const EffectRules* FindRules(Ecs::World& world, ComponentType type) {
    auto* registry = type.IsValid() ? FindRegistry(world) : nullptr;
    if (registry == nullptr) {
        return nullptr;
    }
    const int place = registry->PlaceOf(type);
    return place < 0 ? nullptr : &AllRules[place];
}

bool IsImmune(const Modifications::Flags& flags, const EffectTraits& traits) {
    return (traits.IsBuff && flags.HasBuffImmune()) || (traits.IsDebuff && flags.HasDebuffImmune());
}

void Hold(Ecs::World& world, StatusEffectItem& item, Entity dependentEntity) {
    if (dependentEntity.IsValid()) {
        RefDependent::IncreaseRefCounter(world, dependentEntity);
    }
    if (item.EffectHolder.IsValid()) {
        RefDependent::DecreaseRefCounter(world, item.EffectHolder);
    }
    item.EffectHolder = dependentEntity;
}

/// The by-name comparison under the rules of the type, if it has any; it tells where it found the records.
bool ShouldBeReplaced(Ecs::World& world, const EffectRules* rules, Entity entity, ComponentType effectType,
                      Entity effectHolder, std::optional<RecordRows>& found) {
    if (rules != nullptr) {
        found = FindRecordRows(world, effectType, entity, effectHolder);
        return rules->ShouldBeReplaced(world.TableManager().RowsOf(effectType), *found);
    }
    Engine::Log::Warning("[StatusEffects] Merge action for type " + std::string(GetEffectName(world, effectType)) +
                         " was not found.");
    return true;
}

/// What an effect meets on the robot: its list of effects, and its flags for the immunities.
struct Recipient {
    Ecs::BufferAccess<StatusEffectItem> Items;
    Modifications::Flags Flags;

    static Recipient Of(Ecs::World& world, Entity entity) {
        const auto items = world.GetBuffer<StatusEffectItem>(entity);
        return {items,
                items.IsValid() ? world.GetComponentOrDefault<Modifications::Flags>(entity) : Modifications::Flags{}};
    }
};

bool TryAdd(Ecs::World& world, Entity entity, const Recipient& recipient, ComponentType effectType,
            const EffectTraits& traits, float duration, const std::function<bool()>& comparator,
            Entity dependentEntity);

/// A zone renews its effects in every step, so the overwrite of a record that the robot has goes straight to its row.
void CopyRecord(Ecs::World& world, ComponentType type, Entity holder, Entity entity, RecordRows records) {
    if (records.New < 0 || records.Present < 0) {
        world.CopyComponent(type, holder, entity);
        return;
    }
    const auto& rows = world.TableManager().RowsOf(type);
    std::memcpy(rows.RowAt(records.Present), rows.RowAt(records.New), static_cast<std::size_t>(rows.Layout().Size));
}

void AddFromHolder(Ecs::World& world, Entity entity, const Recipient& recipient, ComponentType type, float duration,
                   Entity holder) {
    // The comparison finds both records, and a replacement copies between those same rows: nothing in between adds or
    // removes records of the type.
    const auto* rules = FindRules(world, type);
    std::optional<RecordRows> compared;
    const auto comparator = [&] { return ShouldBeReplaced(world, rules, entity, type, holder, compared); };
    if (TryAdd(world, entity, recipient, type, rules != nullptr ? rules->Traits : EffectTraits{}, duration,
               std::cref(comparator), Entity::Invalid)) {
        CopyRecord(world, type, holder, entity, compared ? *compared : FindRecordRows(world, type, entity, holder));
    }
}

}  // namespace

void RegisterEffectType(Ecs::World& world, int effectIndex, ComponentType effectType) {
    if (auto* registry = FindRegistry(world)) {
        registry->Register(effectIndex, effectType);
        return;
    }
    EffectRegistry registry;
    registry.Register(effectIndex, effectType);
    world.AddComponent(world.CreateEntity(), registry);
}

EffectTraits GetEffectTraits(Ecs::World& world, ComponentType effectType) {
    const auto* rules = FindRules(world, effectType);
    return rules != nullptr ? rules->Traits : EffectTraits{};
}

std::string_view GetEffectName(Ecs::World& world, ComponentType effectType) {
    const auto name = GetEffectTraits(world, effectType).Name;
    return name.empty() ? "unknown effect" : name;
}

bool GetIsVisible(Ecs::World& world, ComponentType effectType) {
    return GetEffectTraits(world, effectType).IsVisible;
}

InfluenceType GetInfluenceType(Ecs::World& world, ComponentType effectType) {
    const auto traits = GetEffectTraits(world, effectType);
    return traits.IsBuff ? InfluenceType::Positive : traits.IsDebuff ? InfluenceType::Negative : InfluenceType::Neutral;
}

int& CounterOf(StatusEffectsStats& stats, const EffectTraits& traits) {
    return traits.IsBuff ? stats.BuffsCount : traits.IsDebuff ? stats.DebuffsCount : stats.OthersCount;
}

bool HasResisted(Ecs::World& world, ComponentType type, int accuracy, Parameters::DebuffDefence defence) {
    if (!GetEffectTraits(world, type).IsDebuff) {
        return false;
    }
    const float chance =
        static_cast<float>(std::max(WrappingSubtract(defence.Value, accuracy), 0)) / 100 * defence.Coef;
    return Rolls::Resists().NextDouble() < static_cast<double>(chance);
}

void LogResisted(Ecs::World& world, ComponentType type, Entity entity) {
    world.RequireBuffer<StatusEffectResisted>(entity).Push({type});
}

bool TryResist(Ecs::World& world, Entity entity, ComponentType type, int efficiency) {
    if (!HasResisted(world, type, efficiency, world.GetComponentOrDefault<Parameters::DebuffDefence>(entity))) {
        return false;
    }
    LogResisted(world, type, entity);
    return true;
}

bool ShouldEffectBeReplaced(Ecs::World& world, Entity entity, ComponentType effectType, Entity effectHolder) {
    std::optional<RecordRows> found;
    return ShouldBeReplaced(world, FindRules(world, effectType), entity, effectType, effectHolder, found);
}

bool TryAddStatusEffect(Ecs::World& world, Entity entity, ComponentType effectType, float duration,
                        const std::function<bool()>& comparator, Entity dependentEntity) {
    return TryAdd(world, entity, Recipient::Of(world, entity), effectType, GetEffectTraits(world, effectType), duration,
                  comparator, dependentEntity);
}

namespace {

bool TryAdd(Ecs::World& world, Entity entity, const Recipient& recipient, ComponentType effectType,
            const EffectTraits& traits, float duration, const std::function<bool()>& comparator,
            Entity dependentEntity) {
    const auto& items = recipient.Items;
    if (!items.IsValid() || IsImmune(recipient.Flags, traits)) {
        return false;
    }

    for (auto& item : items.Items()) {
        if (item.EffectType == effectType) {
            if (!comparator()) {
                return false;
            }
            item.RemainingTime = duration;
            Hold(world, item, dependentEntity);
            return true;
        }
    }

    StatusEffectItem item{.EffectType = effectType, .RemainingTime = duration};
    Hold(world, item, dependentEntity);
    items.Push(item);
    world.RequireBuffer<StatusEffectAdded>(entity).Push({effectType});
    auto stats = world.GetComponentOrDefault<StatusEffectsStats>(entity);
    ++CounterOf(stats, traits);
    world.AddComponent(entity, stats);
    return true;
}

}  // namespace

void AddStatusEffectFromSpecialShot(Ecs::World& world, Entity entity, Entity effectEntity) {
    SpecialShotHolder holder;
    if (world.TryGetComponent(effectEntity, holder) &&
        (holder.IgnoreResist || !TryResist(world, entity, holder.EffectType, holder.Efficiency))) {
        AddFromHolder(world, entity, Recipient::Of(world, entity), holder.EffectType, holder.Duration, effectEntity);
    }
}

void AddStatusEffectsFromZone(Ecs::World& world, Entity entity, Entity zoneEntity) {
    const auto effects = world.GetBuffer<SpecialZoneEffectList>(zoneEntity);
    if (!world.IsAlive(zoneEntity) || !effects.IsValid()) {
        return;
    }
    // An effect that is added lengthens the robot's list but keeps its handle, and the flags change only in the next
    // step, so both are read once for all the zone's effects.
    const auto recipient = Recipient::Of(world, entity);
    for (int i = 0; i < effects.Length(); ++i) {
        AddFromHolder(world, entity, recipient, effects[i].Type, ZoneEffectDuration, zoneEntity);
    }
}

}  // namespace Korvath::Battle::StatusEffects
