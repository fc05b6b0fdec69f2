/*
 * Splits the address of a packaged file into archive path and entry name, and reads that entry
 * through libzip. The reader opens everything in its constructor, so once it exists `Read` only
 * moves forward until it returns 0.
 */
#include "engine/assets/package_entry.h"

#include <zip.h>

#include "platform/errors.h"

namespace Korvath::Engine {
namespace {

constexpr std::string_view PackageScheme = "jar:file://";
constexpr std::string_view EntryMark = "!/";

}  // namespace

std::optional<PackageEntry> PackageEntry::Parse(std::string_view url) {
    const auto mark = url.find(EntryMark);
    if (!url.starts_with(PackageScheme) || mark == url.npos) {
        return std::nullopt;
    }
    return PackageEntry{std::string(url.substr(PackageScheme.size(), mark - PackageScheme.size())),
                        std::string(url.substr(mark + EntryMark.size()))};
}

struct PackageEntryReader::Handles {
    zip_t* Archive = nullptr;
    zip_file_t* File = nullptr;

    // The file goes first because it reads through the archive. Either is null after a failed
    // open. `zip_discard` closes without writing anything back.
    ~Handles() {
        if (File) {
            zip_fclose(File);
        }
        if (Archive) {
            zip_discard(Archive);
        }
    }
};

PackageEntryReader::PackageEntryReader(const PackageEntry& entry) : _handles(std::make_unique<Handles>()) {
    _handles->Archive = zip_open(entry.Archive.c_str(), ZIP_RDONLY, nullptr);
    if (!_handles->Archive) {
        throw IOException("the package cannot be opened");
    }
    zip_stat_t stat;
    _handles->File = zip_fopen(_handles->Archive, entry.Name.c_str(), 0);
    if (!_handles->File || zip_stat(_handles->Archive, entry.Name.c_str(), 0, &stat) != 0) {
        // The message comes from the archive, which is closed when this throw destroys `_handles`.
        throw IOException(zip_strerror(_handles->Archive));
    }
    _size = stat.size;
}

PackageEntryReader::~PackageEntryReader() = default;

std::size_t PackageEntryReader::Read(void* buffer, std::size_t count) {
    const auto read = zip_fread(_handles->File, buffer, count);
    if (read < 0) {
        throw IOException("its data is damaged or unreadable");
    }
    return static_cast<std::size_t>(read);
}

}  // namespace Korvath::Engine
