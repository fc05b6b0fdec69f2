#include "host/desktop/rendering/ui_renderer.h"

namespace Korvath::Desktop {
namespace {

using Engine::Atlas;

constexpr auto VertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aFill;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aCorners;
layout(location = 6) in vec4 aBorder;
layout(location = 7) in vec2 aSwitches;
uniform vec2 screenSize;
out vec4 uvAndLocal;
out vec4 fill;
flat out vec4 shape;
flat out vec4 corners;
flat out vec4 border;
flat out vec2 switches;

void main() {
    uvAndLocal = vec4(aUv, aLocal);
    fill = aFill;
    shape = vec4(aShape.xyz, 1.0 / aShape.w);
    corners = aCorners;
    border = aBorder;
    switches = aSwitches;
    gl_Position = vec4(aPosition / screenSize * 2.0 - 1.0, 0.0, 1.0);
})";

constexpr auto FragmentShader = R"(
uniform sampler2D atlas;
in vec4 uvAndLocal;
in vec4 fill;
flat in vec4 shape;
flat in vec4 corners;
flat in vec4 border;
flat in vec2 switches;
out vec4 color;

// Negative inside the box.
float DistanceToEdge(vec2 point) {
    vec2 side = point.y > 0.0 ? corners.xy : corners.wz;
    float corner = point.x > 0.0 ? side.y : side.x;
    vec2 beyond = abs(point) - shape.xy;
    float box = max(beyond.x, beyond.y);
    float cut = max(box, (beyond.x + beyond.y + corner) * 0.7071);
    float rounded = length(max(beyond + corner, 0.0)) + min(box + corner, 0.0) - corner;
    return switches.x > 0.5 ? cut : rounded;
}

void main() {
    float edge = DistanceToEdge(uvAndLocal.zw);
    float coverage = smoothstep(0.0, 1.0, 0.5 - edge * shape.w);
    vec4 texel = texture(atlas, uvAndLocal.xy);
    texel.rgb = mix(texel.rgb, vec3(dot(texel.rgb, vec3(0.3, 0.59, 0.11))), switches.y);
    color = mix(border, fill, clamp(0.5 - edge - shape.z, 0.0, 1.0)) * texel * coverage;
})";

}  // namespace

UiRenderer::UiRenderer() : _program(VertexShader, FragmentShader) {
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, Atlas::Side, Atlas::Side);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void UiRenderer::Draw(const Engine::DrawList& list, Atlas& atlas, Engine::Vector2 screenSize) {
    glBindTexture(GL_TEXTURE_2D, _texture);
    if (const auto rows = atlas.TakeChangedRows(); rows.First < rows.End) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.First, Atlas::Side, rows.End - rows.First, GL_RGBA, GL_UNSIGNED_BYTE,
                        &atlas.Texture().At(0, rows.First));
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    _program.Use();
    _program.Set("screenSize", screenSize);
    _geometry.Upload(list.Vertices(), list.Indices(), GL_STREAM_DRAW);
    _geometry.Draw();
}

}  // namespace Korvath::Desktop
