/*
 * Fills popups that explain robots, robot classes and technologies, once at each showing. OnShown
 * binds the closing command first and then writes the content, if there is any, from the robot
 * named in the parameters or from the shared catalog. Where the id or the catalog is lacking, the
 * command is bound all the same and the content stays unfilled. The technology popup leaves its
 * filling to a presenter, which writes both lists through one helper.
 */
#include "app/ui/popups/info_popups.h"

#include "app/ui/hangar/robot_presenters.h"

namespace Korvath::App {
namespace {

using namespace Bindings;
using Ids = std::vector<std::string>;

/// Null while there is none.
const GameModel::KvtCatalog* FindCatalog(const IKernel& kernel) {
    // The pointer does not own the catalog, so callers use it within the same call and do not keep
    // it.
    const auto* catalog = kernel.FindProperty<ReactiveCatalog>();
    return catalog ? catalog->Shared().get() : nullptr;
}

// Settings that state no types give an empty list, which shows as no rows.
Ids RobotClasses(const GameModel::KvtCatalog& catalog) {
    return catalog.Settings.RobotsTypes().value_or(Ids());
}

}  // namespace

void RobotInfoPopup::OnShown() {
    On(Properties::OnCloseProperty, [this] { Close(); });
    FillRobotData();
}

void RobotInfoPopup::FillRobotData() {
    auto& commonInfo = Present<RobotCommonInfoPresenter>(Model());
    // Both presenters are made before the id is looked up, so they exist even when there is no
    // robot to fill them with.
    auto& moduleDetail = Present<RobotModuleDetailPresenter>(Model(), Kernel(), nullptr);
    if (const auto* id = Parameters().TryGet<std::string>(RobotBlueprintIdParamName)) {
        const auto robot = HangarViewDataService::ViewDataOf(Kernel(), *id);
        commonInfo.FillRobotData(robot);
        moduleDetail.FillRobotData(robot);
    }
}

void RobotClassInfoPopup::OnShown() {
    On(Properties::OnCloseProperty, [this] { Close(); });
    const auto* catalog = FindCatalog(Kernel());
    if (!catalog) {
        return;
    }
    ItemList(Model(), Properties::ItemsProperty, Lifetime())
        .Show(RobotClasses(*catalog), [](const std::string& id, IViewModel& item) {
            GetString(item, Properties::ItemIdProperty)->SetValue(id);
        });
}

InfoListItemPresenter::InfoListItemPresenter(const std::string& id, const IViewModel& item) {
    GetString(item, IdProperty)->SetValue(id);
}

// The lists can take Lifetime() here because the base class is constructed before the members.
TechnologyInfoPopupPresenter::TechnologyInfoPopupPresenter(const IKernel& kernel, const IViewModel& viewModel)
    : _technologies(viewModel, Properties::TechnologiesProperty, Lifetime()),
      _mechTypes(viewModel, Properties::MechTypesProperty, Lifetime()) {
    if (const auto* catalog = FindCatalog(kernel)) {
        RefreshMetaInfo(catalog->TechnologyBlueprints, RobotClasses(*catalog));
    }
}

void TechnologyInfoPopupPresenter::RefreshMetaInfo(const std::vector<GameModel::TechnologyBlueprint>& technologies,
                                                   const std::vector<std::string>& robotClasses) {
    Ids ids;
    for (const auto& technology : technologies) {
        ids.push_back(technology.Id.Value());
    }
    FillList(_technologies, ids);
    FillList(_mechTypes, robotClasses);
}

void TechnologyInfoPopupPresenter::FillList(const ItemList& list, const std::vector<std::string>& ids) {
    list.Show(ids, [this](const std::string& id, IViewModel& item) {
        // Retaining ties the item's presenter to this one's lifetime; otherwise it would be gone
        // when the callback returns.
        Lifetime().Retain(std::make_shared<InfoListItemPresenter>(id, item));
    });
}

void TechnologyInfoPopup::OnShown() {
    On(Properties::GoBackProperty, [this] { Close(); });
    Present<TechnologyInfoPopupPresenter>(Kernel(), Model());
}

void TechnologyTutorPopup::OnShown() {
    On(Properties::OnCloseProperty, [this] { Close(); });
}

}  // namespace Korvath::App
