/*
 * Identifies catalogs and their parts by text, and numbers their versions. The text ids take their
 * lower-casing and blank check from `StringId`, while a version is a bare integer that accepts
 * every value.
 */
#pragma once

#include "backend/model/ids/string_id.h"

namespace Korvath::Backend {

/// The version of a catalog or of one of its parts.
class CatalogVersion {
public:
    static const CatalogVersion Initial;

    constexpr explicit CatalogVersion(int value = 0) : _value(value) {}
    [[nodiscard]] static constexpr CatalogVersion ValueOf(int value) { return CatalogVersion(value); }

    [[nodiscard]] constexpr int Value() const { return _value; }
    /// Wraps around.
    [[nodiscard]] constexpr CatalogVersion Increment() const {
        // Adding as unsigned keeps the overflow defined: 2147483647 becomes -2147483648. After
        // such a wrap the newer version compares as less than the older one.
        return CatalogVersion(static_cast<int>(static_cast<unsigned>(_value) + 1));
    }

    [[nodiscard]] std::string ToString() const { return std::to_string(_value); }
    [[nodiscard]] LogPair ToLogPair() const { return {"catalog_version", ToString()}; }

    auto operator<=>(const CatalogVersion&) const = default;

private:
    int _value;
};
// Defined outside the class because the type is still incomplete within its own body, where a
// constexpr object of it cannot be made.
inline constexpr CatalogVersion CatalogVersion::Initial{0};

class CatalogId : public StringId<CatalogId> {
public:
    static constexpr std::string_view LogKey = "catalog_id";

    using StringId::StringId;

    [[nodiscard]] static CatalogId Default() { return CatalogId("default"); }
};

class CatalogPartId : public StringId<CatalogPartId> {
public:
    static constexpr std::string_view LogKey = "catalog_part_id";

    using StringId::StringId;
};

}  // namespace Korvath::Backend

template <>
struct std::hash<Korvath::Backend::CatalogVersion> {
    std::size_t operator()(Korvath::Backend::CatalogVersion version) const { return std::hash<int>()(version.Value()); }
};
