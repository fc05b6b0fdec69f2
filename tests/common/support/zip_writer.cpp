/*
 * Creates a ZIP archive of uncompressed entries with libzip.
 */
#include "common/support/zip_writer.h"

#include <zip.h>

#include "platform/errors.h"

namespace Korvath::Testing {

void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::string& comment) {
    create_directories(file.parent_path());
    auto* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    for (const auto& [name, content] : entries) {
        // With the last argument 0, libzip borrows the content and does not free it. The bytes are
        // read when the archive is closed, so the caller's entries must stay alive until then.
        auto* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        zip_set_file_compression(archive, zip_file_add(archive, name.c_str(), source, 0), ZIP_CM_STORE, 0);
    }
    zip_set_archive_comment(archive, comment.c_str(), static_cast<zip_uint16_t>(comment.size()));
    if (zip_close(archive) != 0) {
        throw IOException("Cannot write the test's archive.");
    }
}

}  // namespace Korvath::Testing
