#pragma once

#include <vector>

#include "app/battle/hud/robot_anchor.h"
#include "app/battle/views/presentation_system.h"
#include "ecs/algorithms/entity_collections.h"

namespace Korvath::App {

class IBattleCatalogService;

/// A collection with one item for each entity of a group, and a `Row` that holds the item's properties. An entity keeps
/// its item for as long as it stays; new ones come last.
template <typename Row>
class EntityItems {
public:
    explicit EntityItems(Bindings::CollectionProperty collection) : _collection(std::move(collection)) {}

    /// Makes new rows by `make(entity, item)`, and calls `update(row, position in the batch)` for all. The collection
    /// is notified only if an item came or went.
    template <typename Make, typename Update>
    void Follow(Ecs::EntityBatch entities, Make make, Update update) {
        bool hasChanged = false;
        for (int i = Count() - 1; i >= 0; --i) {
            if (Ecs::IndexOf(entities, _rows[i].first) < 0) {
                _rows.erase(_rows.begin() + i);
                _collection->Remove(i, 1);
                hasChanged = true;
            }
        }
        for (int i = 0; Count() < entities.Length(); ++i) {
            if (std::ranges::count(_rows, entities[i], &Entry::first) == 0) {
                _collection->Insert(Count(), 1);
                _rows.emplace_back(entities[i], make(entities[i], _collection->GetItem(Count())));
                hasChanged = true;
            }
        }
        for (auto& [entity, row] : _rows) {
            update(row, Ecs::IndexOf(entities, entity));
        }
        if (hasChanged) {
            _collection->Notify();
        }
    }

    /// Leaves the items as they are.
    void DropRows() { _rows.clear(); }

private:
    using Entry = std::pair<Ecs::Entity, Row>;

    [[nodiscard]] int Count() const { return static_cast<int>(_rows.size()); }

    Bindings::CollectionProperty _collection;
    /// Parallel to the items.
    std::vector<Entry> _rows;
};

/// Keeps a health bar, with the visible status effects, over every robot that has a view.
class RobotStatsSystem final : public PresentationSystem {
public:
    static inline const Bindings::NameId RobotsCollectionId{"battle/robots"};
    static inline const Bindings::NameId RobotId{"robot/id"};
    static inline const Bindings::NameId RobotTeamId{"robot/team"};
    static inline const Bindings::NameId RobotDurabilityId{"robot/durability"};
    static inline const Bindings::NameId RobotMaxDurabilityId{"robot/max-durability"};
    static inline const Bindings::NameId RobotShieldId{"robot/shield"};
    static inline const Bindings::NameId RobotMaxShieldId{"robot/max-shield"};
    static inline const Bindings::NameId& RobotAnchorIsVisibleId = RobotAnchor::RobotAnchorIsVisibleId;
    static inline const Bindings::NameId& RobotAnchorVerticalId = RobotAnchor::RobotAnchorVerticalId;
    static inline const Bindings::NameId& RobotAnchorHorizontalId = RobotAnchor::RobotAnchorHorizontalId;
    static inline const Bindings::NameId RobotStatusEffectsId{"robots/status-effects"};
    static inline const Bindings::NameId RobotStatusEffectsOverflowId{"robots/status-effects-overflow"};
    static inline const Bindings::NameId RobotStatusEffectsMaxAmountId{"robots/status-effects-max-amount"};
    static inline const Bindings::NameId StatusEffectId{"status-effect/id"};
    static inline const Bindings::NameId StatusEffectInfluenceTypeId{"status-effect/influence-type"};

    /// The properties of one item of "battle/robots".
    struct RobotStatsViewModel : RobotAnchor {
        RobotStatsViewModel(Ecs::Entity robot, std::shared_ptr<Bindings::IViewModel> item);

        /// Null for an item that cannot be locked.
        std::shared_ptr<Bindings::ILockableViewModel> Lockable;
        Bindings::IntegerProperty Team;
        Bindings::FloatProperty Durability;
        Bindings::FloatProperty MaxDurability;
        Bindings::FloatProperty Shield;
        Bindings::FloatProperty MaxShield;
        Bindings::CollectionProperty StatusEffects;
        Bindings::IntegerProperty StatusEffectsMaxAmount;
        Bindings::BooleanProperty StatusEffectsOverflow;
        /// The effects listed, parallel to `StatusEffects`.
        std::vector<Ecs::ComponentType> EffectsMap;
    };

    RobotStatsSystem(Engine::Ref<Engine::Camera> camera, const Bindings::IViewModel& viewModel)
        : _camera(std::move(camera)), _items(GetMutableCollection(viewModel, RobotsCollectionId)) {}

private:
    void Initialize() override;
    void Execute() override;
    /// Whether the list of icons changed. It is not notified yet.
    [[nodiscard]] bool ShowStatusEffects(RobotStatsViewModel& item, Ecs::Entity robot) const;

    Engine::Ref<Engine::Camera> _camera;
    EntityItems<RobotStatsViewModel> _items;
    Ecs::Group* _group = nullptr;
};

/// Keeps a perk button for each of the player's robots that has a view.
class PerkViewSystem final : public PresentationSystem {
public:
    struct Properties {
        static inline const Bindings::NameId PerksProperty{"perks"};
        static inline const Bindings::NameId RobotIdProperty{"perk/robot-id"};
        static inline const Bindings::NameId PerkIdProperty{"perk/perk-id"};
        static inline const Bindings::NameId ProgressProperty{"perk/progress"};
        static inline const Bindings::NameId IsReadyProperty{"perk/is-ready"};
        static inline const Bindings::NameId OnClickProperty{"perk/on-click"};
        static inline const Bindings::NameId EntityIdProperty{"perk/entity-id"};
    };

    PerkViewSystem(const Bindings::IViewModel& viewModel, const IBattleCatalogService& catalogService)
        : _catalogService(catalogService), _perks(GetMutableCollection(viewModel, Properties::PerksProperty)) {}

private:
    struct Perk {
        Bindings::FloatProperty Progress;
        Bindings::BooleanProperty IsReady;
        Subscription Click;
    };

    void Initialize() override;
    void Terminate() override { _perks.DropRows(); }
    void Execute() override;
    [[nodiscard]] Perk MakePerk(Ecs::Entity robot, const Bindings::IViewModel& item);
    void OnPerkClick(Ecs::Entity robot);

    const IBattleCatalogService& _catalogService;
    EntityItems<Perk> _perks;
    Ecs::Group* _group = nullptr;
};

}  // namespace Korvath::App
