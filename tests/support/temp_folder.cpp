/*
 * Creates a folder with a GUID in its name under the system's temporary directory; errors in
 * removing it are ignored.
 */
#include "support/temp_folder.h"

#include "platform/guid.h"

namespace Korvath::Testing {

TempFolder::TempFolder() : _path(std::filesystem::temp_directory_path() / ("korvath-" + Guid::NewGuid().ToDigits())) {
    create_directories(_path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    remove_all(_path, ignored);
}

}  // namespace Korvath::Testing
