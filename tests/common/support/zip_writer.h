#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Korvath::Testing {

/// Writes a real archive of stored entries (name, content). A name that ends in "/" is a folder.
void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::string& comment = {});

}  // namespace Korvath::Testing
