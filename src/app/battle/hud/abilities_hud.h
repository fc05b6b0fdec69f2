#pragma once

#include <map>

#include "app/battle/hud/robot_anchor.h"
#include "app/ui/base/item_list.h"
#include "app/ui/base/reactive_presenter.h"
#include "battle/definitions/battle_definition.h"
#include "ecs/view.h"

namespace Korvath::App {

class HudView;
class IBattleCatalogService;
class IKernel;
class IScreenService;

/// One robot's entry: its perk and every module slot. An enemy's also leads to the enemy's squad.
class AbilityHudItemViewModel {
public:
    struct Properties {
        static inline const Bindings::NameId AbilitiesProperty{"robots/abilities"};
        static inline const Bindings::NameId OnInfoClickProperty{"robot/on-info-click"};
        static inline const Bindings::NameId AbilityIdProperty{"ability/id"};
        static inline const Bindings::NameId AbilityIsEmptyProperty{"ability/is-empty"};
    };

    AbilityHudItemViewModel(const Battle::BattleDefinition::Robot& robot, const Bindings::IViewModel& entry,
                            Bindings::ILifetime& lifetime, IScreenService& screenService, bool isEnemy);

    void SetPosition(std::optional<Engine::Vector2> projection) const { _anchor.SetPosition(projection); }
    /// The robot must have as many slots as the one that the entry was made with.
    void Refresh(const Battle::BattleDefinition::Robot& robot) const;

private:
    RobotAnchor _anchor;
    ItemList _abilities;
};

/// Shows the abilities above every robot during one arrangement.
class AbilitiesHudPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId RobotsProperty{"arrangement/robots"};
    };

    AbilitiesHudPresenter(Ecs::World& world, const HudView& hudView, const IKernel& kernel, int wave);

    /// Once a frame.
    void Execute();

private:
    struct Entry {
        Battle::BattleDefinition::Robot Robot;
        AbilityHudItemViewModel Item;
    };

    void OnDisposed() override { _robots.Dispose(); }
    void FillMaps();

    Engine::Ref<Engine::Camera> _camera;
    Battle::BattleDefinition _battleDefinition;
    const IBattleCatalogService& _catalogService;
    IScreenService& _screenService;
    int _wave;
    Ecs::View _robots;
    ItemList _collection;
    std::map<Ecs::Entity, Entry> _entries;
};

/// An ability that can be dragged onto a robot. No screen offers that yet.
class AbilityItemPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId AbilityIdProperty{"ability/id"};
        static inline const Bindings::NameId DiscardProperty{"ability/discard"};
        static inline const Bindings::NameId IsSelectedProperty{"ability/is-selected"};
        static inline const Bindings::NameId IsDisabledProperty{"ability/is-disabled"};
        static inline const Bindings::NameId OnDragStartProperty{"ability/on-drag-start"};
        static inline const Bindings::NameId OnDragEndProperty{"ability/on-drag-end"};
        static inline const Bindings::NameId OnDragProperty{"ability/on-drag"};
    };

    using Callback = std::function<void()>;

    AbilityItemPresenter(std::shared_ptr<Bindings::IViewModel> viewModel, std::string_view abilityId, int index);

    [[nodiscard]] int Index() const { return _index; }
    void Subscribe(Callback onStartDrag, Callback onChangeSelection, Callback onEndDrag, Callback onDiscard);

private:
    std::shared_ptr<Bindings::IViewModel> _viewModel;
    int _index;
};

}  // namespace Korvath::App
