/*
 * Wraps file system calls and builds the MD5 of a file on them. The existence checks answer false
 * on an error, while making folders, opening a writer and reading in blocks throw `IOException`.
 */
#include "common/file_tools.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace Korvath::Common {
namespace FileTools {

bool IsFileExists(const std::filesystem::path& path) {
    std::error_code ignored;
    return is_regular_file(path, ignored);
}

bool IsDirectoryExists(const std::filesystem::path& path) {
    std::error_code ignored;
    return is_directory(path, ignored);
}

std::optional<std::string> ReadAllText(const std::filesystem::path& path) {
    return IsFileExists(path) ? std::optional(Files::Read(path)) : std::nullopt;
}

bool IsFileLocked(const std::filesystem::path& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        // A missing file is not locked. Any other failure to open, such as a lack of permission,
        // counts as locked, so `DeleteFile` leaves the file alone.
        return errno != ENOENT;
    }
    // Tries for an exclusive lock without waiting, which fails while another holder has a shared
    // or exclusive one. Closing the descriptor gives up a lock gained here.
    const bool isLocked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    close(descriptor);
    return isLocked;
}

bool DeleteFile(const std::filesystem::path& path) {
    return IsFileExists(path) && !IsFileLocked(path) && std::filesystem::remove(path);
}

void CreateDirectory(const std::filesystem::path& path) {
    if (std::error_code error; !path.empty() && (create_directories(path, error), error)) {
        throw IOException(fmt::format("Cannot make the folder '{}': {}", path.string(), error.message()));
    }
}

std::ofstream CreateStreamWriter(const std::filesystem::path& path, std::ios::openmode mode) {
    CreateDirectory(path.parent_path());
    std::ofstream stream(path, mode | std::ios::binary);
    if (!stream) {
        throw IOException(fmt::format("Cannot write '{}'.", path.string()));
    }
    // Set only after the check above, so that a failed opening is reported with its path.
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    return stream;
}

void ReadInBlocks(const std::filesystem::path& path, std::size_t blockSize, const std::function<void(ByteView)>& take) {
    std::ifstream stream(path, std::ios::binary);
    // At least one byte, since a read of none would end the loop before the end of the file.
    std::string block(std::max<std::size_t>(blockSize, 1), '\0');
    // A short last read sets the fail bit but still has bytes to hand over: 150 bytes in blocks of
    // 64 arrive as 64, 64 and 22. The buffer is reused, so a view is good only during the call.
    while (stream.read(block.data(), std::ssize(block)).gcount() > 0) {
        take(AsBytes(block).first(stream.gcount()));
    }
    // A file that could not be opened never reaches its end, so it is caught here too.
    if (!stream.eof() || stream.bad()) {
        throw IOException(fmt::format("Cannot read '{}'.", path.string()));
    }
}

}  // namespace FileTools

std::optional<std::string> MD5::CalculateFileMD5(const std::filesystem::path& path) {
    if (!FileTools::IsFileExists(path)) {
        return std::nullopt;
    }
    Crypto::Digest digest(Crypto::Digest::Kind::Md5);
    FileTools::ReadInBlocks(path, 64 * 1024, [&](ByteView block) { digest.Append(block); });
    return MD5HashToString(digest.Finish());
}

}  // namespace Korvath::Common
