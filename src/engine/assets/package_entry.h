#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Korvath::Engine {

/// One file inside the application package, addressed as "jar:file://<archive>!/<entry>".
struct PackageEntry {
    std::string Archive;
    std::string Name;

    /// Nothing for an address of another kind.
    [[nodiscard]] static std::optional<PackageEntry> Parse(std::string_view url);
};

/// Reads one entry of a package from its start, also a compressed one. Throws `IOException` when the package or
/// the entry cannot be read.
class PackageEntryReader {
public:
    explicit PackageEntryReader(const PackageEntry& entry);
    PackageEntryReader(const PackageEntryReader&) = delete;
    PackageEntryReader& operator=(const PackageEntryReader&) = delete;
    ~PackageEntryReader();

    /// As the package's directory gives it.
    [[nodiscard]] std::uint64_t Size() const { return _size; }
    /// Up to `count` bytes; 0 at the end.
    std::size_t Read(void* buffer, std::size_t count);

private:
    struct Handles;
    std::unique_ptr<Handles> _handles;
    std::uint64_t _size = 0;
};

}  // namespace Korvath::Engine
