#pragma once

#include "app/kernel/storey.h"
#include "battle/definitions/battle_definition.h"
#include "bindings/views/view_models.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/pointer_events.h"
#include "engine/ui/layout/rect_transform.h"

namespace Korvath::App {

/// The side of the balloon that its arrow is on.
KORVATH_ENUM(HintPosition, Bottom, Right, Left, Top);

/// A balloon with an arrow. It hides when the player selects anything else.
class AbstractHint final : public Engine::Component, public Engine::IDeselectHandler {
public:
    static constexpr float OffsetBottom = 15;
    static constexpr float OffsetTop = 15;
    static constexpr float OffsetRight = 50;
    static constexpr float OffsetLeft = 50;

    void Read(Engine::Field& data) override;

    /// Takes a copy of the content, and ends a frame later.
    Task<> SetContent(const Engine::SceneObject* content, HintPosition position);
    void SetAnchorRectTransform(Engine::RectTransform& element) { _anchor = element; }
    void Show();
    void Hide();

    void OnDeselect() override { Hide(); }

private:
    void KeepClearOfAnchor();
    void KeepOnScreen();

    Engine::Ref<Engine::RectTransform> _arrow;
    Engine::Ref<Engine::SceneObject> _contentContainer;
    Engine::Ref<Engine::SceneObject> _content;
    Engine::Ref<Engine::RectTransform> _rectTransform;
    Engine::Ref<Engine::RectTransform> _anchor;
    HintPosition _position = HintPosition::Bottom;

    // For each side, the anchor and pivot of the balloon and its arrow, and where the arrow sits.
    const Engine::Vector2 _bottomAnchor{0, 0};
    const Engine::Vector2 _bottomArrowPosition{76, 24};
    const Engine::Vector2 _rightAnchor{1, 1};
    const Engine::Vector2 _rightArrowPosition{24, -24};
    const Engine::Vector2 _leftAnchor{0, 1};
    const Engine::Vector2 _leftArrowPosition{24, -24};
    const Engine::Vector2 _topAnchor{1, 1};
    const Engine::Vector2 _topArrowPosition{-76, 24};
};

/// Explains the element that the player has just tapped. A scene has one balloon, which is reused.
class HintService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.HintService";

    void Read(Engine::Field& data);

    /// Shows a copy of `content`, as its view model is now, beside the selected element. Without one, nothing shows.
    void Show(const Engine::SceneObject& content, HintPosition position);
    void Hide();

private:
    Task<> Place(Task<> filling, Engine::Ref<Engine::SceneObject> element);

    Engine::Ref<Engine::SceneObject> _parent;
    std::shared_ptr<const Engine::Template> _hintTemplate;
    Engine::Ref<Engine::EventSystem> _eventSystem;
    Engine::Ref<AbstractHint> _current;
    Engine::Ref<Engine::SceneObject> _lastElement;
};

/// The base of what a hint shows. It stands beside its view model, on an inactive object that callers fill and hand to
/// `HintService::Show`; a copy fills its own view model with what the original was given.
class HintContent : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

protected:
    void Fill(std::function<void(Bindings::IViewModel&)> fill);

private:
    void OnAfterLoad() override;

    std::function<void(Bindings::IViewModel&)> _fill;
};

class SimpleInfoHintContent final : public HintContent {
public:
    struct Properties {
        static inline const Bindings::NameId HeaderProperty{"loc-key/header"};
        static inline const Bindings::NameId MainTextProperty{"loc-key/main-text"};
    };

    /// Finished texts.
    void SetContent(const std::string& header, const std::string& mainText);
    /// Shows a finished text, without a header, beside the element that was just tapped.
    void Show(const IKernel& kernel, const std::string& mainText, HintPosition position);
};

class RobotInfoHintContent final : public HintContent {
public:
    struct Properties {
        static inline const Bindings::NameId LevelProperty{"level"};
        static inline const Bindings::NameId RobotNameProperty{"robot-name"};
        static inline const Bindings::NameId AbilitiesProperty{"abilities"};
        static inline const Bindings::NameId AbilityIdProperty{"ability/id"};
    };

    void SetContent(const Battle::BattleDefinition::Robot& robot);
};

}  // namespace Korvath::App
