/*
 * Queues popup requests, shows them one at a time, and fills the text popup. Show adds to the
 * queue and ShowNext starts Open, which loads the template, instantiates it under the parent and
 * hands it the parameters. A popup that closes itself goes through the service, whose Close hides
 * it and moves the queue on. The current popup and the loading flag together hold the next request
 * back.
 */
#include "app/ui/base/popups.h"

#include "app/content/resource_service.h"
#include "app/definitions/maps.h"
#include "app/kernel/trace.h"
#include "platform/unhandled.h"

namespace Korvath::App {
namespace {

constexpr Trace Log("PopupService");

}  // namespace

void AbstractPopup::Close() {
    Kernel().Locate<IPopupService>().Close(this);
}

void AbstractPopup::Show(PopupParameters parameters, IKernel& kernel, CancellationToken token) {
    SetKernel(kernel);
    _parameters = std::move(parameters);
    OnShown();
    // OnShown may already have closed the popup, and then the asynchronous part is not started.
    if (IsAlive()) {
        Tasks().Run(OnShownAsync(std::move(token)));
    }
}

void AbstractPopup::Hide() {
    // Declared first so that the object is destroyed last, even when releasing the lifetime or
    // OnHidden throws.
    const ScopeExit destroy([this] { Owner().Destroy(); });
    ReleaseLifetime();
    OnHidden();
}

void IPopupService::ShowErrorPopup(std::string header, std::string mainText, std::string buttonText,
                                   bool needToLocalize) {
    Show({PopupDefinition::ErrorPopup,
          {{InfoPopup::HeaderParamName, std::move(header)},
           {InfoPopup::MainTextParamName, std::move(mainText)},
           {InfoPopup::ButtonTextParamName, std::move(buttonText)},
           {InfoPopup::NeedToLocalizeParamName, needToLocalize}}});
}

void IPopupService::ShowUniversalDescriptionPopup(std::string header, std::string mainText, bool needToLocalize) {
    Show({PopupDefinition::UniversalDescriptionPopup,
          {{InfoPopup::HeaderParamName, std::move(header)},
           {InfoPopup::MainTextParamName, std::move(mainText)},
           {InfoPopup::NeedToLocalizeParamName, needToLocalize}}});
}

void PopupService::Read(Engine::Field& data) {
    data.Require("popups", _popups);
    data.Require("parent", _parent);
}

void PopupService::Show(PopupData data, CancellationToken token) {
    _queue.push_back(std::move(data));
    ShowNext(std::move(token));
}

void PopupService::Close(Engine::Ref<AbstractPopup> popup, CancellationToken token) {
    // Settled before Hide, which destroys the popup; the queue moves on just when it was the
    // current one that closed.
    const bool isCurrent = popup && popup == _currentPopup;
    if (!isCurrent) {
        Log.Info("Attempt to close not current popup (current def = {})", NameOf(Current()));
    }
    if (popup) {
        RunGuarded([&] { popup->Hide(); });
    }
    if (isCurrent) {
        ShowNext(std::move(token));
    }
}

void PopupService::ShowNext(CancellationToken token) {
    // While a template loads there is no current popup yet, so the flag is what keeps a second
    // Open from starting. Of two requests in a row, the first loads and the second stays queued.
    if (!_currentPopup && !_isLoading && !_queue.empty()) {
        auto next = std::move(_queue.front());
        _queue.pop_front();
        Tasks().Run(Open(std::move(next), std::move(token)));
    }
}

Task<> PopupService::Open(PopupData data, CancellationToken token) {
    try {
        if (const auto* address = _popups->TryGetValue(data.Definition)) {
            _isLoading = true;
            const auto source = co_await Kernel().Locate<IResourceService>().Load<AbstractPopup>(*address, token);
            if (!source) {
                throw MissingObjectException(fmt::format("There is no popup at '{}'.", *address));
            }
            _currentPopup = Engine::Instantiate(*source, &*_parent);
            _currentDefinition = data.Definition;
            _currentPopup->Show(std::move(data.Params), Kernel(), token);
        } else {
            Log.Info("Popup with def = {} was not found", NameOf(data.Definition));
        }
    } catch (...) {
        ReportUnhandled(std::current_exception());
        // Its buttons may not be wired, so it could never be closed.
        if (_currentPopup) {
            _currentPopup->Owner().Destroy();
        }
    }
    _isLoading = false;
    // Does nothing while the popup just opened is up; after an unknown definition or a failed load
    // it goes on to the next request. The token came with the finished request, so it is not
    // passed on.
    ShowNext({});
}

void InfoPopup::OnShown() {
    On(Properties::OnButtonClickProperty, [this] { Close(); });
    const std::pair<const char*, const Bindings::NameId*> texts[] = {
        {HeaderParamName, &Properties::HeaderProperty},
        {MainTextParamName, &Properties::MainTextProperty},
        {ButtonTextParamName, &Properties::ButtonTextProperty}};
    for (const auto& [name, key] : texts) {
        if (const auto* text = Parameters().TryGet<std::string>(name)) {
            // The keys are compared by address. The flag is false just for the button text, and a
            // property that comes back null is skipped.
            if (const auto property = GetString(Model(), *key, key != &Properties::ButtonTextProperty)) {
                property->SetValue(*text);
            }
        }
    }
    if (const auto* needToLocalize = Parameters().TryGet<bool>(NeedToLocalizeParamName)) {
        GetBoolean(Model(), Properties::NeedToLocalizeProperty)->SetValue(*needToLocalize);
    }
}

}  // namespace Korvath::App
