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
    using Callback = std::function<void()>;

    AbilityItemPresenter(std::shared_ptr<Bindings::IViewModel> viewModel, std::string_view abilityId, int index);

    [[nodiscard]] int Index() const { return _index; }
    void Subscribe(Callback onStartDrag, Callback onChangeSelection, Callback onEndDrag, Callback onDiscard);

private:
    std::shared_ptr<Bindings::IViewModel> _viewModel;
    int _index;
};

}  // namespace Korvath::App
