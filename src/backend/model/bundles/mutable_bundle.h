#pragma once

#include "backend/common/either.h"
#include "backend/model/bundles/readonly_bundle.h"

namespace Korvath::Backend {

class IMutableBundle : public IBundleAttributeProvider {
public:
    /// Throws `ArgumentException`, and changes nothing, when the stored value is of an incompatible type.
    virtual IMutableBundle& Set(const BundlePath& path, const BundleValue& newValue) = 0;
    virtual IMutableBundle& Remove(const BundlePath& path) = 0;
    [[nodiscard]] virtual BundleMap ToDictionary() const = 0;

    /// A copy that later changes do not touch.
    [[nodiscard]] ReadonlyBundle ToReadonly() const { return ReadonlyBundle(ToDictionary()); }

protected:
    static void EnsureCompatible(const BundleValue& exist, const BundleValue& newValue);
};

/// A mutable bundle that belongs to no entity and records no events.
class DetachedBundle final : public IMutableBundle {
public:
    [[nodiscard]] Option<BundleValue> GetOptional(const BundlePath& path) const override;
    DetachedBundle& Set(const BundlePath& path, const BundleValue& newValue) override;
    DetachedBundle& Remove(const BundlePath& path) override;
    [[nodiscard]] BundleMap ToDictionary() const override { return _data; }

private:
    BundleMap _data;
};

/// One view for code that serves both snapshots and live entities. Writing to a snapshot throws `OrvaneException`.
class BundleUnion final : public IBundleAttributeProvider {
public:
    explicit BundleUnion(ReadonlyBundle bundle) : _bundle(std::move(bundle)) {}
    explicit BundleUnion(std::shared_ptr<IMutableBundle> bundle) : _bundle(std::move(bundle)) {}

    [[nodiscard]] bool IsReadonly() const { return _bundle.IsLeft(); }
    [[nodiscard]] IMutableBundle& Mutable() const;

    [[nodiscard]] Option<BundleValue> GetOptional(const BundlePath& path) const override;
    const BundleUnion& Set(const BundlePath& path, const BundleValue& value) const;
    const BundleUnion& Remove(const BundlePath& path) const;
    [[nodiscard]] ReadonlyBundle ToReadonly() const;
    [[nodiscard]] BundleMap ToDictionary() const { return ToReadonly().ToDictionary(); }

private:
    Either<ReadonlyBundle, std::shared_ptr<IMutableBundle>> _bundle;
};

}  // namespace Korvath::Backend
