#pragma once

#include <filesystem>

namespace Korvath::Testing {

/// Copies an SQLite file and its write-ahead log as the system holds them, as a server killed now would leave them,
/// into `folder`, and gives the copy's path. The copy is then opened afresh, as a server started again would.
std::filesystem::path CopyAsACrashLeavesIt(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace Korvath::Testing
