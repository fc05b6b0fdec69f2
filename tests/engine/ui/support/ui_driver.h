#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/stage.h"
#include "engine/support/test_engine.h"
#include "engine/ui/input.h"

namespace Korvath::Testing {

/// Plays the UI as a person would: through the real input and event system, at each object's place on the screen.
///
/// A path names an active object: "Play" is the first of that name, and "Popup/Close" the first "Close" anywhere below
/// a "Popup". "Card[2]" is the third active one. A path that names nothing throws `KeyNotFoundException`.
class UiDriver {
public:
    /// Registers the UI's types with the running engine.
    explicit UiDriver(TestEngine& engine);

    /// Puts a copy of the template at that address, or an object written out in JSON, on a canvas of its own, adds an
    /// event system if there is none, and steps a frame.
    Engine::SceneObject& Show(std::string_view addressOrJson);
    void Resize(int width, int height);

    [[nodiscard]] Engine::SceneObject& Find(std::string_view path) const;
    [[nodiscard]] bool Exists(std::string_view path) const { return !FindAll(path).empty(); }
    [[nodiscard]] std::vector<Engine::SceneObject*> FindAll(std::string_view path) const;
    template <typename T>
    [[nodiscard]] T& Get(std::string_view path) const {
        return *Engine::Ref(Find(path).Get<T>());
    }
    /// Steps until the object exists.
    Engine::SceneObject& WaitFor(std::string_view path, std::source_location where = std::source_location::current());

    /// In pixels, before clipping.
    [[nodiscard]] Engine::Rect RectOf(std::string_view path) const;
    /// Whether any of it is drawn: active, on an enabled canvas, not faded out, not clipped away.
    [[nodiscard]] bool IsVisible(std::string_view path) const;
    /// Whether a click on it would reach it, and not something that covers it.
    [[nodiscard]] bool IsReachable(std::string_view path) const;

    /// Of the first label at or below the object, without tags.
    [[nodiscard]] std::string Text(std::string_view path) const;
    /// Of every visible label, in drawing order.
    [[nodiscard]] std::vector<std::string> VisibleTexts() const;
    /// "path: text" for every visible label whose text is cut off or sticks out.
    [[nodiscard]] std::vector<std::string> OverflowingTexts() const;

    /// Clicks the middle of what shows of the object, whatever lies on top there.
    void Click(std::string_view path) { Click(Find(path)); }
    void Click(Engine::SceneObject& object) { ClickAt(AimAt(object)); }
    void ClickAt(Engine::Vector2 position);
    void Hold(std::string_view path, double seconds);
    /// Comes to rest before it lets go, so that a list does not glide on.
    void Drag(Engine::Vector2 from, Engine::Vector2 to);
    void Drag(std::string_view path, Engine::Vector2 pixels);
    /// Positive notches scroll up.
    void Wheel(std::string_view path, float notches);
    /// Turns the wheel over the object's scroll view until the object's middle shows.
    void ScrollTo(std::string_view path);
    void Type(std::string text);
    void PressKey(Engine::Key key);

    // The parts of a gesture. Each takes one frame.
    void MoveTo(Engine::Vector2 position);
    void Press();
    void Release();
    void Post(Engine::InputEvent event);

    [[nodiscard]] static Engine::Vector2 AimAt(Engine::SceneObject& object);

private:
    TestEngine& _engine;
};

}  // namespace Korvath::Testing
