#pragma once

#include "backend/model/events/events_player.h"

namespace Korvath::Backend {

/// The attributes of a profile or an item. Every change is an event; setting the stored value again is no change. A
/// value is kept in the form that it is read back in once written, so that whole numbers in an array are 64 bits wide.
class Bundle final : public IEventsPlayer, public IMutableBundle {
public:
    /// Where an entity keeps its attributes, below its own path.
    static constexpr std::string_view AttributesPath = "attr";

    Bundle(IOperationContext& context, EventPath path, BundleMap data)
        : IEventsPlayer(context, std::move(path)), _data(std::move(data)) {}
    [[nodiscard]] static Bundle Restore(IOperationContext& context, EventPath path, const IReadonlyBundle& snapshot) {
        return {context, std::move(path), snapshot.ToDictionary()};
    }

    [[nodiscard]] ReadonlyBundle CreateSnapshot() const { return ToReadonly(); }

    Option<BundleValue> GetOptional(const BundlePath& path) const override;
    Bundle& Set(const BundlePath& path, const BundleValue& value) override;
    Bundle& Remove(const BundlePath& path) override;
    BundleMap ToDictionary() const override { return _data; }
    /// Overwrites whatever is stored, of any type.
    void Play(const IEvent& event) override;

private:
    BundleMap _data;
};

}  // namespace Korvath::Backend
