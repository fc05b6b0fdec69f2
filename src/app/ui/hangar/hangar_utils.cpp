#include "app/ui/hangar/hangar_utils.h"

#include "app/content/localization_service.h"
#include "app/match/battle_catalog.h"
#include "app/ui/base/popups.h"

namespace Korvath::App::HangarUtils {
namespace {

Task<> Watch(const IKernel* kernel, Task<> command, std::function<void()> finish) {
    try {
        co_await command;
    } catch (const OperationCanceledException&) {
        // The lobby has gone, or a newer command has taken over.
    } catch (...) {
        if (auto* popups = kernel->TryLocate<IPopupService>()) {
            popups->ShowErrorPopup("error", MessageOf(std::current_exception()), "ok", false);
        }
    }
    if (finish) {
        finish();
    }
}

}  // namespace

std::string DescribeAbility(const IKernel& kernel, const std::string& abilityId, int level) {
    if (abilityId.empty()) {
        return {};
    }
    return LocalizationUtils::GetAbilityLocalizedDescription(
        kernel.Locate<LocalizationService>(), kernel.Locate<IBattleCatalogService>().GetAbilityDefinition(abilityId),
        level);
}

void RunCommand(const IKernel& kernel, Task<> command, std::function<void()> finish) {
    Forget(Watch(&kernel, std::move(command), std::move(finish)));
}

}  // namespace Korvath::App::HangarUtils
