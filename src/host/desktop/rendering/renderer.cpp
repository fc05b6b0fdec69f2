#include "host/desktop/rendering/renderer.h"

#include <limits>
#include <thread>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/ui/ui_system.h"

namespace Korvath::Desktop {
namespace {

using namespace Engine;

constexpr int Samples = 4;
/// A menu's scenery moves slowly: in software, frames in which nothing but the world has changed are drawn only one in
/// so many, half the menu's rate, while a change to the interface is drawn at once.
constexpr int SceneryFrameInterval = 2;
/// What one core multisamples in software, with time to spare, at 30 frames a second.
constexpr int SmoothedPixelsPerCore = 120'000;

int AffordableSmoothedPixels(bool isSoftware) {
    return isSoftware ? static_cast<int>(std::thread::hardware_concurrency()) * SmoothedPixelsPerCore
                      : std::numeric_limits<int>::max();
}

void Bind(GLuint target, glm::ivec2 size) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
}

}  // namespace

Renderer::Renderer()
    : MaxSmoothedPixels(AffordableSmoothedPixels(Gl::IsSoftwareRenderer())),
      _isSoftware(Gl::IsSoftwareRenderer()),
      _painter(std::bind_front(&Renderer::PaintPortrait, this)) {
    App().Graphics.WarmUpShaders = std::bind_front(&Renderer::WarmUp, this);
}

Renderer::~Renderer() {
    App().Graphics.WarmUpShaders = nullptr;
}

void Renderer::WarmUp(const std::vector<std::string>& programs) {
    const Gl::Framebuffer surface(glm::ivec2(1));
    Bind(surface.Id(), surface.Size());
    for (const auto& unknown : _world.WarmUp(programs)) {
        Log::Warning("The renderer has no program " + unknown + " to compile.");
    }
    // Drivers may compile when the work is done rather than when it is handed over.
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::DrawToWindow(Redraw when) {
    Take(_next);
    if (when == Redraw::IfChanged && _shown) {
        if (*_shown == _next) {
            return false;
        }
        if (_next.IsPlainMenu && IsOnlyTheWorldOtherThan(*_shown, _next) && ++_waitingFrames < SceneryFrameInterval) {
            return false;
        }
    }
    _waitingFrames = 0;
    Draw(_next, 0);
    if (!_shown) {
        _shown.emplace();
    }
    std::swap(*_shown, _next);
    return true;
}

Bitmap Renderer::Capture() {
    Picture picture;
    Take(picture);
    const Gl::Framebuffer surface(picture.Size);
    Draw(picture, surface.Id());
    return surface.Read();
}

bool Renderer::IsOnlyTheWorldOtherThan(const Picture& shown, const Picture& next) {
    return shown.World && next.World && shown.Size == next.Size && shown.IsPlainMenu == next.IsPlainMenu &&
           shown.IsSmoothed == next.IsSmoothed && shown.AtlasVersion == next.AtlasVersion &&
           shown.Indices == next.Indices && shown.Vertices == next.Vertices;
}

void Renderer::Take(Picture& picture) {
    // First, because portraits are drawn on surfaces of their own.
    Ui().Draw(_painter);
    if (_ui.Upload(_painter.Texture)) {
        ++_atlasVersion;
    }
    const auto& list = _painter.List;
    picture.Size = App().ScreenSize;
    picture.IsPlainMenu = IsPlainMenu();
    picture.IsSmoothed = picture.Size.x * picture.Size.y <= MaxSmoothedPixels && App().Graphics.QualityLevel != 0 &&
                         !picture.IsPlainMenu;
    picture.Vertices.assign(list.Vertices().begin(), list.Vertices().end());
    picture.Indices.assign(list.Indices().begin(), list.Indices().end());
    picture.AtlasVersion = _atlasVersion;

    const auto* camera = Camera::Main();
    if (!camera || list.Hides({{}, Vector2(picture.Size)})) {
        picture.World.reset();
        return;
    }
    if (!picture.World) {
        picture.World.emplace();
    }
    picture.World->LookThrough(*camera, static_cast<float>(picture.Size.x) / static_cast<float>(picture.Size.y));
}

void Renderer::Draw(const Picture& picture, GLuint target) {
    DrawWorld(picture, target);
    if (picture.IsPlainMenu) {
        return _ui.DrawKept(_painter.List, picture.AtlasVersion, target, picture.Size);
    }
    Bind(target, picture.Size);
    _ui.Draw(_painter.List, picture.Size);
}

bool Renderer::IsPlainMenu() const {
    return App().Graphics.IsMenu && _isSoftware;
}

void Renderer::DrawWorld(const Picture& picture, GLuint target) {
    const auto size = picture.Size;
    glClearColor(0, 0, 0, 1);
    if (!picture.World) {
        Bind(target, size);
        return glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!picture.IsSmoothed) {
        Bind(target, size);
        return _world.Draw(*picture.World);
    }

    if (!_resolved || _resolved->Size() != size) {
        _multisampled.emplace(size, Samples);
        _resolved.emplace(size);
    }
    Bind(_multisampled->Id(), size);
    _world.Draw(*picture.World);
    // Samples resolve only into a surface of the very same format, which a window's need not be.
    _multisampled->CopyTo(_resolved->Id(), size);
    _resolved->CopyTo(target, size);
}

Bitmap Renderer::PaintPortrait(const Portrait& portrait, int side) {
    const Gl::Framebuffer large(glm::ivec2(2 * side));
    const Gl::Framebuffer small{glm::ivec2(side)};
    Bind(large.Id(), large.Size());
    glClearColor(0, 0, 0, 0);
    _world.Draw(WorldView::Of(portrait));
    large.CopyTo(small.Id(), small.Size());
    return small.Read();
}

}  // namespace Korvath::Desktop
