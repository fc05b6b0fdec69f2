/*
 * Implements changes to bundles and a wrapper that holds either a snapshot or a shared mutable
 * bundle. `DetachedBundle` keeps its entries in its own map and checks a new value against the
 * stored one before replacing it. `BundleUnion` forwards reads to the side it holds, and its
 * writes go through `Mutable`, which refuses a snapshot.
 */
#include "backend/model/bundles/mutable_bundle.h"

#include <fmt/core.h>

namespace Korvath::Backend {

void IMutableBundle::EnsureCompatible(const BundleValue& exist, const BundleValue& newValue) {
    if (!exist.IsCompatibleWith(newValue)) {
        const auto describe = [](const BundleValue& value) {
            return fmt::format("System.{} = {}", ToString(value.UnderlyingType()), value.ToString());
        };
        throw ArgumentException(fmt::format("New value incompatible with exist value (exist: {}, new: {})",
                                            describe(exist), describe(newValue)));
    }
}

Option<BundleValue> DetachedBundle::GetOptional(const BundlePath& path) const {
    return Backend::GetOptional(_data, path);
}

DetachedBundle& DetachedBundle::Set(const BundlePath& path, const BundleValue& newValue) {
    // The check precedes the write, so a throw leaves the old entry in place. A path without an
    // entry takes any type, so changing a type means removing the entry first.
    if (const auto* exist = _data.Find(path)) {
        EnsureCompatible(*exist, newValue);
    }
    _data.Set(path, newValue);
    return *this;
}

DetachedBundle& DetachedBundle::Remove(const BundlePath& path) {
    _data.Remove(path);
    return *this;
}

IMutableBundle& BundleUnion::Mutable() const {
    if (IsReadonly()) {
        throw OrvaneException("Can't mutate readonly bundle.");
    }
    return *_bundle.RightValue();
}

Option<BundleValue> BundleUnion::GetOptional(const BundlePath& path) const {
    return IsReadonly() ? _bundle.LeftValue().GetOptional(path) : Mutable().GetOptional(path);
}

// Is `const` because it changes the bundle behind the pointer, not the union; other holders of
// that bundle see the change.
const BundleUnion& BundleUnion::Set(const BundlePath& path, const BundleValue& value) const {
    Mutable().Set(path, value);
    return *this;
}

const BundleUnion& BundleUnion::Remove(const BundlePath& path) const {
    Mutable().Remove(path);
    return *this;
}

ReadonlyBundle BundleUnion::ToReadonly() const {
    return IsReadonly() ? _bundle.LeftValue() : Mutable().ToReadonly();
}

}  // namespace Korvath::Backend
