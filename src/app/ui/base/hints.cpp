/*
 * Shows a balloon with explanatory content beside the selected interface element. HintService
 * makes one balloon from its template, reuses it for each hint, and waits a frame between filling
 * and showing it. The balloon then works out its own place: against the element on the side asked
 * for, clear of it, and within the screen. A content keeps the function that fills its model,
 * because what the balloon displays is a copy, which has to be filled again.
 */
#include "app/ui/base/hints.h"

#include "bindings/collection_extensions.h"
#include "engine/application.h"
#include "engine/scene/field.h"
#include "engine/waits.h"

namespace Korvath::App {
namespace {

using Engine::Vector2;

/// The least room between a balloon and the edge of the screen.
constexpr float ScreenMargin = 8;

}  // namespace

void AbstractHint::Read(Engine::Field& data) {
    data.Require("arrow", _arrow);
    data.Require("contentContainer", _contentContainer);
}

Task<> AbstractHint::SetContent(const Engine::SceneObject* content, HintPosition position) {
    _position = position;
    // The balloon gets a copy, so the caller's object stays untouched and may itself be inactive.
    _content = content->Instantiate(&*_contentContainer);
    _content->SetActive(true);
    co_await Engine::NextFrame();
}

void AbstractHint::Show() {
    // The rows are indexed by the number of the position, so their order must match that of
    // HintPosition, from Bottom to Top.
    const Vector2* sides[][2] = {{&_bottomAnchor, &_bottomArrowPosition},
                                 {&_rightAnchor, &_rightArrowPosition},
                                 {&_leftAnchor, &_leftArrowPosition},
                                 {&_topAnchor, &_topArrowPosition}};
    // Keeps the index within the table; a position outside it hides the balloon.
    if (_position < HintPosition::Bottom || _position > HintPosition::Top) {
        return Hide();
    }
    // The content's texts, and so the balloon's size, come with being active.
    Owner().SetActive(true);
    _rectTransform = Engine::RectTransform::Of(Owner());
    auto& balloon = *_rectTransform;
    const auto anchor = *sides[static_cast<int>(_position)][0];
    const auto arrowPosition = *sides[static_cast<int>(_position)][1];
    balloon.SetAnchors(anchor, anchor);
    // Pivot and anchor are the same point, so placing the balloon on the screen places the very
    // side that its arrow sits on.
    balloon.SetPivot(anchor);
    _arrow->SetAnchors(anchor, anchor);
    _arrow->SetAnchoredPosition(arrowPosition);

    const Vector2 arrow(std::abs(arrowPosition.x), std::abs(arrowPosition.y));
    const auto size = _arrow->Size();
    // Starts from the middle of the element. The offsets are read only after this, since the
    // corner below is moved from where this puts it.
    balloon.SetScreenPosition(_anchor->ScreenRect().Center());
    const auto min = balloon.OffsetMin();
    const auto max = balloon.OffsetMax();
    switch (_position) {
        case HintPosition::Bottom:
            // Shifts the corner so that the arrow's middle lines up with the element: an arrow at
            // 40 that is 20 wide moves it 30 to the left.
            balloon.SetOffsetMin({min.x - (arrow.x - size.x / 2), min.y + arrow.y + OffsetBottom});
            break;
        case HintPosition::Top:
            balloon.SetOffsetMin({min.x - (arrow.x - size.x / 2), min.y + arrow.y - OffsetTop});
            break;
        case HintPosition::Right:
            balloon.SetOffsetMax({max.x + arrow.x - OffsetRight, max.y + arrow.y + size.y / 2});
            break;
        case HintPosition::Left:
            balloon.SetOffsetMax({max.x + arrow.x + OffsetLeft, max.y + arrow.y + size.y / 2});
            break;
    }
    // The screen has the last word, so near an edge the balloon may be pushed back over its
    // element.
    KeepClearOfAnchor();
    KeepOnScreen();
}

void AbstractHint::Hide() {
    if (_content) {
        // The content is a copy made for this showing; the next SetContent makes another.
        _content->Destroy();
    }
    Owner().SetActive(false);
}

void AbstractHint::KeepClearOfAnchor() {
    // The corner that the side moves leaves the balloon hung over the middle of the element that it explains. It moves
    // off the element, straight out on its side, until the tip of its arrow touches the element's edge.
    const auto arrow = _arrow->ScreenRect();
    const auto element = _anchor->ScreenRect();
    // Screen pixels may count downwards.
    const bool isAtGreaterY = (_position == HintPosition::Bottom) == (_rectTransform->ScreenPlacement().Up.y > 0);
    Vector2 step{};
    switch (_position) {
        // The position names the balloon's side that faces the element, so Left stands to the
        // right of it. An element that ends at 200 and an arrow that begins at 150 give a step of
        // 50, which makes the two edges meet.
        case HintPosition::Left: step.x = element.Max().x - arrow.Min.x; break;
        case HintPosition::Right: step.x = element.Min.x - arrow.Max().x; break;
        case HintPosition::Bottom:
        case HintPosition::Top:
            // Bottom goes above the element and Top below it, whichever way pixels count. For an
            // element from 300 to 340 and an arrow from 310 to 330, the step is 30 toward greater
            // y and -30 toward smaller.
            step.y = isAtGreaterY ? element.Max().y - arrow.Min.y : element.Min.y - arrow.Max().y;
            break;
    }
    _rectTransform->SetScreenPosition(_rectTransform->ScreenPosition() + step);
}

void AbstractHint::KeepOnScreen() {
    // A balloon beside an element near the edge would otherwise be cut off, and its text with it.
    const auto area = _rectTransform->ScreenRect();
    // The greatest corner that still leaves the margin: on a screen 1000 wide, a balloon of 300
    // may begin at 692 at most.
    const auto limit = Engine::App().ScreenSize - area.Size - ScreenMargin;
    // The margin is applied last, so a balloon too big for the screen keeps its near edge in view:
    // at 1100 wide the limit is -108, and 8 wins.
    const Vector2 inside(std::max(std::min(area.Min.x, limit.x), ScreenMargin),
                         std::max(std::min(area.Min.y, limit.y), ScreenMargin));
    _rectTransform->SetScreenPosition(_rectTransform->ScreenPosition() + inside - area.Min);
}

void HintService::Read(Engine::Field& data) {
    data.Require("parent", _parent);
    data.Require("hintTemplate", _hintTemplate);
    data.Require("eventSystem", _eventSystem);
}

void HintService::Show(const Engine::SceneObject& content, HintPosition position) {
    // Read before the selection moves to the balloon further down.
    auto* selected = _eventSystem->SelectedObject();
    if (!_current) {
        _current = _hintTemplate->Instantiate(&*_parent).Get<AbstractHint>();
    }
    // When the balloon itself is selected, as when one hint follows another, the earlier element
    // stays the one explained. With nothing selected, null is remembered and Place shows nothing.
    if (selected != &_current->Owner()) {
        _lastElement = selected;
    }
    // Removes the previous content before the new one is copied in.
    _current->Hide();
    // The selection also serves as a mark: Place shows the balloon only if it is still selected a
    // frame later.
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
    // The function is no authored data, so a copy has to take it from the object that it was
    // copied from.
    if (const auto* original = static_cast<const HintContent*>(data.Original())) {
        _fill = original->_fill;
    }
}

void HintContent::Fill(std::function<void(Bindings::IViewModel&)> fill) {
    // Stored before it runs, so that later copies can run it on their own models.
    _fill = std::move(fill);
    _fill(*Engine::Ref(Owner().Get<Bindings::ViewModel>()));
}

void HintContent::OnAfterLoad() {
    // A content that was never filled passes on nothing, and its copy keeps the model as authored.
    if (_fill) {
        Fill(_fill);
    }
}

void SimpleInfoHintContent::SetContent(const std::string& header, const std::string& mainText) {
    // Captures by value, since the function outlives this call and runs again in each copy.
    Fill([=](Bindings::IViewModel& model) {
        GetString(model, Properties::HeaderProperty)->SetValue(header);
        GetString(model, Properties::MainTextProperty)->SetValue(mainText);
    });
}

void SimpleInfoHintContent::Show(const IKernel& kernel, const std::string& mainText, HintPosition position) {
    // Filling comes first, because the service copies this object together with its function.
    SetContent("", mainText);
    kernel.Locate<HintService>().Show(Owner(), position);
}

void RobotInfoHintContent::SetContent(const Battle::BattleDefinition::Robot& robot) {
    auto abilities = robot.GetAllAbilities();
    std::erase(abilities, "");
    // The capture copies the whole robot although the parameter is a reference, so the function
    // does not depend on how long the caller's robot lives.
    Fill([=](Bindings::IViewModel& model) {
        GetInteger(model, Properties::LevelProperty)->SetValue(robot.level);
        GetString(model, Properties::RobotNameProperty)->SetValue(robot.id);
        Map(*GetMutableCollection(model, Properties::AbilitiesProperty), abilities,
            [](const std::string& id, Bindings::IViewModel& item) {
                // Only the ability ids are put in lower case; the robot's id goes in as it is.
                GetString(item, Properties::AbilityIdProperty)->SetValue(Text::ToLower(id));
            })
            .Notify();
    });
}

}  // namespace Korvath::App
