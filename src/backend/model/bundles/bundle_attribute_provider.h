#pragma once

#include "backend/common/option.h"
#include "backend/model/bundles/bundle_path.h"
#include "backend/model/bundles/bundle_value.h"

namespace Korvath::Backend {

/// Anything that has attributes by path. The typed readers answer their default only for an absent attribute: one that
/// does not convert throws, as the accessors of `BundleValue` do.
class IBundleAttributeProvider {
public:
    virtual ~IBundleAttributeProvider() = default;

    [[nodiscard]] virtual Option<BundleValue> GetOptional(const BundlePath& path) const = 0;

    /// Throws `OrvaneException` for an absent attribute.
    [[nodiscard]] BundleValue Get(const BundlePath& path) const;
    [[nodiscard]] BundleValue operator[](const BundlePath& path) const { return Get(path); }

    [[nodiscard]] Option<int> GetIntOptional(const BundlePath& path) const;
    [[nodiscard]] Option<std::int64_t> GetLongOptional(const BundlePath& path) const;
    [[nodiscard]] Option<double> GetDoubleOptional(const BundlePath& path) const;
    [[nodiscard]] Option<bool> GetBoolOptional(const BundlePath& path) const;
    [[nodiscard]] Option<std::string> GetStringOptional(const BundlePath& path) const;
    [[nodiscard]] Option<std::vector<int>> GetIntArrayOptional(const BundlePath& path) const;
    [[nodiscard]] Option<std::vector<std::int64_t>> GetLongArrayOptional(const BundlePath& path) const;
    [[nodiscard]] Option<std::vector<double>> GetDoubleArrayOptional(const BundlePath& path) const;
    [[nodiscard]] Option<std::vector<bool>> GetBoolArrayOptional(const BundlePath& path) const;
    [[nodiscard]] Option<std::vector<std::string>> GetStringArrayOptional(const BundlePath& path) const;

    [[nodiscard]] int GetInt(const BundlePath& path, int defaultValue) const;
    [[nodiscard]] std::int64_t GetLong(const BundlePath& path, std::int64_t defaultValue) const;
    [[nodiscard]] double GetDouble(const BundlePath& path, double defaultValue) const;
    [[nodiscard]] bool GetBool(const BundlePath& path, bool defaultValue) const;
    [[nodiscard]] std::string GetString(const BundlePath& path, std::string defaultValue) const;
    [[nodiscard]] std::vector<int> GetIntArray(const BundlePath& path, std::vector<int> defaultValue) const;
    [[nodiscard]] std::vector<std::int64_t> GetLongArray(const BundlePath& path,
                                                         std::vector<std::int64_t> defaultValue) const;
    [[nodiscard]] std::vector<double> GetDoubleArray(const BundlePath& path, std::vector<double> defaultValue) const;
    [[nodiscard]] std::vector<bool> GetBool(const BundlePath& path, std::vector<bool> defaultValue) const;
    [[nodiscard]] std::vector<std::string> GetStringArray(const BundlePath& path,
                                                          std::vector<std::string> defaultValue) const;
};

}  // namespace Korvath::Backend
