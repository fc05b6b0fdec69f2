/*
 * Paints the interface's triangles over a surface, either directly or through a kept layer. Draw
 * expects its caller to have bound the surface and set the viewport, and Upload must have filled
 * the atlas texture beforehand. DrawKept paints the list into a texture of the surface's size when
 * the list, the size or the atlas version changes, and otherwise only lays that texture over the
 * target. Both ways end in DrawList, so they share one program and one blend mode, with colours
 * premultiplied throughout. The layer's texture, framebuffer, size and copied lists belong
 * together: Keep renews them and DropLayer lets them go.
 */
#include "host/desktop/rendering/ui_renderer.h"

#include <algorithm>
#include <cstring>

#include "host/desktop/window.h"

namespace Korvath::Desktop {
namespace {

using Engine::Atlas;

// Positions run from 0 to `screenSize` and land between -1 and 1. The width of the soft edge,
// `aShape.w`, is inverted here once per vertex, so it must not be zero. Only the fill and the
// coordinates blend across a triangle; the flat values come from a single vertex, so a triangle's
// corners should agree on them.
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

// The corner sizes go, by the signs of x and y, as (-,+), (+,+), (+,-), (-,-). With a half size of
// 10 by 10 and a corner of 4, the point (10, 10) lies 1.66 outside a rounded box and 2.83 outside
// a cut one. Cover is one half on the edge itself. With a border of 2, a point 1 inside shows the
// border and a point 3 inside the fill. Cover multiplies alpha too, which keeps the result
// premultiplied.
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

// The layer's pixels where the surface's are.
constexpr auto LayerVertexShader = R"(
layout(location = 0) in vec2 aPosition;
uniform vec2 screenSize;
out vec2 uv;

void main() {
    uv = aPosition / screenSize;
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
})";

constexpr auto LayerFragmentShader = R"(
uniform sampler2D layer;
in vec2 uv;
out vec4 color;

void main() {
    color = texture(layer, uv);
})";

/// The side of the squares in which the layer is laid over the world where the interface has drawn anything.
constexpr int CellSide = 32;

// Compares bytes, not values: equal numbers with different bytes, such as 0 and -0, cost one
// needless repaint but never leave an old picture standing. Empty lists skip memcmp, as their
// pointers may be null.
template <typename T>
bool SameAs(const std::vector<T>& kept, std::span<const T> now) {
    return kept.size() == now.size() && (now.empty() || std::memcmp(kept.data(), now.data(), now.size_bytes()) == 0);
}

}  // namespace

UiRenderer::UiRenderer()
    : _program(VertexShader, FragmentShader), _layerProgram(LayerVertexShader, LayerFragmentShader) {
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // The storage is fixed in size and starts undefined; Upload fills it by rows.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, Atlas::Side, Atlas::Side);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

UiRenderer::~UiRenderer() {
    DropLayer();
    glDeleteTextures(1, &_texture);
}

void UiRenderer::Draw(const Engine::DrawList& list, Engine::Vector2 screenSize) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture);
    DrawList(list, screenSize);
}

void UiRenderer::DrawKept(const Engine::DrawList& list, std::uint64_t atlasVersion, GLuint target, glm::ivec2 size) {
    // The list alone is not enough: the same triangles look different once the atlas pixels
    // beneath them have changed.
    if (atlasVersion != _keptAtlasVersion || !IsKept(list, size)) {
        Keep(list, size);
        _keptAtlasVersion = atlasVersion;
    }
    // Keep leaves its own framebuffer and program bound, so everything the layer's pass relies on
    // is set after it.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The layer holds colours already weighed by their cover, as the UI draws them.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    _layerProgram.Use();
    _layerProgram.Set("screenSize", glm::vec2(size));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _layerTexture);
    _layerCells.Draw();
}

bool UiRenderer::Upload(Atlas& atlas) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture);
    const auto rows = atlas.TakeChangedRows();
    // `End` is exclusive: rows 64 to 80 send 16 rows, each the full width of the atlas.
    if (rows.First >= rows.End) {
        return false;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.First, Atlas::Side, rows.End - rows.First, GL_RGBA, GL_UNSIGNED_BYTE,
                    &atlas.Texture().At(0, rows.First));
    return true;
}

// DropLayer leaves the copied lists in place, so the flag is what tells whether they still
// describe a layer.
bool UiRenderer::IsKept(const Engine::DrawList& list, glm::ivec2 size) const {
    return _isLayerCurrent && size == _layerSize && SameAs(_keptIndices, list.Indices()) &&
           SameAs(_keptVertices, list.Vertices());
}

void UiRenderer::Keep(const Engine::DrawList& list, glm::ivec2 size) {
    // Texture storage cannot be resized, so another size means a new texture and framebuffer.
    if (size != _layerSize) {
        DropLayer();
        glGenTextures(1, &_layerTexture);
        glBindTexture(GL_TEXTURE_2D, _layerTexture);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
        // Texels and pixels match one to one, so nothing needs smoothing.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &_layerFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _layerFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _layerTexture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            throw DisplayException("The graphics driver cannot make a surface of this size.");
        }
        // Set only once the surface has proved complete. After a throw the size stays zero, and
        // the next call drops the failed objects and starts again.
        _layerSize = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _layerFramebuffer);
    glViewport(0, 0, size.x, size.y);
    // From clear black, premultiplied blending gathers both colour and cover, so laying the layer
    // down gives what drawing the list directly would, but for rounding.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture);
    DrawList(list, glm::vec2(size));
    _keptVertices.assign(list.Vertices().begin(), list.Vertices().end());
    _keptIndices.assign(list.Indices().begin(), list.Indices().end());
    _isLayerCurrent = true;
    FindCells(list, size);
}

void UiRenderer::FindCells(const Engine::DrawList& list, glm::ivec2 size) {
    // Elsewhere the layer is clear, and laying it over the world would change nothing.
    const glm::ivec2 cells = (size + CellSide - 1) / CellSide;
    // One flag per cell, row by row; a width of 100 pixels needs 4 cells.
    std::vector<bool> isUsed(static_cast<std::size_t>(cells.x) * cells.y);
    const auto vertices = list.Vertices();
    const auto indices = list.Indices();
    for (std::size_t first = 0; first + 2 < indices.size(); first += 3) {
        glm::vec2 min(INFINITY);
        glm::vec2 max(-INFINITY);
        for (std::size_t corner = first; corner < first + 3; ++corner) {
            min = glm::min(min, vertices[indices[corner]].Position);
            max = glm::max(max, vertices[indices[corner]].Position);
        }
        // Marks the triangle's bounding box, which may take in cells that it misses; those are
        // clear and only cost a few pixels. From x 30.5 to 64.2 it marks columns 0 to 2. What lies
        // off the screen is clamped to the outermost cells.
        const auto low = glm::clamp(glm::ivec2(glm::floor(min)) / CellSide, glm::ivec2(0), cells - 1);
        const auto high = glm::clamp(glm::ivec2(glm::ceil(max)) / CellSide, glm::ivec2(0), cells - 1);
        for (int y = low.y; y <= high.y; ++y) {
            std::fill_n(isUsed.begin() + y * cells.x + low.x, high.x - low.x + 1, true);
        }
    }

    // Runs of used cells in a row, each grown downwards while the next row has the same run.
    struct Box {
        // In cells, with `Max` exclusive.
        glm::ivec2 Min;
        glm::ivec2 Max;
    };
    std::vector<Box> boxes;
    // Indices into `boxes`, as pointers would dangle when it grows: those that reach the row
    // above, and those that reach this one.
    std::vector<std::size_t> open;
    std::vector<std::size_t> continued;
    for (int y = 0; y < cells.y; ++y) {
        continued.clear();
        for (int x = 0; x < cells.x;) {
            if (!isUsed[y * cells.x + x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < cells.x && isUsed[y * cells.x + x]) {
                ++x;
            }
            // Only an identical run continues a box. If rows 0 and 1 use columns 2 to 4, they
            // share one box; if row 2 uses 2 to 5, it begins another. No cell falls into two
            // boxes, or its translucent pixels would be blended twice.
            const auto above = std::ranges::find_if(
                open, [&](std::size_t box) { return boxes[box].Min.x == start && boxes[box].Max.x == x; });
            if (above != open.end()) {
                boxes[*above].Max.y = y + 1;
                continued.push_back(*above);
            } else {
                continued.push_back(boxes.size());
                boxes.push_back({{start, y}, {x, y + 1}});
            }
        }
        // A box that this row did not continue drops out here, so it cannot grow across a gap.
        open.swap(continued);
    }

    std::vector<glm::vec2> corners;
    std::vector<std::uint32_t> order;
    for (const auto& box : boxes) {
        const glm::vec2 low = box.Min * CellSide;
        // The last cells may reach past the surface: at a width of 100, a box ending at 128 is cut
        // to 100.
        const auto high = glm::min(glm::vec2(box.Max * CellSide), glm::vec2(size));
        const auto base = static_cast<std::uint32_t>(corners.size());
        corners.insert(corners.end(), {low, {high.x, low.y}, high, {low.x, high.y}});
        order.insert(order.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    _layerCells.Upload<glm::vec2>(corners, order, GL_STATIC_DRAW);
}

// Works with no layer too, since OpenGL ignores the name 0 when deleting. The names are zeroed so
// that a second call does not delete them again.
void UiRenderer::DropLayer() {
    glDeleteFramebuffers(1, &_layerFramebuffer);
    glDeleteTextures(1, &_layerTexture);
    _layerFramebuffer = 0;
    _layerTexture = 0;
    _layerSize = {};
    _isLayerCurrent = false;
}

// Without a depth test, later triangles cover earlier ones, so the list's order is its stacking.
// The caller must have bound the atlas to unit 0.
void UiRenderer::DrawList(const Engine::DrawList& list, Engine::Vector2 screenSize) {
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
