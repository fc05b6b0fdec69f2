#include "backend/model/player/bundle.h"

namespace Korvath::Backend {

Option<BundleValue> Bundle::GetOptional(const BundlePath& path) const {
    return Backend::GetOptional(_data, path);
}

Bundle& Bundle::Set(const BundlePath& path, const BundleValue& newValue) {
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
