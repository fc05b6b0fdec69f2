#include "backend/model/bundles/bundle_attribute_provider.h"

namespace Korvath::Backend {

BundleValue IBundleAttributeProvider::Get(const BundlePath& path) const {
    return GetOptional(path).GetOrThrow([&] {
        return OrvaneException("Value with path '" + path.Value() +
                               "' not found. Use Bundle.Get() method if requested value is optional.");
    });
}

Option<int> IBundleAttributeProvider::GetIntOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsInt);
}

Option<std::int64_t> IBundleAttributeProvider::GetLongOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsLong);
}

Option<double> IBundleAttributeProvider::GetDoubleOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsDouble);
}

Option<bool> IBundleAttributeProvider::GetBoolOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsBool);
}

Option<std::string> IBundleAttributeProvider::GetStringOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsString);
}

Option<std::vector<int>> IBundleAttributeProvider::GetIntArrayOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsIntArray);
}

Option<std::vector<std::int64_t>> IBundleAttributeProvider::GetLongArrayOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsLongArray);
}

Option<std::vector<double>> IBundleAttributeProvider::GetDoubleArrayOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsDoubleArray);
}

Option<std::vector<bool>> IBundleAttributeProvider::GetBoolArrayOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsBoolArray);
}

Option<std::vector<std::string>> IBundleAttributeProvider::GetStringArrayOptional(const BundlePath& path) const {
    return GetOptional(path).Map(&BundleValue::AsStringArray);
}

int IBundleAttributeProvider::GetInt(const BundlePath& path, int defaultValue) const {
    return GetIntOptional(path).GetOrElse(defaultValue);
}

std::int64_t IBundleAttributeProvider::GetLong(const BundlePath& path, std::int64_t defaultValue) const {
    return GetLongOptional(path).GetOrElse(defaultValue);
}

double IBundleAttributeProvider::GetDouble(const BundlePath& path, double defaultValue) const {
    return GetDoubleOptional(path).GetOrElse(defaultValue);
}

bool IBundleAttributeProvider::GetBool(const BundlePath& path, bool defaultValue) const {
    return GetBoolOptional(path).GetOrElse(defaultValue);
}

std::string IBundleAttributeProvider::GetString(const BundlePath& path, std::string defaultValue) const {
    return GetStringOptional(path).GetOrElse(std::move(defaultValue));
}

std::vector<int> IBundleAttributeProvider::GetIntArray(const BundlePath& path, std::vector<int> defaultValue) const {
    return GetIntArrayOptional(path).GetOrElse(std::move(defaultValue));
}

std::vector<std::int64_t> IBundleAttributeProvider::GetLongArray(const BundlePath& path,
                                                                 std::vector<std::int64_t> defaultValue) const {
    return GetLongArrayOptional(path).GetOrElse(std::move(defaultValue));
}

std::vector<double> IBundleAttributeProvider::GetDoubleArray(const BundlePath& path,
                                                             std::vector<double> defaultValue) const {
    return GetDoubleArrayOptional(path).GetOrElse(std::move(defaultValue));
}

std::vector<bool> IBundleAttributeProvider::GetBool(const BundlePath& path, std::vector<bool> defaultValue) const {
    return GetBoolArrayOptional(path).GetOrElse(std::move(defaultValue));
}

std::vector<std::string> IBundleAttributeProvider::GetStringArray(const BundlePath& path,
                                                                  std::vector<std::string> defaultValue) const {
    return GetStringArrayOptional(path).GetOrElse(std::move(defaultValue));
}

}  // namespace Korvath::Backend
