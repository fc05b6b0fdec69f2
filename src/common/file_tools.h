#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/bytes.h"

namespace Korvath::Common {

namespace FileTools {

[[nodiscard]] bool IsFileExists(const std::filesystem::path& path);
[[nodiscard]] bool IsDirectoryExists(const std::filesystem::path& path);
/// Nothing when the file does not exist.
[[nodiscard]] std::optional<std::string> ReadAllText(const std::filesystem::path& path);

/// Whether somebody holds a lock on the file. Here, merely having a file open does not lock it.
[[nodiscard]] bool IsFileLocked(const std::filesystem::path& path);
/// False when the file is missing or locked.
bool DeleteFile(const std::filesystem::path& path);
/// With its parents; an empty path is no folder to make.
void CreateDirectory(const std::filesystem::path& path);
/// Makes the file's folder and opens the file for binary writing. Every failure of the stream throws.
[[nodiscard]] std::ofstream CreateStreamWriter(const std::filesystem::path& path,
                                               std::ios::openmode mode = std::ios::trunc);

/// Hands over the file in blocks, so that it need not fit in memory. Throws `IOException`.
void ReadInBlocks(const std::filesystem::path& path, std::size_t blockSize, const std::function<void(ByteView)>& take);

}  // namespace FileTools

namespace MD5 {

/// 32 lower-case hexadecimal digits; nothing when the file does not exist.
[[nodiscard]] std::optional<std::string> CalculateFileMD5(const std::filesystem::path& path);
[[nodiscard]] inline std::string MD5HashToString(ByteView digest) {
    return ToHex(digest);
}

}  // namespace MD5
}  // namespace Korvath::Common
