#pragma once

#include "app/hangar/hangar_storage.h"
#include "app/ui/base/item_list.h"
#include "app/ui/base/reactive_presenter.h"

namespace Korvath::App {

/// Fills an item with the keys of "ui/models/robot_tile". Its owner listens for the taps.
class RobotItemPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId OnClickProperty{"item/on-click"};
        static inline const Bindings::NameId OnLongTapProperty{"item/on-long-tap"};
        static inline const Bindings::NameId RobotIdProperty{"item/robot-id"};
        static inline const Bindings::NameId TechnologyIdProperty{"item/technology-id"};
        static inline const Bindings::NameId ClassProperty{"item/class"};
        static inline const Bindings::NameId LevelProperty{"item/level"};
        // Filled where the view has them.
        static inline const Bindings::NameId RarityIdProperty{"item/rarity-id"};
        static inline const Bindings::NameId PowerProperty{"item/power"};
        static inline const Bindings::NameId PerkIdProperty{"item/perk-id"};
        static inline const Bindings::NameId ModulesProperty{"item/modules"};
        static inline const Bindings::NameId IsDisabledProperty{"item/is-disabled"};
        static inline const Bindings::NameId ModuleAbilityIdProperty{"item/module/ability-id"};
    };

    /// Of the player's robot; without one, nothing is written.
    RobotItemPresenter(std::shared_ptr<Bindings::IViewModel> item, HangarRobotPtr robot);
    RobotItemPresenter(std::shared_ptr<Bindings::IViewModel> item, const Battle::RobotDefinition& definition,
                       int level);
    RobotItemPresenter(std::shared_ptr<Bindings::IViewModel> item, const Battle::RobotDefinition& definition,
                       const std::vector<std::string>& abilities, int level);

    /// The blueprint id of the robot that it was made with, or empty.
    [[nodiscard]] const std::string& Id() const { return _id; }

    void Fill(HangarRobotPtr robot);
    void Fill(const Battle::RobotDefinition& definition, int level);
    void FillModules(const std::vector<std::string>& moduleAbilities);
    /// Follows the player's robot, if it shows one.
    void Refresh();
    void SetIsDisabled(bool isDisabled);

private:
    std::shared_ptr<Bindings::IViewModel> _viewModel;
    std::string _id;
    HangarRobotPtr _robot;
    std::optional<ItemList> _modules;
};

/// Fills an item with the keys of "ui/models/robot_slot". An emptied slot keeps the tile values of its last robot.
class RobotSlotPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId IsEmptyProperty{"item/is-empty"};
    };

    explicit RobotSlotPresenter(std::shared_ptr<Bindings::IViewModel> item);

    /// Null empties the slot.
    void SetRobot(HangarRobotPtr robot);
    void ClearRobot() { SetRobot(nullptr); }
    void Fill();

private:
    void OnDisposed() override { _robotPresenter.Dispose(); }

    std::shared_ptr<Bindings::IViewModel> _viewModel;
    RobotItemPresenter _robotPresenter;
    HangarRobotPtr _robot;
};

}  // namespace Korvath::App
