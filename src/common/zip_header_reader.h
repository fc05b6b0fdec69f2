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
class ZipEntry {
public:
    /// Which of the values with setters were assigned.
    enum class Known { None = 0, Size = 1, CompressedSize = 2, Crc = 4, Time = 8, ExternalAttributes = 16 };

    ZipEntry() = default;
    ZipEntry(std::string name, int versionToExtract, int versionMadeBy, CompressionMethod method)
        : Name(std::move(name)), VersionToExtract(versionToExtract), VersionMadeBy(versionMadeBy), Method(method) {}

    std::string Name;
    int VersionToExtract = 0;
    int VersionMadeBy = 0;
    CompressionMethod Method = CompressionMethod::Stored;
    int Flags = 0;
    std::int64_t ZipFileIndex = 0;
    /// Of the entry's local header.
    std::int64_t Offset = 0;
    std::uint8_t CryptoCheckValue = 0;
    Bytes ExtraData;
    std::string Comment;

    [[nodiscard]] std::uint64_t Size() const { return _size; }
    void SetSize(std::uint64_t size) { Assign(_size, size, Known::Size); }
    [[nodiscard]] std::uint64_t CompressedSize() const { return _compressedSize; }
    void SetCompressedSize(std::uint64_t size) { Assign(_compressedSize, size, Known::CompressedSize); }
    /// Only the low 32 bits are stored.
    [[nodiscard]] std::uint64_t Crc() const { return _crc; }
    void SetCrc(std::uint64_t crc) { Assign(_crc, crc & 0xFFFFFFFF, Known::Crc); }
    /// As stored: DOS date and time.
    [[nodiscard]] std::uint32_t DosTime() const { return _dosTime; }
    void SetDosTime(std::uint32_t time) { Assign(_dosTime, time, Known::Time); }
    /// -1 until it is assigned.
    [[nodiscard]] int ExternalFileAttributes() const { return IsKnown(Known::ExternalAttributes) ? _attributes : -1; }
    void SetExternalFileAttributes(int attributes) { Assign(_attributes, attributes, Known::ExternalAttributes); }
    [[nodiscard]] bool IsKnown(Known value) const { return (_known & static_cast<int>(value)) != 0; }

    [[nodiscard]] int HostSystem() const { return VersionMadeBy >> 8 & 0xFF; }
    [[nodiscard]] bool HasDosAttributes(int mask) const;
    [[nodiscard]] bool IsDirectory() const;
    /// Neither a folder nor a volume label.
    [[nodiscard]] bool IsFile() const;

private:
    template <typename T>
    void Assign(T& field, T value, Known bit) {
        field = value;
        _known |= static_cast<int>(bit);
    }

    std::uint64_t _size = 0;
    std::uint64_t _compressedSize = 0;
    std::uint64_t _crc = 0;
    std::uint32_t _dosTime = 0;
    int _attributes = 0;
    int _known = static_cast<int>(Known::None);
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

/// UTF-8, so names and comments read alike whatever an entry's flags say.
inline constexpr int DefaultCodePage = 65001;
/// Invalid sequences are replaced.
[[nodiscard]] std::string ConvertToString(ByteView bytes);
/// UTF-8 when the flags have the bit for it (11), else the default code page.
[[nodiscard]] std::string ConvertToStringExt(int flags, ByteView bytes);

}  // namespace ZipConstants

namespace StreamUtils {

/// Fills the buffer, or throws `EndOfStreamException`.
void ReadFully(std::istream& stream, std::span<std::uint8_t> buffer);
/// Fills `count` bytes of it from `offset` on. Throws `ArgumentOutOfRangeException` for a part outside it.
void ReadFully(std::istream& stream, std::span<std::uint8_t> buffer, int offset, int count);

}  // namespace StreamUtils
}  // namespace Korvath::Common
