#include "app/ui/popups/info_popups.h"

#include "app/ui/base/screens.h"
#include "app/ui/hangar/robot_presenters.h"

namespace Korvath::App {
namespace {

using namespace Bindings;
using Ids = std::vector<std::string>;

/// Null while there is none.
const GameModel::KvtCatalog* FindCatalog(const IKernel& kernel) {
    const auto* catalog = kernel.FindProperty<ReactiveCatalog>();
    return catalog ? catalog->Shared().get() : nullptr;
}

Ids RobotClasses(const IKernel& kernel) {
    const auto* catalog = FindCatalog(kernel);
    return catalog ? catalog->Settings.RobotsTypes().value_or(Ids()) : Ids();
}

Ids Technologies(const IKernel& kernel) {
    Ids ids;
    if (const auto* catalog = FindCatalog(kernel)) {
        for (const auto& technology : catalog->TechnologyBlueprints) {
            ids.push_back(technology.Id.Value());
        }
    }
    return ids;
}

void ShowIds(const ItemList& list, NameId key, const Ids& ids) {
    list.Show(ids, [key](const std::string& id, IViewModel& item) { GetString(item, key)->SetValue(id); });
}

class TechnologyInfoPopupPresenter final : public ReactivePresenter {
public:
    TechnologyInfoPopupPresenter(const IKernel& kernel, const IViewModel& viewModel) {
        ShowIds({viewModel, "technologies", Lifetime()}, "info-list/id", Technologies(kernel));
        ShowIds({viewModel, "mech-types", Lifetime()}, "info-list/id", RobotClasses(kernel));
    }
};

}  // namespace

void RobotInfoPopup::OnShown() {
    On("on-close", [this] { Close(); });
    auto& commonInfo = Present<RobotCommonInfoPresenter>(Model());
    auto& moduleDetail = Present<RobotModuleDetailPresenter>(Model(), Kernel(), nullptr);
    if (const auto* id = Parameters().TryGet<std::string>(RobotBlueprintIdParamName)) {
        const auto robot = HangarViewDataService::ViewDataOf(Kernel(), *id);
        commonInfo.FillRobotData(robot);
        moduleDetail.FillRobotData(robot);
    }
}

void RobotClassInfoPopup::OnShown() {
    On("on-close", [this] { Close(); });
    ShowIds({Model(), "items", Lifetime()}, "item/id", RobotClasses(Kernel()));
}

void TechnologyInfoPopup::OnShown() {
    On(CommonProperties::GoBackId, [this] { Close(); });
    Present<TechnologyInfoPopupPresenter>(Kernel(), Model());
}

void TechnologyTutorPopup::OnShown() {
    On("on-close", [this] { Close(); });
}

}  // namespace Korvath::App
