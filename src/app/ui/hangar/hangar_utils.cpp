#include "app/ui/hangar/hangar_utils.h"

#include "app/content/localization_service.h"
#include "app/match/battle_catalog.h"
#include "app/meta/meta_service.h"
#include "app/ui/base/popups.h"

namespace Korvath::App::HangarUtils {
namespace {

/// Also when the link went under the command: the server may then be back already, but the player cannot know.
bool IsLinkLost(const IKernel& kernel, const std::exception_ptr& failure) {
    const auto* meta = kernel.TryLocate<MetaService>();
    return ErrorAs<ClientDisconnectedException>(failure) || (meta && !meta->IsConnected());
}

Task<> Watch(const IKernel* kernel, Task<> command, std::function<void()> finish, LostLink lostLink) {
    try {
        co_await command;
    } catch (const OperationCanceledException&) {
        // The lobby has gone, or a newer command has taken over.
    } catch (...) {
        auto* popups = kernel->TryLocate<IPopupService>();
        if (popups && (lostLink == LostLink::InErrorPopup || !IsLinkLost(*kernel, std::current_exception()))) {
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

void RunCommand(const IKernel& kernel, Task<> command, std::function<void()> finish, LostLink lostLink) {
    Forget(Watch(&kernel, std::move(command), std::move(finish), lostLink));
}

}  // namespace Korvath::App::HangarUtils
