#include "platform/files.h"

#include <cstring>

#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include "platform/disposable.h"
#include "platform/errors.h"
#include "platform/guid.h"

namespace Korvath::Files {
namespace {

[[noreturn]] void Fail(std::string_view action, const std::filesystem::path& file, int error = errno) {
    throw IOException(fmt::format("Cannot {} '{}': {}", action, file.string(), std::generic_category().message(error)));
}

bool WriteAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const auto written = write(descriptor, content.data(), content.size());
        if (written < 0 && errno != EINTR) {
            return false;
        }
        content.remove_prefix(std::max<ssize_t>(written, 0));
    }
    return true;
}

}  // namespace

std::string Read(const std::filesystem::path& file) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        Fail("read", file);
    }
    const ScopeExit closeFile([&] { close(descriptor); });

    std::string content;
    char block[16 * 1024];
    while (const auto count = read(descriptor, block, sizeof block)) {
        if (count > 0) {
            content.append(block, count);
        } else if (errno != EINTR) {
            Fail("read", file);
        }
    }
    return content;
}

void Replace(const std::filesystem::path& file, std::string_view content, Access access) {
    if (std::error_code error; file.has_parent_path() && (create_directories(file.parent_path(), error), error)) {
        Fail("write", file, error.value());
    }

    const auto temporary = file.parent_path() / ("." + Guid::NewGuid().ToDigits());
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0) {
        Fail("write", file);
    }
    const ScopeExit closeFile([&] { close(descriptor); });

    if (!WriteAll(descriptor, content) || fsync(descriptor) != 0 || std::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        Fail("write", file, error);
    }
}

std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root, std::string_view relative) {
    const auto path = std::filesystem::path(relative).lexically_normal();
    if (path.empty() || path.is_absolute() || path == "." || *path.begin() == ".." ||
        relative.find('\0') != relative.npos) {
        return std::nullopt;
    }
    return root / path;
}

}  // namespace Korvath::Files
