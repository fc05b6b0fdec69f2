/*
 * Finds objects by path, works out where they show on the screen and plays gestures there as input
 * events. FindAll turns a path into objects, VisiblePart looks up the pixels of one of them in the
 * UI's own visible walk, and AimAt takes the middle of those pixels. Gestures end in Post, which
 * queues an event and steps the engine, so each part has been handled before the next is sent. A
 * returned object is a plain reference or pointer into the scene and is of use only while the
 * scene keeps it.
 */
#include "engine/ui/support/ui_driver.h"

#include "engine/application.h"
#include "engine/ui/events/input_modules.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets/label.h"
#include "engine/ui/widgets/scroll_view.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::Testing {
namespace {

using namespace Engine;

constexpr int DragSteps = 6;
constexpr double RestSeconds = 0.5;
// Bounds ScrollTo, so a target that no scrolling can reach ends in a TimeoutException instead of
// an endless loop.
constexpr int MaxNotches = 1000;

// Walks depth first and takes a parent before its children, which fixes the order that an index
// such as "[2]" counts in. An inactive child is skipped together with everything below it.
void CollectNamed(const SceneObject& parent, std::string_view name, std::vector<SceneObject*>& found) {
    for (const auto& child : parent.Children()) {
        if (child->IsActiveSelf()) {
            // Objects of one name can be nested: with a "Popup" inside a "Popup", a "Close" in the
            // inner one is reached from both. Without this check it would count twice and shift
            // the indexes.
            if (child->Name() == name && std::ranges::count(found, child.get()) == 0) {
                found.push_back(child.get());
            }
            CollectNamed(*child, name, found);
        }
    }
}

// Empty when the visible walk does not report the object, which is what IsVisible tests and what
// makes AimAt fall back.
std::optional<Rect> VisiblePart(const SceneObject& object) {
    std::optional<Rect> part;
    Ui().ForEachVisible([&](RectTransform& rect, const Rect& pixels) {
        if (&rect.Owner() == &object) {
            part = pixels;
        }
    });
    return part;
}

std::vector<Label*> VisibleLabels() {
    std::vector<Label*> labels;
    Ui().ForEachVisible([&](RectTransform& rect, const Rect&) {
        if (auto* label = rect.Owner().Get<Label>(); label && label->IsRunning() && !label->Text().empty()) {
            labels.push_back(label);
        }
    });
    return labels;
}

}  // namespace

UiDriver::UiDriver(TestEngine& engine) : _engine(engine) {
    RegisterUiTypes();
}

SceneObject& UiDriver::Show(std::string_view addressOrJson) {
    // The trimming serves this test alone, so JSON in an indented raw string is still told apart
    // from an address. The text is parsed as it was given.
    const auto source = Korvath::Text::Trim(addressOrJson).starts_with('{')
                            ? AssetLibrary::Cast<Template>(Assets().Parse(addressOrJson, "test"))
                            : Assets().Load<Template>(addressOrJson);
    if (!source) {
        throw KeyNotFoundException("There is no template at '" + std::string(addressOrJson) + "'.");
    }
    if (!EventSystem::Current()) {
        SceneObject::Create("TestEventSystem").Add<EventSystem>();
    }
    auto& canvas = SceneObject::Create("TestCanvas");
    canvas.Add<Canvas>();
    auto& shown = source->Instantiate(&canvas);
    _engine.Step();
    return shown;
}

void UiDriver::Resize(int width, int height) {
    App().ScreenSize = {width, height};
    _engine.Step();
}

std::vector<SceneObject*> UiDriver::FindAll(std::string_view path) const {
    std::vector<SceneObject*> found;
    // The top objects are only starting points. They can't match the first step themselves,
    // because CollectNamed looks at children.
    for (const auto& scene : Scenes().LoadedScenes()) {
        found.push_back(&scene->Top());
    }
    for (const std::string_view step : Korvath::Text::Split(path, '/')) {
        // For "Card[2]" the bracket is at 4, the name is the first 4 characters, and the index
        // text is 7 - 4 - 2 = 1 character long. Without a bracket the position is npos, and the
        // name is the whole step.
        const auto bracket = step.ends_with(']') ? step.rfind('[') : step.npos;
        // The exchange empties the list while the loop walks the old matches, so what is collected
        // here replaces them as the parents for the next step.
        for (const auto* parent : std::exchange(found, {})) {
            CollectNamed(*parent, step.substr(0, bracket), found);
        }
        if (bracket != step.npos) {
            const std::size_t index = Numbers::ParseInt(step.substr(bracket + 1, step.size() - bracket - 2));
            // The index counts over the matches of all parents together, not within each parent.
            // One past the end leaves nothing, and the remaining steps then find nothing either.
            found = index < found.size() ? std::vector{found[index]} : std::vector<SceneObject*>();
        }
    }
    return found;
}

SceneObject& UiDriver::Find(std::string_view path) const {
    const auto found = FindAll(path);
    if (found.empty()) {
        throw KeyNotFoundException("No active object is at '" + std::string(path) + "'.");
    }
    return *found.front();
}

SceneObject& UiDriver::WaitFor(std::string_view path, std::source_location where) {
    _engine.StepUntil([&] { return Exists(path); }, [&] { return "'" + std::string(path) + "' to appear"; }, where);
    return Find(path);
}

Rect UiDriver::RectOf(std::string_view path) const {
    return RectTransform::Of(Find(path)).ScreenRect();
}

bool UiDriver::IsVisible(std::string_view path) const {
    // Exists comes first because Find throws on a path that names nothing, and this should answer
    // false.
    return Exists(path) && VisiblePart(Find(path));
}

bool UiDriver::IsReachable(std::string_view path) const {
    if (!IsVisible(path)) {
        return false;
    }
    auto& object = Find(path);
    auto* hit = Ui().Raycast(AimAt(object));
    // The ray may also hit the object that takes clicks on this one's behalf, such as a button
    // whose label was asked about.
    return hit && (hit->IsWithin(object) || hit == UiEvents::FindHandler<IPointerClickHandler>(&object));
}

std::string UiDriver::Text(std::string_view path) const {
    return Ref(Find(path).GetInChildren<Label>())->PlainText();
}

std::vector<std::string> UiDriver::VisibleTexts() const {
    std::vector<std::string> texts;
    std::ranges::transform(VisibleLabels(), std::back_inserter(texts), &Label::PlainText);
    return texts;
}

std::vector<std::string> UiDriver::OverflowingTexts() const {
    std::vector<std::string> texts;
    for (auto* label : VisibleLabels()) {
        if (label->Layout().Overflows()) {
            texts.push_back(label->Owner().Path() + ": " + label->PlainText());
        }
    }
    return texts;
}

Vector2 UiDriver::AimAt(SceneObject& object) {
    // An object that is hidden or fully clipped still gets a position, from its unclipped
    // rectangle, so a click is sent there rather than refused.
    return VisiblePart(object).value_or(RectTransform::Of(object).ScreenRect()).Center();
}

void UiDriver::ClickAt(Vector2 position) {
    // Queued without a step, so the move and the press are handled in the same frame and a click
    // takes two frames.
    Input().Post(InputEvents::MouseMoved{position});
    Press();
    Release();
}

void UiDriver::Hold(std::string_view path, double seconds) {
    MoveTo(AimAt(Find(path)));
    Press();
    _engine.StepFor(seconds);
    Release();
}

void UiDriver::Drag(Vector2 from, Vector2 to) {
    MoveTo(from);
    Press();
    // A drag begins once the pointer has moved a little, and should begin on what was pressed.
    const float length = glm::distance(from, to);
    // When the way is shorter than the threshold plus one, the minimum makes this first move end
    // at the target instead of beyond it.
    MoveTo(from + Maths::Normalized(to - from) * std::min(length, PointerInputModule::DragThreshold + 1));
    // Counting from 1 up to DragSteps makes the last fraction 6 / 6, so the pointer ends on the
    // target itself.
    for (int step = 1; step <= DragSteps; ++step) {
        MoveTo(Maths::Lerp(from, to, static_cast<float>(step) / DragSteps));
    }
    _engine.StepFor(RestSeconds);
    Release();
}

void UiDriver::Drag(std::string_view path, Vector2 pixels) {
    const auto from = AimAt(Find(path));
    Drag(from, from + pixels);
}

void UiDriver::Wheel(std::string_view path, float notches) {
    Input().Post(InputEvents::MouseMoved{AimAt(Find(path))});
    Post(InputEvents::WheelTurned{{0, notches}});
}

void UiDriver::ScrollTo(std::string_view path) {
    auto& target = RectTransform::Of(Find(path));
    auto& viewport = Ref(target.Owner().GetInParents<ScrollView>())->Viewport();
    // The wheel acts where the pointer is. This move is only queued, and the step of the first
    // wheel turn handles it.
    Input().Post(InputEvents::MouseMoved{AimAt(viewport.Owner())});
    for (int i = 0; i < MaxNotches; ++i) {
        // Both rectangles are read anew on each round, because the last turn may have moved the
        // content.
        const auto view = viewport.ScreenRect();
        const auto middle = target.ScreenRect().Center();
        if (view.Contains(middle)) {
            return;
        }
        // Screen y grows upwards here: with a view from 0 to 100, a middle at 150 lies above it
        // and takes +0.5, one at -20 takes -0.5. A target to the left also takes the positive
        // turn.
        Post(InputEvents::WheelTurned{{0, middle.y >= view.Max().y || middle.x < view.Min.x ? 0.5f : -0.5f}});
    }
    throw TimeoutException("'" + std::string(path) + "' cannot be scrolled into view.");
}

void UiDriver::Type(std::string text) {
    Post(InputEvents::TextTyped{std::move(text)});
}

void UiDriver::PressKey(Key key) {
    Post(InputEvents::KeyChanged{key, true});
    Post(InputEvents::KeyChanged{key, false});
}

void UiDriver::MoveTo(Vector2 position) {
    Post(InputEvents::MouseMoved{position});
}

void UiDriver::Press() {
    Post(InputEvents::MouseButtonChanged{MouseButton::Left, true});
}

void UiDriver::Release() {
    Post(InputEvents::MouseButtonChanged{MouseButton::Left, false});
}

void UiDriver::Post(InputEvent event) {
    Input().Post(std::move(event));
    // The step also handles what was queued earlier through Input().Post, which is how ClickAt and
    // Wheel put two events into one frame.
    _engine.Step();
}

}  // namespace Korvath::Testing
