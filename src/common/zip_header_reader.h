#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "platform/bytes.h"
#include "platform/errors.h"

namespace Korvath::Common {

KORVATH_EXCEPTION(EndOfStreamException, IOException);

/// Other numbers occur too.
enum class CompressionMethod { Stored = 0, Deflated = 8, Deflate64 = 9, BZip2 = 11, WinZipAES = 99 };

/// One record of an archive's central directory.
struct ZipEntry {
    std::string Name;
    int VersionToExtract = 0;
    int VersionMadeBy = 0;
    CompressionMethod Method = CompressionMethod::Stored;
    int Flags = 0;
    std::uint32_t DosTime = 0;
    std::int64_t ZipFileIndex = 0;
    /// Of the entry's local header.
    std::int64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint64_t CompressedSize = 0;
    std::uint32_t Crc = 0;
    std::optional<int> Attributes;
    std::uint8_t CryptoCheckValue = 0;
    Bytes ExtraData;
    std::string Comment;

    /// -1 when unknown.
    [[nodiscard]] int ExternalFileAttributes() const { return Attributes.value_or(-1); }
    [[nodiscard]] int HostSystem() const { return VersionMadeBy >> 8 & 0xFF; }
    [[nodiscard]] bool HasDosAttributes(int mask) const;
    [[nodiscard]] bool IsDirectory() const;
    /// Neither a folder nor a volume label.
    [[nodiscard]] bool IsFile() const;
};

/// Reads the central directory of a ZIP or ZIP64 archive and extracts nothing. A damaged archive throws.
class ZipHeaderReader {
public:
    explicit ZipHeaderReader(const std::filesystem::path& zipPath);
    explicit ZipHeaderReader(std::istream& stream) { ReadEntries(stream); }

    [[nodiscard]] const std::vector<ZipEntry>& Entries() const { return _entries; }
    [[nodiscard]] const std::string& Comment() const { return _comment; }

    /// Where the entry's data begins, which only its local header tells.
    [[nodiscard]] static std::uint64_t DataOffset(std::istream& archive, const ZipEntry& entry);

private:
    void ReadEntries(std::istream& stream);

    std::vector<ZipEntry> _entries;
    std::string _comment;
};

namespace ZipConstants {

/// Names and comments are UTF-8, whatever an entry's flags say.
inline constexpr int DefaultCodePage = 65001;
[[nodiscard]] std::string ConvertToString(ByteView bytes);

}  // namespace ZipConstants

namespace StreamUtils {

/// Fills the buffer, or throws `EndOfStreamException`.
void ReadFully(std::istream& stream, std::span<std::uint8_t> buffer);

}  // namespace StreamUtils
}  // namespace Korvath::Common
