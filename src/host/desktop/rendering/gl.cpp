/*
 * Wraps OpenGL programs, vertex data and off-screen surfaces, and counts the triangles handed to
 * the driver. All calls need a current context. Methods bind what they work on and do not restore
 * earlier bindings, so callers must bind their own target or program again before they go on.
 */
#include "host/desktop/rendering/gl.h"

#include <numeric>

#include "host/desktop/window.h"

namespace Korvath::Desktop::Gl {
namespace {

/// Drawing happens on the main thread only.
DrawCount drawn;

void Attach(GLuint program, GLenum stage, const std::string& source) {
    // The version must be the first line of a shader, so it is put in front of the source here,
    // along with the default precision that fragment shaders need for floats.
    const char* parts[] = {"#version 300 es\nprecision highp float;\n", source.c_str()};
    const auto shader = glCreateShader(stage);
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);

    GLint isCompiled = 0;
    char log[512] = "";
    glGetShaderiv(shader, GL_COMPILE_STATUS, &isCompiled);
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    // The shader is attached, so this only marks it: the driver frees it once the program lets go
    // of it.
    glDeleteShader(shader);
    if (!isCompiled) {
        throw DisplayException(std::string("The graphics driver cannot compile a shader: ") + log);
    }
}

}  // namespace

// The program object already exists here, as its member initializer creates it before the body
// runs.
Program::Program(const std::string& vertexSource, const std::string& fragmentSource) {
    Attach(_id, GL_VERTEX_SHADER, vertexSource);
    Attach(_id, GL_FRAGMENT_SHADER, fragmentSource);
    glLinkProgram(_id);

    GLint isLinked = 0;
    glGetProgramiv(_id, GL_LINK_STATUS, &isLinked);
    if (!isLinked) {
        char log[512] = "";
        glGetProgramInfoLog(_id, sizeof log, nullptr, log);
        throw DisplayException(std::string("The graphics driver cannot link a shader: ") + log);
    }
}

// Like the other overloads, this writes to the program in use, so Use must come first. A name the
// linked program does not have gives location -1, which OpenGL silently ignores.
void Program::Set(const char* name, Engine::Vector2 value) const {
    glUniform2f(glGetUniformLocation(_id, name), value.x, value.y);
}

void Program::Set(const char* name, Engine::Vector3 value) const {
    glUniform3f(glGetUniformLocation(_id, name), value.x, value.y, value.z);
}

void Program::Set(const char* name, Engine::Vector4 value) const {
    glUniform4f(glGetUniformLocation(_id, name), value.x, value.y, value.z, value.w);
}

void Program::Set(const char* name, const glm::mat4& value) const {
    // The address of the first float stands for all sixteen. Both glm and OpenGL store matrices by
    // column, so nothing is transposed.
    glUniformMatrix4fv(glGetUniformLocation(_id, name), 1, GL_FALSE, &value[0].x);
}

Geometry::Geometry(std::initializer_list<int> attributes) {
    glGenVertexArrays(1, &_layout);
    glGenBuffers(1, &_vertices);
    glGenBuffers(1, &_indices);
    glBindVertexArray(_layout);
    glBindBuffer(GL_ARRAY_BUFFER, _vertices);
    // The layout object remembers this binding, which is why later uploads and draws bind only the
    // layout to get at the indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices);

    // Attributes lie one after another without gaps: sizes 3, 2 and 4 make 9 floats, a stride of
    // 36 bytes, with offsets 0, 12 and 20.
    const auto stride = static_cast<GLsizei>(std::reduce(attributes.begin(), attributes.end()) * sizeof(float));
    GLuint location = 0;
    std::size_t offset = 0;
    for (const int floats : attributes) {
        glEnableVertexAttribArray(location);
        // With a buffer bound, the last argument is a byte offset into it and not an address.
        glVertexAttribPointer(location++, floats, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        offset += floats * sizeof(float);
    }
}

Geometry::~Geometry() {
    glDeleteBuffers(1, &_indices);
    glDeleteBuffers(1, &_vertices);
    glDeleteVertexArrays(1, &_layout);
}

// Replaces the whole content of both buffers. The vertex type must match the attribute sizes given
// to the constructor, which nothing checks here.
void Geometry::UploadBytes(std::span<const std::byte> vertices, std::span<const std::uint32_t> indices, GLenum usage) {
    _count = static_cast<GLsizei>(indices.size());
    glBindVertexArray(_layout);
    // Needed each time, unlike the index buffer, because the layout does not record this binding.
    glBindBuffer(GL_ARRAY_BUFFER, _vertices);
    glBufferData(GL_ARRAY_BUFFER, std::ssize(vertices), vertices.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, std::ssize(std::as_bytes(indices)), indices.data(), usage);
}

void Geometry::Draw() const {
    glBindVertexArray(_layout);
    glDrawElements(GL_TRIANGLES, _count, GL_UNSIGNED_INT, nullptr);
    // Three indices make a triangle, so 6 indices count as one call and two triangles.
    CountDraw(_count / 3);
}

Framebuffer::Framebuffer(glm::ivec2 size, int samples) : _size(size) {
    glGenFramebuffers(1, &_id);
    glGenRenderbuffers(2, _storage);
    glBindFramebuffer(GL_FRAMEBUFFER, _id);
    const auto attach = [&](GLuint storage, GLenum format, GLenum attachment) {
        glBindRenderbuffer(GL_RENDERBUFFER, storage);
        // Zero samples give ordinary storage, so one call serves both kinds of surface.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, storage);
    };
    attach(_storage[0], GL_RGBA8, GL_COLOR_ATTACHMENT0);
    attach(_storage[1], GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT);
    // Fails, for instance, when the driver does not support the combination of attachments.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw DisplayException("The graphics driver cannot make a surface of this size.");
    }
}

Framebuffer::~Framebuffer() {
    glDeleteRenderbuffers(2, _storage);
    glDeleteFramebuffers(1, &_id);
}

void Framebuffer::CopyTo(GLuint target, glm::ivec2 targetSize) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _id);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // Only colour is copied. Equal sizes need no filter, and OpenGL demands equal sizes when
    // samples are resolved. Otherwise linear filtering blends neighbours: halving a surface mixes
    // each block of four pixels into one.
    glBlitFramebuffer(0, 0, _size.x, _size.y, 0, 0, targetSize.x, targetSize.y, GL_COLOR_BUFFER_BIT,
                      targetSize == _size ? GL_NEAREST : GL_LINEAR);
}

Engine::Bitmap Framebuffer::Read() const {
    Engine::Bitmap bitmap(_size.x, _size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _id);
    glReadPixels(0, 0, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.Pixels.data());
    // OpenGL delivers the bottom row first, while the bitmap begins at the top, so rows trade
    // places in pairs. With a height of 5, rows 0 and 4 swap, then 1 and 3, and row 2 stays.
    for (int y = 0; y < _size.y / 2; ++y) {
        std::swap_ranges(&bitmap.At(0, y), &bitmap.At(0, y) + _size.x, &bitmap.At(0, _size.y - 1 - y));
    }
    return bitmap;
}

DrawCount Drawn() {
    return drawn;
}

void CountDraw(int triangles) {
    ++drawn.Calls;
    drawn.Triangles += triangles;
}

bool IsSoftwareRenderer() {
    // The names of Mesa's software rasterizers. Further details may follow the name, so only its
    // beginning is compared.
    const std::string_view name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name.starts_with("llvmpipe") || name.starts_with("softpipe");
}

}  // namespace Korvath::Desktop::Gl
