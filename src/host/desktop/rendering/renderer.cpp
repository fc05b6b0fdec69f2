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

Bitmap Renderer::Capture() {
    const Gl::Framebuffer surface(App().ScreenSize);
    Draw(surface.Id());
    return surface.Read();
}

void Renderer::Draw(GLuint target) {
    // First, because portraits are drawn on surfaces of their own.
    Ui().Draw(_painter);

    const glm::ivec2 size = App().ScreenSize;
    DrawWorld(target, size);
    if (IsPlainMenu()) {
        return _ui.DrawKept(_painter.List, _painter.Texture, target, size);
    }
    Bind(target, size);
    _ui.Draw(_painter.List, _painter.Texture, size);
}

bool Renderer::IsPlainMenu() const {
    return App().Graphics.IsMenu && _isSoftware;
}

void Renderer::DrawWorld(GLuint target, glm::ivec2 size) {
    const auto* camera = Camera::Main();
    glClearColor(0, 0, 0, 1);
    if (!camera) {
        Bind(target, size);
        return glClear(GL_COLOR_BUFFER_BIT);
    }
    _view.LookThrough(*camera, static_cast<float>(size.x) / static_cast<float>(size.y));
    if (size.x * size.y > MaxSmoothedPixels || App().Graphics.QualityLevel == 0 || IsPlainMenu()) {
        Bind(target, size);
        return _world.Draw(_view);
    }

    if (!_resolved || _resolved->Size() != size) {
        _multisampled.emplace(size, Samples);
        _resolved.emplace(size);
    }
    Bind(_multisampled->Id(), size);
    _world.Draw(_view);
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
