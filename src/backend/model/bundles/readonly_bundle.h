#pragma once

#include "backend/common/log.h"
#include "backend/model/bundles/bundle_attribute_provider.h"
#include "platform/ordered_map.h"

namespace Korvath::Backend {

using BundleMap = OrderedMap<BundlePath, BundleValue>;

/// Attributes that never change. Two are equal when they have equal entries, in any order.
class IReadonlyBundle : public IBundleAttributeProvider {
public:
    [[nodiscard]] virtual bool IsEmpty() const = 0;
    [[nodiscard]] virtual BundleMap ToDictionary() const = 0;

    [[nodiscard]] bool Equals(const IReadonlyBundle& other) const;
    [[nodiscard]] std::size_t GetHashCode() const;
    /// "a=1,b=x"
    [[nodiscard]] std::string ToString() const;
    [[nodiscard]] LogPair ToLogPair() const { return {"readonly_bundle", ToString()}; }

    friend bool operator==(const IReadonlyBundle& left, const IReadonlyBundle& right) { return left.Equals(right); }
};

/// The form in which attributes are stored and passed: a value whose copies share their entries.
class ReadonlyBundle final : public IReadonlyBundle {
public:
    static const ReadonlyBundle Empty;

    constexpr ReadonlyBundle() = default;
    // Most transactions carry no attributes, so an empty bundle shares nothing.
    explicit ReadonlyBundle(BundleMap values)
        : _values(values.empty() ? nullptr : std::make_shared<const BundleMap>(std::move(values))) {}
    ReadonlyBundle(std::initializer_list<BundleMap::value_type> values) : ReadonlyBundle(BundleMap(values)) {}

    [[nodiscard]] Option<BundleValue> GetOptional(const BundlePath& path) const override;
    [[nodiscard]] bool IsEmpty() const override { return Values().empty(); }
    [[nodiscard]] BundleMap ToDictionary() const override { return Values(); }

    [[nodiscard]] const BundleMap& Values() const;
    BundleMap::const_iterator begin() const { return Values().begin(); }
    BundleMap::const_iterator end() const { return Values().end(); }

private:
    std::shared_ptr<const BundleMap> _values;
};

/// One bundle laid over another.
class MergedAttributes final : public IReadonlyBundle {
public:
    MergedAttributes(const ReadonlyBundle& base, const ReadonlyBundle& override);

    [[nodiscard]] Option<BundleValue> GetOptional(const BundlePath& path) const override {
        return _merged.GetOptional(path);
    }
    [[nodiscard]] bool IsEmpty() const override { return _merged.IsEmpty(); }
    [[nodiscard]] BundleMap ToDictionary() const override { return _merged.ToDictionary(); }

    [[nodiscard]] const ReadonlyBundle& ToReadonly() const { return _merged; }
    BundleMap::const_iterator begin() const { return _merged.begin(); }
    BundleMap::const_iterator end() const { return _merged.end(); }

private:
    ReadonlyBundle _merged;
};

}  // namespace Korvath::Backend
