#include "app/ui/base/popups.h"

#include "app/content/resource_service.h"
#include "app/definitions/maps.h"
#include "app/kernel/trace.h"
#include "platform/unhandled.h"

namespace Korvath::App {
namespace {

constexpr Trace Log("PopupService");

// The info popup's parameters, and the keys of its view model.
constexpr const char* Header = "header";
constexpr const char* MainText = "main-text";
constexpr const char* ButtonText = "button-text";
constexpr const char* NeedToLocalize = "need-to-localize";

}  // namespace

void AbstractPopup::Close() {
    Kernel().Locate<IPopupService>().Close(this);
}

void AbstractPopup::Show(PopupParameters parameters, IKernel& kernel, CancellationToken token) {
    SetKernel(kernel);
    _parameters = std::move(parameters);
    OnShown();
    if (IsAlive()) {
        Tasks().Run(OnShownAsync(std::move(token)));
    }
}

void AbstractPopup::Hide() {
    const ScopeExit destroy([this] { Owner().Destroy(); });
    ReleaseLifetime();
    OnHidden();
}

void IPopupService::ShowErrorPopup(std::string header, std::string mainText, std::string buttonText,
                                   bool needToLocalize) {
    Show({PopupDefinition::ErrorPopup,
          {{Header, std::move(header)},
           {MainText, std::move(mainText)},
           {ButtonText, std::move(buttonText)},
           {NeedToLocalize, needToLocalize}}});
}

void IPopupService::ShowUniversalDescriptionPopup(std::string header, std::string mainText, bool needToLocalize) {
    Show({PopupDefinition::UniversalDescriptionPopup,
          {{Header, std::move(header)}, {MainText, std::move(mainText)}, {NeedToLocalize, needToLocalize}}});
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
    ShowNext({});
}

void InfoPopup::OnShown() {
    On("on-button-click", [this] { Close(); });
    for (const auto* name : {Header, MainText, ButtonText}) {
        if (const auto* text = Parameters().TryGet<std::string>(name)) {
            if (const auto property = GetString(Model(), name, name != ButtonText)) {
                property->SetValue(*text);
            }
        }
    }
    if (const auto* needToLocalize = Parameters().TryGet<bool>(NeedToLocalize)) {
        GetBoolean(Model(), NeedToLocalize)->SetValue(*needToLocalize);
    }
}

}  // namespace Korvath::App
