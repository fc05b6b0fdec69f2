#include "common/zip_header_reader.h"

#include <fstream>
#include <utility>

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Common {
namespace {

constexpr std::uint32_t EndSignature = 0x06054B50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t Zip64EndSignature = 0x06064B50;
constexpr std::uint32_t CentralSignature = 0x02014B50;
constexpr int EndRecordSize = 22;
constexpr int CentralRecordSize = 46;
constexpr int LocalHeaderSize = 30;

constexpr int MsDosHost = 0;
constexpr int NtfsHost = 10;
constexpr int VolumeLabelAttribute = 8;
constexpr int DirectoryAttribute = 16;
constexpr int DataDescriptorFlag = 8;
constexpr int LanguageEncodingFlag = 1 << 11;

class Cursor {
public:
    explicit Cursor(std::istream& stream) : _stream(stream) {}

    void Seek(std::uint64_t position) {
        _stream.clear();
        _stream.seekg(static_cast<std::streamoff>(position));
    }

    Bytes Take(std::size_t count) {
        Bytes bytes(count);
        StreamUtils::ReadFully(_stream, bytes);
        return bytes;
    }

    std::uint16_t U16() { return Number<std::uint16_t>(); }
    std::uint32_t U32() { return Number<std::uint32_t>(); }
    std::uint64_t U64() { return Number<std::uint64_t>(); }

    /// Searches backwards and stops just after the signature; that position, or -1.
    std::int64_t Locate(std::uint32_t signature, std::int64_t end, int minimumBlockSize, int maximumVariableData) {
        const auto start = end - minimumBlockSize;
        for (auto position = start; position >= std::max<std::int64_t>(start - maximumVariableData, 0); --position) {
            Seek(position);
            if (U32() == signature) {
                return position + 4;
            }
        }
        return -1;
    }

private:
    template <typename T>
    T Number() {
        std::uint8_t bytes[sizeof(T)];
        StreamUtils::ReadFully(_stream, bytes);
        std::uint64_t value = 0;
        for (auto i = sizeof(T); i-- > 0;) {
            value = value << 8 | bytes[i];
        }
        return static_cast<T>(value);
    }

    std::istream& _stream;
};

struct Directory {
    std::uint64_t EntryCount;
    std::uint64_t Offset;
};

Directory ReadZip64End(Cursor& cursor, std::int64_t endPosition) {
    if (cursor.Locate(Zip64LocatorSignature, endPosition, 0, 0x1000) < 0) {
        throw Exception("Cannot find Zip64 locator");
    }
    cursor.U32();
    const auto recordOffset = cursor.U64();
    cursor.Seek(recordOffset);
    if (cursor.U32() != Zip64EndSignature) {
        throw Exception(fmt::format("Invalid Zip64 Central directory signature at {:X}", recordOffset));
    }
    cursor.Take(20);  // The record's size, two versions and two disk numbers.
    const auto entryCount = cursor.U64();
    cursor.Take(16);  // The entries on all disks, and the directory's size.
    return {entryCount, cursor.U64()};
}

ZipEntry ReadEntry(Cursor& cursor, std::int64_t index) {
    if (cursor.U32() != CentralSignature) {
        throw Exception("Wrong Central Directory signature");
    }
    const auto versionMadeBy = cursor.U16();
    const auto versionToExtract = cursor.U16();
    const auto flags = cursor.U16();
    const auto method = static_cast<CompressionMethod>(cursor.U16());
    const auto dosTime = cursor.U32();
    const auto crc = cursor.U32();
    const auto compressedSize = cursor.U32();
    const auto size = cursor.U32();
    const auto nameLength = cursor.U16();
    const auto extraLength = cursor.U16();
    const auto commentLength = cursor.U16();
    cursor.U32();  // The first disk and the internal attributes.
    const auto attributes = static_cast<int>(cursor.U32());
    const auto offset = cursor.U32();

    ZipEntry entry(ZipConstants::ConvertToStringExt(flags, cursor.Take(nameLength)), versionToExtract, versionMadeBy,
                   method);
    entry.SetCrc(crc);
    entry.SetSize(size);
    entry.SetCompressedSize(compressedSize);
    entry.Flags = flags;
    entry.SetDosTime(dosTime);
    entry.ZipFileIndex = index;
    entry.Offset = offset;
    entry.SetExternalFileAttributes(attributes);
    entry.CryptoCheckValue = static_cast<std::uint8_t>(flags & DataDescriptorFlag ? dosTime >> 8 : crc >> 24);
    entry.ExtraData = cursor.Take(extraLength);
    entry.Comment = ZipConstants::ConvertToStringExt(flags, cursor.Take(commentLength));
    return entry;
}

}  // namespace

bool ZipEntry::HasDosAttributes(int mask) const {
    return IsKnown(Known::ExternalAttributes) && (HostSystem() == MsDosHost || HostSystem() == NtfsHost) &&
           (_attributes & mask) == mask;
}

bool ZipEntry::IsDirectory() const {
    return Name.ends_with('/') || Name.ends_with('\\') || HasDosAttributes(DirectoryAttribute);
}

bool ZipEntry::IsFile() const {
    return !IsDirectory() && !HasDosAttributes(VolumeLabelAttribute);
}

ZipHeaderReader::ZipHeaderReader(const std::filesystem::path& zipPath) {
    std::ifstream stream(zipPath, std::ios::binary);
    if (!stream) {
        throw IOException(fmt::format("Cannot open '{}'.", zipPath.string()));
    }
    ReadEntries(stream);
}

std::uint64_t ZipHeaderReader::DataOffset(std::istream& archive, const ZipEntry& entry) {
    Cursor cursor(archive);
    cursor.Seek(entry.Offset + LocalHeaderSize - 4);
    const auto nameLength = cursor.U16();
    return entry.Offset + LocalHeaderSize + nameLength + cursor.U16();
}

void ZipHeaderReader::ReadEntries(std::istream& stream) {
    const std::int64_t length = stream.seekg(0, std::ios::end).tellg();
    if (length < 0) {
        throw Exception("ZipFile stream must be seekable");
    }
    Cursor cursor(stream);
    const auto endPosition = cursor.Locate(EndSignature, length, EndRecordSize, 0xFFFF);
    if (endPosition < 0) {
        throw Exception("Cannot find central directory");
    }

    const auto disk = cursor.U16();
    const auto directoryDisk = cursor.U16();
    const auto entriesHere = cursor.U16();
    const auto entriesInAll = cursor.U16();
    const auto size = cursor.U32();
    const auto offset = cursor.U32();
    _comment = ZipConstants::ConvertToString(cursor.Take(cursor.U16()));

    const bool isZip64 = disk == 0xFFFF || directoryDisk == 0xFFFF || entriesHere == 0xFFFF || entriesInAll == 0xFFFF ||
                         size == 0xFFFFFFFF || offset == 0xFFFFFFFF;
    // The directory of an archive that sits behind other data lies later than it says: right before the end record.
    const auto shiftedOffset = static_cast<std::uint64_t>(std::max<std::int64_t>(offset, endPosition - 4 - size));
    const auto directory = isZip64 ? ReadZip64End(cursor, endPosition) : Directory{entriesHere, shiftedOffset};

    _entries.reserve(std::min<std::uint64_t>(directory.EntryCount, length / CentralRecordSize));
    cursor.Seek(directory.Offset);
    while (_entries.size() < directory.EntryCount) {
        _entries.push_back(ReadEntry(cursor, std::ssize(_entries)));
    }
}

std::string ZipConstants::ConvertToString(ByteView bytes) {
    return Text::ToValidUtf8(AsText(bytes));
}

std::string ZipConstants::ConvertToStringExt(int flags, ByteView bytes) {
    // The default code page is UTF-8 as well, so both ways decode alike.
    return flags & LanguageEncodingFlag ? Text::ToValidUtf8(AsText(bytes)) : ConvertToString(bytes);
}

void StreamUtils::ReadFully(std::istream& stream, std::span<std::uint8_t> buffer, int offset, int count) {
    if (offset < 0 || std::cmp_greater(offset, buffer.size())) {
        throw ArgumentOutOfRangeException("The offset is outside the buffer.", "offset");
    }
    if (count < 0 || std::cmp_greater(offset + std::int64_t(count), buffer.size())) {
        throw ArgumentOutOfRangeException("The count runs past the buffer.", "count");
    }
    ReadFully(stream, buffer.subspan(offset, count));
}

void StreamUtils::ReadFully(std::istream& stream, std::span<std::uint8_t> buffer) {
    if (!buffer.empty() && !stream.read(reinterpret_cast<char*>(buffer.data()), std::ssize(buffer))) {
        throw EndOfStreamException("End of stream");
    }
}

}  // namespace Korvath::Common
