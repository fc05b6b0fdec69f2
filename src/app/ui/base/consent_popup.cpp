/*
 * Asks the consent question and lets the caller wait for the answer: Show makes the object active
 * and suspends until Continue completes _userAction. The model's events lead to the click methods
 * only while the object is enabled.
 */
#include "app/ui/base/consent_popup.h"

#include "engine/application.h"
#include "engine/scene/field.h"
#include "platform/numbers.h"

namespace Korvath::App {

void GdprPopup::Read(Engine::Field& data) {
    data.ReadShort("viewModel", _viewModel);
}

Task<> GdprPopup::Show(std::string appId, std::string ppLink, std::string tosLink) {
    // Parsed before anything else, so a bad id fails with the popup still hidden.
    _appId = Numbers::ParseInt(appId);
    _ppLink = std::move(ppLink);
    _tosLink = std::move(tosLink);
    // A new source must be in place before the buttons come alive.
    _userAction = {};
    Owner().SetActive(true);
    co_await _userAction.GetTask();
}

void GdprPopup::Continue() {
    Device::ZelkGDPR::getInstance().setUserHasAcceptedAgreement(false, true, _appId);
    Owner().Destroy();
    _userAction.TrySetResult();
}

void GdprPopup::PpClick() {
    Engine::App().UrlRequested.Raise(_ppLink);
}

void GdprPopup::TosClick() {
    Engine::App().UrlRequested.Raise(_tosLink);
}

void GdprPopup::OnEnabled() {
    _lifetime.Retain(GetEvent(*_viewModel, Properties::OnContinueProperty), [this] { Continue(); });
    _lifetime.Retain(GetEvent(*_viewModel, Properties::OnPpProperty), [this] { PpClick(); });
    _lifetime.Retain(GetEvent(*_viewModel, Properties::OnTosProperty), [this] { TosClick(); });
}

}  // namespace Korvath::App
