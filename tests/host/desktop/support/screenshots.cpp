/*
 * Draws the test engine's current state into bitmaps through an offscreen window and a renderer
 * that live as long as the `Screenshots` object. `Preview` builds a temporary scene around an
 * address, lets the engine run for a second, saves the picture through `Save` and `Take`, and
 * unloads the scene. Writing encodes the PNG in memory before it touches the file.
 */
#include "host/desktop/support/screenshots.h"

#include <stb_image_write.h>

#include "engine/world/world_types.h"
#include "host/desktop/rendering/renderer.h"
#include "host/desktop/window.h"
#include "platform/files.h"
#include "platform/text.h"

namespace Korvath::Testing {
namespace {

using namespace Engine;

constexpr std::string_view ScenePrefix = "scenes/";

/// A floor, and a camera that sees all of the model from its front left.
void SetUpStudio(const SceneObject& model) {
    // Starts from a box of 10 units a side, so that a tiny model, or one without any mesh, still
    // gives the camera a sensible distance. The diagonal is then at least about 17.3.
    Vector3 min(-5, 0, -5);
    Vector3 max(5, 10, 5);
    for (const auto* renderer : model.GetAllInChildren<MeshRenderer>()) {
        for (const auto& vertex : renderer->Shown ? renderer->Shown->Vertices() : std::vector<MeshVertex>()) {
            min = glm::min(min, renderer->Owner().TransformPoint(vertex.Position));
            max = glm::max(max, renderer->Owner().TransformPoint(vertex.Position));
        }
    }
    const float size = glm::distance(min, max);

    auto& camera = SceneObject::Create("Camera");
    camera.LocalRotation = Maths::Euler({22, 150, 0});
    // Steps back from the middle along the camera's own view by 1.5 diagonals, about 26 units for
    // the smallest box. The rotation has to be set first, because `Forward` depends on it.
    camera.LocalPosition = (min + max) / 2.0f - camera.Forward() * size * 1.5f;
    camera.Add<Camera>();
    SceneObject::Create("Light").Add<Lighting>().Settings.SunDirection = glm::normalize(Vector3(-0.2f, -0.8f, -0.6f));

    // Lies slightly below zero, so that it does not share a plane with the underside of a model
    // standing at height 0.
    const MeshPart floor{.Form = Shape::Disc,
                         .Size = Vector3(size * 2),
                         .Position = {0, -0.1f, 0},
                         .Sides = 48,
                         .Tint = {0.3f, 0.33f, 0.38f}};
    SceneObject::Create("Floor").Add<MeshRenderer>().Shown = std::make_shared<Mesh>(std::span(&floor, 1));
}

}  // namespace

struct Screenshots::Graphics {
    // The window comes first because the renderer needs its graphics context, both when it is made
    // and when it is destroyed.
    Desktop::Window Context{{.Offscreen = true}};
    Desktop::Renderer Drawer;
};

Screenshots::Screenshots(TestEngine& engine) : _engine(engine), _graphics(std::make_unique<Graphics>()) {
    RegisterWorldTypes();
    _graphics->Drawer.MaxSmoothedPixels = std::numeric_limits<int>::max();
}

// Defined here, where `Graphics` is complete: the `unique_ptr` could not delete it from the
// header.
Screenshots::~Screenshots() = default;

Bitmap Screenshots::Take() {
    return _graphics->Drawer.Capture();
}

Bitmap Screenshots::Save(const std::string& name) {
    auto picture = Take();
    if (const char* folder = std::getenv("KORVATH_SCREENSHOTS")) {
        WritePng(picture, std::filesystem::path(folder) / (name + ".png"));
    }
    return picture;
}

Bitmap Screenshots::Preview(const std::string& address) {
    UiDriver driver(_engine);
    const bool isScene = address.starts_with(ScenePrefix);
    const auto source = isScene ? nullptr : Assets().Load<Template>(address);
    // A template has no scene of its own, so while `holding` lasts this source supplies an empty
    // one under the template's address. For a real scene it answers null.
    const auto holding = Scenes().AddSceneSource(
        [&](std::string_view name) { return source ? Assets().Documents().Expand("{}", name) : nullptr; });
    const Ref scene(
        Scenes().LoadScene(isScene ? address.substr(ScenePrefix.size()) : address, LoadSceneMode::Additive));
    if (!scene) {
        throw KeyNotFoundException("There is nothing to show at '" + address + "'.");
    }
    auto& previous = Scenes().ActiveScene();
    Scenes().SetActiveScene(*scene);
    // Meshes or particles mark a 3D template, which gets the studio. Any other template is shown
    // as interface.
    if (source && (source->Root().GetInChildren<MeshRenderer>() || source->Root().GetInChildren<ParticleSystem>())) {
        SetUpStudio(source->Instantiate());
    } else if (source) {
        driver.Show(address);
    }
    Scenes().SetActiveScene(previous);

    _engine.StepFor(1);
    auto picture = Save(Text::Replace(address, "/", "-"));
    // Asked again, since the scene may have ended while the engine ran.
    if (scene) {
        Scenes().UnloadScene(*scene);
    }
    return picture;
}

void Screenshots::WritePng(const Bitmap& picture, const std::filesystem::path& file) {
    std::string png;
    const auto append = [](void* text, void* data, int size) {
        static_cast<std::string*>(text)->append(static_cast<const char*>(data), size);
    };
    // The encoder hands over its output in pieces, which `append` joins. `sizeof(Pixel)` serves as
    // the channel count, one byte each, and the stride of 0 means rows without gaps.
    stbi_write_png_to_func(append, &png, picture.Width, picture.Height, sizeof(Pixel), picture.Pixels.data(), 0);
    Files::Replace(file, png);
}

}  // namespace Korvath::Testing
