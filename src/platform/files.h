#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Whole files. Failures are `IOException`s that name the file and the reason.
namespace Korvath::Files {

enum class Access { Everyone, OwnerOnly };

[[nodiscard]] std::string Read(const std::filesystem::path& file);

/// Creates the folders on the way, then replaces the file by rename: a crash or a full disk leaves the old content.
void Replace(const std::filesystem::path& file, std::string_view content, Access access = Access::Everyone);

/// `root/relative` for a name that comes from outside; nothing if it is empty, absolute or would leave `root`.
[[nodiscard]] std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root,
                                                                 std::string_view relative);

}  // namespace Korvath::Files
