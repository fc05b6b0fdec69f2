/*
 * Shows each robot's abilities as an item of a bound collection and keeps that item placed over
 * the robot. `Execute` drives it each frame: it updates the robot query, lets `FillMaps` make
 * entries for robots not met before, then moves and refreshes the entries. The entries are keyed
 * by entity and shared by both steps, so `FillMaps` has to run before the loop that looks them up.
 * The presenter for a single draggable ability stands apart and only ties its view model to
 * callbacks.
 */
#include "app/battle/hud/abilities_hud.h"

#include "app/battle/flow/battle_environment_service.h"
#include "app/battle/hud/hud_view.h"
#include "app/definitions/navigation.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "battle/robots/components.h"
#include "ecs/world.h"
#include "platform/text.h"

namespace Korvath::App {

namespace {

using Battle::BattleDefinition;
using Battle::Team;
using Bindings::IViewModel;

// Both the first fill and `Refresh` write through here, so they format a slot alike: the id in
// lower case, and the empty flag set when the id is empty.
void FillAbility(const std::string& id, const IViewModel& item) {
    GetString(item, AbilityHudItemViewModel::Properties::AbilityIdProperty)->SetValue(Text::ToLower(id));
    GetBoolean(item, AbilityHudItemViewModel::Properties::AbilityIsEmptyProperty)->SetValue(id.empty());
}

}  // namespace

AbilityHudItemViewModel::AbilityHudItemViewModel(const BattleDefinition::Robot& robot, const IViewModel& entry,
                                                 Bindings::ILifetime& lifetime, IScreenService& screenService,
                                                 bool isEnemy)
    : _anchor(entry), _abilities(entry, Properties::AbilitiesProperty, lifetime) {
    // Only an enemy's entry reacts to the info click. The handler keeps a reference to the screen
    // service, which must therefore outlive `lifetime`.
    if (isEnemy) {
        lifetime.Retain(GetEvent(entry, Properties::OnInfoClickProperty),
                        [&screenService] { Forget(screenService.ShowScreen(ScreenDefinition::BattleEnemy)); });
    }
    _abilities.Show(robot.GetAllAbilities(), FillAbility);
}

// Relies on the perk being item 0, with the modules after it: item 2 shows `moduleAbilities[1]`.
// With too few modules `at` throws.
void AbilityHudItemViewModel::Refresh(const BattleDefinition::Robot& robot) const {
    for (int i = 0; i < _abilities->Length(); ++i) {
        FillAbility(i == 0 ? robot.perkAbility : robot.moduleAbilities.at(i - 1), *_abilities->GetItem(i));
    }
}

AbilitiesHudPresenter::AbilitiesHudPresenter(Ecs::World& world, const HudView& hudView, const IKernel& kernel, int wave)
    : _camera(kernel.RequireProperty<Engine::Camera>()),
      _battleDefinition(kernel.Locate<IBattleParametersService>().BattleDefinition()),
      _catalogService(kernel.Locate<IBattleCatalogService>()),
      _screenService(kernel.Locate<IScreenService>()),
      _wave(wave),
      _robots(world),
      _collection(hudView.ViewModel(), Properties::RobotsProperty, Lifetime()) {
    // A robot without a view reference, definition id or team is not matched, and so gets no
    // entry.
    _robots.RequireTag<Battle::RobotTag>().RequireManaged<RobotViewReference>().Require<RobotDefinitionId, Team>();
}

void AbilitiesHudPresenter::Execute() {
    _robots.Update();
    FillMaps();
    const auto references = _robots.GetManagedComponents<RobotViewReference>();
    for (int i = 0; i < _robots.Length(); ++i) {
        // `at` throws for an entity without an entry, hence the call to `FillMaps` above.
        const auto& [robot, item] = _entries.at(_robots.Entities()[i]);
        item.SetPosition(TryGetAnchorProjection(*_camera, *references[i]));
        item.Refresh(robot);
    }
}

void AbilitiesHudPresenter::FillMaps() {
    const auto definitions = _robots.GetComponentsAccess<RobotDefinitionId>();
    const auto teams = _robots.GetComponentsAccess<Team>();
    // The length before any additions. Comparing with it afterwards gives one notification for a
    // whole batch of new robots, and none in a frame without any.
    const int shown = _collection->Length();
    for (int i = 0; i < _robots.Length(); ++i) {
        if (_entries.contains(_robots.Entities()[i])) {
            continue;
        }
        const bool isEnemy = teams[i].Id != Team::PlayerTeam;
        // The component holds an index into the catalog, while the battle definition is searched
        // by id, side and wave.
        const auto& id = _catalogService.GetRobotByIndex(definitions[i].DefinitionIndex).id;
        Append(*_collection, _battleDefinition.GetRobot(id, isEnemy, _wave),
               [&](const BattleDefinition::Robot& robot, IViewModel& entry) {
                   // The entry keeps its own copy of the robot for later refreshes. Click handlers
                   // are tied to the presenter's lifetime.
                   _entries.emplace(_robots.Entities()[i],
                                    Entry{robot, {robot, entry, Lifetime(), _screenService, isEnemy}});
               });
    }
    if (_collection->Length() > shown) {
        _collection->Notify();
    }
}

AbilityItemPresenter::AbilityItemPresenter(std::shared_ptr<IViewModel> viewModel, std::string_view abilityId, int index)
    : _viewModel(std::move(viewModel)), _index(index) {
    // Reads the member, because the parameter was moved from in the initializer list.
    GetString(*_viewModel, Properties::AbilityIdProperty)->SetValue(Text::ToLower(abilityId));
    GetBoolean(*_viewModel, Properties::IsSelectedProperty)->SetValue(false);
}

void AbilityItemPresenter::Subscribe(Callback onStartDrag, Callback onChangeSelection, Callback onEndDrag,
                                     Callback onDiscard) {
    Lifetime()
        .Retain(GetEvent(*_viewModel, Properties::OnDragStartProperty), std::move(onStartDrag))
        .Retain(GetEvent(*_viewModel, Properties::OnDragProperty), std::move(onChangeSelection))
        .Retain(GetEvent(*_viewModel, Properties::OnDragEndProperty), std::move(onEndDrag))
        .Retain(GetEvent(*_viewModel, Properties::DiscardProperty), std::move(onDiscard));
}

}  // namespace Korvath::App
