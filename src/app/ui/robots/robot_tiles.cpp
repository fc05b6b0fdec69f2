/*
 * Writes a robot's values into the view model of a tile or a slot. Each way of filling a tile ends
 * in the Fill that takes a definition and a level; for a player's robot, Refresh reads both from
 * the robot it holds and then fills the modules. A slot wraps a tile presenter over the same item
 * and adds whether it is empty.
 */
#include "app/ui/robots/robot_tiles.h"

#include "platform/text.h"

namespace Korvath::App {

using namespace Bindings;

// The id is read before the robot is moved on, and later fills do not change it.
RobotItemPresenter::RobotItemPresenter(std::shared_ptr<IViewModel> item, HangarRobotPtr robot)
    : _viewModel(std::move(item)), _id(robot ? robot->BlueprintId() : "") {
    Fill(std::move(robot));
}

RobotItemPresenter::RobotItemPresenter(std::shared_ptr<IViewModel> item, const Battle::RobotDefinition& definition,
                                       int level)
    : _viewModel(std::move(item)), _id(definition.id) {
    Fill(definition, level);
}

RobotItemPresenter::RobotItemPresenter(std::shared_ptr<IViewModel> item, const Battle::RobotDefinition& definition,
                                       const std::vector<std::string>& abilities, int level)
    : RobotItemPresenter(std::move(item), definition, level) {
    FillModules(abilities);
}

// Null lets go of the former robot and writes nothing, so a later Refresh does nothing either.
void RobotItemPresenter::Fill(HangarRobotPtr robot) {
    _robot = std::move(robot);
    Refresh();
}

// This leaves the held robot alone, so on a tile that has one the next Refresh overwrites these
// values.
void RobotItemPresenter::Fill(const Battle::RobotDefinition& definition, int level) {
    const auto& item = *_viewModel;
    GetString(item, Properties::RobotIdProperty)->SetValue(definition.id);
    GetString(item, Properties::TechnologyIdProperty)->SetValue(Text::ToLower(definition.technology));
    GetString(item, Properties::ClassProperty)->SetValue(definition.type);
    GetInteger(item, Properties::LevelProperty)->SetValue(level);
    // With `false` a key that the view lacks comes back null and is skipped.
    if (const auto rarity = GetString(item, Properties::RarityIdProperty, false)) {
        rarity->SetValue(definition.rarity);
    }
    if (const auto power = GetInteger(item, Properties::PowerProperty, false)) {
        power->SetValue(definition.GetPower(level));
    }
    if (const auto perk = GetString(item, Properties::PerkIdProperty, false)) {
        perk->SetValue(Text::ToLower(definition.perk));
    }
}

void RobotItemPresenter::FillModules(const std::vector<std::string>& moduleAbilities) {
    if (!_modules) {
        // The list is made only once the view is known to have the collection, and is then reused
        // by later fills.
        if (!GetMutableCollection(*_viewModel, Properties::ModulesProperty, false)) {
            return;
        }
        _modules.emplace(*_viewModel, Properties::ModulesProperty, Lifetime());
    }
    // Entries are erased before showing, which needs a copy because the caller's list is const.
    auto fitted = moduleAbilities;
    std::erase(fitted, "");
    _modules->Show(fitted, [](const std::string& ability, IViewModel& entry) {
        GetString(entry, Properties::ModuleAbilityIdProperty)->SetValue(Text::ToLower(ability));
    });
}

void RobotItemPresenter::Refresh() {
    if (_robot) {
        Fill(_robot->Definition(), _robot->Level());
        FillModules(_robot->ModuleAbilities());
    }
}

// The key is not asked for as optional here, so call this only on tiles whose view has it.
void RobotItemPresenter::SetIsDisabled(bool isDisabled) {
    GetBoolean(*_viewModel, Properties::IsDisabledProperty)->SetValue(isDisabled);
}

// The tile presenter copies `_viewModel`, as `item` has been moved from by then; this relies on
// `_viewModel` being declared first.
RobotSlotPresenter::RobotSlotPresenter(std::shared_ptr<IViewModel> item)
    : _viewModel(std::move(item)), _robotPresenter(_viewModel, nullptr) {
    Fill();
}

void RobotSlotPresenter::SetRobot(HangarRobotPtr robot) {
    _robot = std::move(robot);
    Fill();
}

void RobotSlotPresenter::Fill() {
    GetBoolean(*_viewModel, Properties::IsEmptyProperty)->SetValue(!_robot);
    _robotPresenter.Fill(_robot);
}

}  // namespace Korvath::App
