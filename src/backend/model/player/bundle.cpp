#include "backend/model/player/bundle.h"

namespace Korvath::Backend {

namespace {

/// The value in the form that it has once written and read back, where whole numbers in an array are 64 bits wide
/// whatever width they were given in, so that a player read again compares, changes and repeats as the one held.
BundleValue AsWritten(const BundleValue& value) {
    if (const auto* numbers = std::get_if<std::vector<int>>(&value.AsObject())) {
        return std::vector<std::int64_t>(numbers->begin(), numbers->end());
    }
    return value;
}

}  // namespace

Option<BundleValue> Bundle::GetOptional(const BundlePath& path) const {
    return Backend::GetOptional(_data, path);
}

Bundle& Bundle::Set(const BundlePath& path, const BundleValue& value) {
    const auto newValue = AsWritten(value);
    const auto old = GetOptional(path);
    if (old) {
        EnsureCompatible(*old, newValue);
    }
    if (!old || *old != newValue) {
        Pass(BundleValueChanged{path, old, newValue});
    }
    return *this;
}

Bundle& Bundle::Remove(const BundlePath& path) {
    if (const auto old = GetOptional(path)) {
        Pass(BundleValueRemoved{path, *old});
    }
    return *this;
}

void Bundle::Play(const IEvent& event) {
    if (const auto* changed = std::get_if<BundleValueChanged>(&event)) {
        _data.Set(changed->Path, changed->NewValue);
    } else if (const auto* removed = std::get_if<BundleValueRemoved>(&event)) {
        _data.Remove(removed->Path);
    } else {
        ThrowUnexpectedEventType(event);
    }
}

}  // namespace Korvath::Backend
