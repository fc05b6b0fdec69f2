#include "app/ui/base/hints.h"

#include "bindings/collection_extensions.h"
#include "engine/application.h"
#include "engine/scene/field.h"
#include "engine/waits.h"

namespace Korvath::App {
namespace {

using Engine::Vector2;

struct Side {
    Vector2 Anchor;
    Vector2 ArrowPosition;
};

/// By `HintPosition`.
constexpr Side Sides[] = {{{0, 0}, {76, 24}}, {{1, 1}, {24, -24}}, {{0, 1}, {24, -24}}, {{1, 1}, {-76, 24}}};

constexpr float ScreenMargin = 8;

}  // namespace

void AbstractHint::Read(Engine::Field& data) {
    data.Require("arrow", _arrow);
    data.Require("contentContainer", _contentContainer);
}

Task<> AbstractHint::SetContent(const Engine::SceneObject* content, HintPosition position) {
    _position = position;
    _content = content->Instantiate(&*_contentContainer);
    _content->SetActive(true);
    co_await Engine::NextFrame();
}

void AbstractHint::Show() {
    if (_position < HintPosition::Bottom || _position > HintPosition::Top) {
        return Hide();
    }
    // The content's texts, and so the balloon's size, come with being active.
    Owner().SetActive(true);
    auto& balloon = Engine::RectTransform::Of(Owner());
    const auto [anchor, arrowPosition] = Sides[static_cast<int>(_position)];
    balloon.SetAnchors(anchor, anchor);
    balloon.SetPivot(anchor);
    _arrow->SetAnchors(anchor, anchor);
    _arrow->SetAnchoredPosition(arrowPosition);

    const Vector2 arrow(std::abs(arrowPosition.x), std::abs(arrowPosition.y));
    const auto half = _arrow->Size() / 2.0f;
    const Vector2 shifts[] = {{half.x - arrow.x, arrow.y + OffsetBottom},
                              {arrow.x - OffsetRight, arrow.y + half.y},
                              {arrow.x + OffsetLeft, arrow.y + half.y},
                              {arrow.x + half.x, -arrow.y - OffsetTop}};
    balloon.SetScreenPosition(_anchor->ScreenRect().Center());
    balloon.SetAnchoredPosition(balloon.AnchoredPosition() + shifts[static_cast<int>(_position)]);
    KeepOnScreen(balloon);
}

void AbstractHint::Hide() {
    if (_content) {
        _content->Destroy();
    }
    Owner().SetActive(false);
}

void AbstractHint::KeepOnScreen(Engine::RectTransform& balloon) {
    const auto area = balloon.ScreenRect();
    const auto limit = Engine::App().ScreenSize - area.Size - ScreenMargin;
    const Vector2 inside(std::max(std::min(area.Min.x, limit.x), ScreenMargin),
                         std::max(std::min(area.Min.y, limit.y), ScreenMargin));
    balloon.SetScreenPosition(balloon.ScreenPosition() + inside - area.Min);
}

void HintService::Read(Engine::Field& data) {
    data.Require("parent", _parent);
    data.Require("hintTemplate", _hintTemplate);
    data.Require("eventSystem", _eventSystem);
}

void HintService::Show(const Engine::SceneObject& content, HintPosition position) {
    auto* selected = _eventSystem->SelectedObject();
    if (!_current) {
        _current = _hintTemplate->Instantiate(&*_parent).Get<AbstractHint>();
    }
    if (selected != &_current->Owner()) {
        _lastElement = selected;
    }
    _current->Hide();
    _eventSystem->SetSelectedObject(&_current->Owner());
    Tasks().Run(Place(_current->SetContent(&content, position), _lastElement));
}

void HintService::Hide() {
    if (_current) {
        _current->Hide();
    }
}

Task<> HintService::Place(Task<> filling, Engine::Ref<Engine::SceneObject> element) {
    co_await filling;
    // In that frame the element's screen may have gone, or the player may have tapped something else.
    if (element && _current && _eventSystem->SelectedObject() == &_current->Owner()) {
        _current->SetAnchorRectTransform(Engine::RectTransform::Of(*element));
        _current->Show();
    }
}

void HintContent::Read(Engine::Field& data) {
    if (const auto* original = static_cast<const HintContent*>(data.Original())) {
        _fill = original->_fill;
    }
}

void HintContent::Fill(std::function<void(Bindings::IViewModel&)> fill) {
    _fill = std::move(fill);
    _fill(*Engine::Ref(Owner().Get<Bindings::ViewModel>()));
}

void HintContent::OnAfterLoad() {
    if (_fill) {
        Fill(_fill);
    }
}

void SimpleInfoHintContent::SetContent(const std::string& header, const std::string& mainText) {
    Fill([=](Bindings::IViewModel& model) {
        GetString(model, "loc-key/header")->SetValue(header);
        GetString(model, "loc-key/main-text")->SetValue(mainText);
    });
}

void SimpleInfoHintContent::Show(const IKernel& kernel, const std::string& mainText, HintPosition position) {
    SetContent("", mainText);
    kernel.Locate<HintService>().Show(Owner(), position);
}

void RobotInfoHintContent::SetContent(const Battle::BattleDefinition::Robot& robot) {
    auto abilities = robot.GetAllAbilities();
    std::erase(abilities, "");
    Fill([=](Bindings::IViewModel& model) {
        GetInteger(model, "level")->SetValue(robot.level);
        GetString(model, "robot-name")->SetValue(robot.id);
        Map(*GetMutableCollection(model, "abilities"), abilities,
            [](const std::string& id, Bindings::IViewModel& item) {
                GetString(item, "ability/id")->SetValue(Text::ToLower(id));
            })
            .Notify();
    });
}

}  // namespace Korvath::App
