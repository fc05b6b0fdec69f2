/*
 * Holds the GLSL sources that WorldRenderer pairs into its four programs. Uniform names are
 * repeated there as strings, and attribute locations follow the order of its vertex layouts, so a
 * change on one side needs the same on the other. Fog is prepared at the vertices as straight
 * lines in depth and height, and limited to between 0 and 1 only per pixel.
 */
#pragma once

// Light is worked out per vertex, so that a software renderer has little to do per pixel. Colours leave premultiplied,
// and additive ones have no alpha, so that one blend mode serves all.
namespace Korvath::Desktop::WorldShaders {

// A glow of 1 shows the paint unlit, and emission is added on top. The fog amounts leave
// unclamped, because clamping them at the corners would bend the fog across large triangles.
inline constexpr auto MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aGlow;
uniform mat4 toClip, toWorld, normalToWorld;
uniform vec3 eye, toSun, sun, skyLight, groundLight, rim, emission;
uniform vec4 tint, fogLines;
out vec4 lit;
out vec2 fogged;

void main() {
    vec4 position = toWorld * vec4(aPosition, 1.0);
    vec3 normal = normalize(mat3(normalToWorld) * aNormal);
    vec3 toEye = normalize(eye - position.xyz);
    vec4 paint = aColor * tint;

    // Floors are seen at a grazing angle all over, so they get neither rim nor gleam.
    float upright = 1.0 - smoothstep(0.9, 1.0, normal.y);
    float grazing = 1.0 - max(dot(normal, toEye), 0.0);
    float gleam = pow(max(dot(normal, normalize(toSun + toEye)), 0.001), 24.0) * 0.25;
    vec3 light = mix(groundLight, skyLight, normal.y * 0.5 + 0.5) + sun * max(dot(normal, toSun), 0.0);
    vec3 shaded = paint.rgb * light + (rim * grazing * grazing + sun * gleam) * upright;

    lit = vec4(mix(shaded, paint.rgb, aGlow) + emission, paint.a);
    gl_Position = toClip * position;
    fogged = vec2(gl_Position.w, position.y) * fogLines.xy + fogLines.zw;
})";

// The denser of the two fogs wins. Multiplying by `lit.a` last premultiplies the colour; a fog of
// all zeros leaves alpha at 0, so the pixel is only added.
inline constexpr auto MeshFragment = R"(
uniform vec4 fog;
in vec4 lit;
in vec2 fogged;
out vec4 color;

void main() {
    color = vec4(mix(lit.rgb, fog.rgb, clamp(max(fogged.x, fogged.y), 0.0, 1.0)), fog.a) * lit.a;
})";

// A shadow is its mesh, flattened along the sunlight to just above the ground.
inline constexpr auto ShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 toClip, toWorld;
uniform vec3 toSun;
uniform vec4 fogLines;
out vec2 heightAndFog;

void main() {
    vec3 position = (toWorld * vec4(aPosition, 1.0)).xyz;
    vec2 ground = position.xz - toSun.xz / toSun.y * position.y;
    gl_Position = toClip * vec4(ground.x, 0.35, ground.y, 1.0);
    heightAndFog = vec2(position.y, gl_Position.w * fogLines.x + fogLines.z);
})";

// The height is the caster's own, from before it was flattened, so its lowest parts cast nothing.
// A discarded pixel leaves the stencil alone and can still take another triangle's shadow.
inline constexpr auto ShadowFragment = R"(
uniform vec4 shade;
in vec2 heightAndFog;
out vec4 color;

void main() {
    if (heightAndFog.x < 0.4) {
        discard;
    }
    color = shade * clamp(1.0 - heightAndFog.y, 0.0, 1.0);
})";

// Needs no buffers: vertices 0 to 3 become the corners (0,0), (1,0), (0,1) and (1,1), which a
// strip turns into the full screen.
inline constexpr auto SkyVertex = R"(
uniform vec3 top, bottom;
out vec3 sky;

void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    sky = mix(bottom, top, corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
})";

inline constexpr auto SkyFragment = R"(
in vec3 sky;
out vec4 color;

void main() {
    color = vec4(sky, 1.0);
})";

// Positions arrive already in world space. The corner runs from -1 to 1, so its length in the
// fragment shader is the distance from the centre.
inline constexpr auto BillboardVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aCornerAndLook;
layout(location = 2) in vec4 aColor;
uniform mat4 toClip;
out vec2 corner;
flat out float look;
flat out vec4 paint;

void main() {
    corner = aCornerAndLook.xy;
    look = aCornerAndLook.z;
    paint = aColor;
    gl_Position = toClip * vec4(aPosition, 1.0);
})";

// The looks are numbered as in `ParticleLook`.
inline constexpr auto BillboardFragment = R"(
in vec2 corner;
flat in float look;
flat in vec4 paint;
out vec4 color;

void main() {
    float radius = length(corner);
    float soft = max(1.0 - radius * radius, 0.0);
    float disc = clamp((1.0 - radius) * 12.0, 0.0, 1.0);
    float ring = disc * smoothstep(0.7, 0.92, radius);
    color = paint * (look < 0.5 ? soft * soft : look < 1.5 ? disc : look < 2.5 ? ring : 1.0);
})";

}  // namespace Korvath::Desktop::WorldShaders
