#pragma once

#include <any>
#include <deque>

#include "app/definitions/navigation.h"
#include "app/kernel/storey.h"
#include "app/ui/base/kernel_view.h"

namespace Korvath::App {

class PopupMap;

/// Values by name, as agreed between a popup and its callers. Texts are `std::string`s.
class PopupParameters : public OrderedMap<std::string, std::any> {
public:
    using OrderedMap::OrderedMap;

    /// Null when it is absent; throws `InvalidCastException` when it is of another type.
    template <typename T>
    [[nodiscard]] const T* TryGet(const std::string& name) const {
        const auto* value = Find(name);
        const auto* typed = std::any_cast<T>(value);
        return value && !typed ? throw InvalidCastException("The popup parameter '" + name + "' is of another type.")
                               : typed;
    }

    /// Throws `KeyNotFoundException` when it is absent.
    template <typename T>
    [[nodiscard]] const T& Get(const std::string& name) const {
        const auto* value = TryGet<T>(name);
        return value ? *value : throw KeyNotFoundException("The popup parameter '" + name + "' is missing.");
    }
};

struct PopupData {
    PopupDefinition Definition = PopupDefinition::None;
    PopupParameters Params{};
};

/// The component at the root of a popup's template. Its lifetime is released when it is hidden or destroyed.
class AbstractPopup : public KernelView {
public:
    /// Asks the popup service to close it.
    void Close();

protected:
    virtual void OnShown() {}
    /// Runs after `OnShown`, and is dropped if the popup goes first.
    virtual Task<> OnShownAsync(CancellationToken) { return CompletedTask(); }
    /// After the lifetime has been released. Not called when the popup just goes with its scene.
    virtual void OnHidden() {}

    [[nodiscard]] const PopupParameters& Parameters() const { return _parameters; }

private:
    friend class PopupService;

    void Show(PopupParameters parameters, IKernel& kernel, CancellationToken token);
    void Hide();
    void OnDisabled() final { ReleaseLifetime(); }

    PopupParameters _parameters;
};

/// Shows one popup at a time. The others wait their turn.
class IPopupService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.IPopupService";

    virtual void Show(PopupData data, CancellationToken token = {}) = 0;
    void Show(PopupDefinition definition, CancellationToken token = {}) {
        Show(PopupData{definition}, std::move(token));
    }
    virtual void Close(Engine::Ref<AbstractPopup> popup, CancellationToken token = {}) = 0;

    // The texts are keys when they need localizing.
    void ShowErrorPopup(std::string header, std::string mainText, std::string buttonText, bool needToLocalize);
    void ShowUniversalDescriptionPopup(std::string header, std::string mainText, bool needToLocalize);

protected:
    ~IPopupService() = default;
};

class PopupService final : public Storey, public IPopupService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.PopupService";

    using IPopupService::Show;

    void Read(Engine::Field& data);

    void Show(PopupData data, CancellationToken token = {}) override;
    void Close(Engine::Ref<AbstractPopup> popup, CancellationToken token = {}) override;

    /// `None` while none is shown.
    [[nodiscard]] PopupDefinition Current() const { return _currentPopup ? _currentDefinition : PopupDefinition::None; }

private:
    Task<> Open(PopupData data, CancellationToken token);
    void ShowNext(CancellationToken token);

    std::shared_ptr<const PopupMap> _popups;
    Engine::Ref<Engine::SceneObject> _parent;

    std::deque<PopupData> _queue;
    PopupDefinition _currentDefinition = PopupDefinition::None;
    Engine::Ref<AbstractPopup> _currentPopup;
    bool _isLoading = false;
};

/// The error popup and the description popup.
class InfoPopup final : public AbstractPopup {
public:
    // Each parameter fills the key of the same path.
    static constexpr const char* HeaderParamName = "header";
    static constexpr const char* MainTextParamName = "main-text";
    static constexpr const char* ButtonTextParamName = "button-text";
    static constexpr const char* NeedToLocalizeParamName = "need-to-localize";

    struct Properties {
        static inline const Bindings::NameId HeaderProperty{HeaderParamName};
        static inline const Bindings::NameId MainTextProperty{MainTextParamName};
        /// The view may lack it.
        static inline const Bindings::NameId ButtonTextProperty{ButtonTextParamName};
        static inline const Bindings::NameId NeedToLocalizeProperty{NeedToLocalizeParamName};
        static inline const Bindings::NameId OnButtonClickProperty{"on-button-click"};
    };

private:
    void OnShown() override;
};

}  // namespace Korvath::App
