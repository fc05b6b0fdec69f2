#pragma once

#include "app/ui/base/item_list.h"
#include "app/ui/base/popups.h"
#include "app/ui/base/reactive_presenter.h"
#include "app/ui/base/screens.h"
#include "game_model/catalog/blueprints.h"

// Popups that explain. Each shows the state at its opening, and does not follow the player.
namespace Korvath::App {

/// A robot as the player has it, or at level 1. Without an id it stays unfilled.
class RobotInfoPopup final : public AbstractPopup {
public:
    /// A text.
    static constexpr const char* RobotBlueprintIdParamName = "robot-blueprint-id";
    // Callers pass these too, and they have no effect.
    static constexpr const char* RobotLevelParamName = "robot-level";
    static constexpr const char* IsHangarRobotParamName = "is-hangar-robot";

    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
    };

private:
    void OnShown() override;
    void FillRobotData();
};

class RobotClassInfoPopup final : public AbstractPopup {
public:
    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
        static inline const Bindings::NameId ItemsProperty{"items"};
        static inline const Bindings::NameId ItemIdProperty{"item/id"};
    };

private:
    void OnShown() override;
};

/// Names one entry of an explained list.
class InfoListItemPresenter final : public ReactivePresenter {
public:
    static inline const Bindings::NameId IdProperty{"info-list/id"};

    InfoListItemPresenter(const std::string& id, const Bindings::IViewModel& item);
};

/// The catalog's technologies and robot classes, as they were when it was made.
class TechnologyInfoPopupPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId TechnologiesProperty{"technologies"};
        static inline const Bindings::NameId MechTypesProperty{"mech-types"};
    };

    /// Without a catalog, both lists stay empty.
    TechnologyInfoPopupPresenter(const IKernel& kernel, const Bindings::IViewModel& viewModel);

    void RefreshMetaInfo(const std::vector<GameModel::TechnologyBlueprint>& technologies,
                         const std::vector<std::string>& robotClasses);

private:
    void FillList(const ItemList& list, const std::vector<std::string>& ids);

    ItemList _technologies;
    ItemList _mechTypes;
};

/// The catalog's technologies and classes.
class TechnologyInfoPopup final : public AbstractPopup {
public:
    struct Properties {
        static inline const Bindings::NameId GoBackProperty{CommonProperties::GoBackId};
    };

private:
    void OnShown() override;
};

/// Which technology beats which; all of it is in the view.
class TechnologyTutorPopup final : public AbstractPopup {
public:
    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
    };

private:
    void OnShown() override;
};

}  // namespace Korvath::App
