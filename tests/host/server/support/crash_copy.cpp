/*
 * Starts from an empty folder and keeps both file names, since SQLite looks for the log under the
 * database's own name with "-wal" added.
 */
#include "host/server/support/crash_copy.h"

#include <string>

namespace Korvath::Testing {

std::filesystem::path CopyAsACrashLeavesIt(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const std::string suffix : {"", "-wal"}) {
        // Either file may be missing and is then passed over.
        if (const auto from = file.string() + suffix; std::filesystem::exists(from)) {
            std::filesystem::copy_file(from, folder / (file.filename().string() + suffix));
        }
    }
    return folder / file.filename();
}

}  // namespace Korvath::Testing
