#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include <epoxy/gl.h>
#include <glm/ext/matrix_float4x4.hpp>
#include <glm/ext/vector_int2.hpp>

#include "engine/ui/drawing/atlas.h"

// Owners of OpenGL objects. They must end before the window does.
namespace Korvath::Desktop::Gl {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

class Program : Object {
public:
    /// The sources come without a version line. Throws `DisplayException` when the driver refuses them.
    Program(const std::string& vertexSource, const std::string& fragmentSource);
    ~Program() { glDeleteProgram(_id); }

    void Use() const { glUseProgram(_id); }
    void Set(const char* name, Engine::Vector2 value) const;
    void Set(const char* name, Engine::Vector3 value) const;
    void Set(const char* name, Engine::Vector4 value) const;
    void Set(const char* name, const glm::mat4& value) const;

private:
    GLuint _id = glCreateProgram();
};

/// Indexed triangles whose vertices consist of floats.
class Geometry : Object {
public:
    /// The number of floats in each attribute, in the order of their locations.
    explicit Geometry(std::initializer_list<int> attributes);
    ~Geometry();

    template <typename Vertex>
    void Upload(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices, GLenum usage) {
        UploadBytes(std::as_bytes(vertices), indices, usage);
    }
    void Draw() const;

private:
    void UploadBytes(std::span<const std::byte> vertices, std::span<const std::uint32_t> indices, GLenum usage);

    GLuint _layout = 0;
    GLuint _vertices = 0;
    GLuint _indices = 0;
    GLsizei _count = 0;
};

/// A surface with colour and depth to draw on, off screen.
class Framebuffer : Object {
public:
    explicit Framebuffer(glm::ivec2 size, int samples = 0);
    ~Framebuffer();

    [[nodiscard]] GLuint Id() const { return _id; }
    [[nodiscard]] glm::ivec2 Size() const { return _size; }
    /// Resolves the samples, or scales the picture, on the way.
    void CopyTo(GLuint target, glm::ivec2 targetSize) const;
    /// Only without multisampling.
    [[nodiscard]] Engine::Bitmap Read() const;

private:
    glm::ivec2 _size;
    GLuint _id = 0;
    GLuint _storage[2]{};
};

/// Whether the processor does the drawing, so that every pixel counts.
[[nodiscard]] bool IsSoftwareRenderer();

/// All that was handed to the driver since the start, to tell what a frame costs.
struct DrawCount {
    std::int64_t Calls = 0;
    std::int64_t Triangles = 0;
};

[[nodiscard]] DrawCount Drawn();
/// For a draw call made without a `Geometry`.
void CountDraw(int triangles);

}  // namespace Korvath::Desktop::Gl
