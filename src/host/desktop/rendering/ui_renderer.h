#pragma once

#include "engine/ui/drawing/draw_list.h"
#include "host/desktop/rendering/gl.h"

namespace Korvath::Desktop {

/// Draws the UI in one call, over whatever the bound surface shows.
class UiRenderer : Gl::Object {
public:
    UiRenderer();
    ~UiRenderer() { glDeleteTextures(1, &_texture); }

    void Draw(const Engine::DrawList& list, Engine::Atlas& atlas, Engine::Vector2 screenSize);

private:
    Gl::Program _program;
    Gl::Geometry _geometry{2, 2, 2, 4, 4, 4, 4, 2};
    GLuint _texture = 0;
};

}  // namespace Korvath::Desktop
