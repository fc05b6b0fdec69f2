#pragma once

#include "backend/common/lens.h"
#include "backend/model/player/snapshots.h"
#include "platform/clock.h"

namespace Korvath::Backend {

using PlayerAttributeLens = Lens<PlayerSnapshot, Option<BundleValue>>;

// Ways into an immutable player.
namespace PlayerLenses {

[[nodiscard]] Lens<PlayerSnapshot, ProfileSnapshot> Profile();
[[nodiscard]] Lens<ProfileSnapshot, ReadonlyBundle> ProfileAttributes();
[[nodiscard]] Lens<PlayerSnapshot, InventorySnapshot> Inventory();
[[nodiscard]] Lens<ItemSnapshot, ReadonlyBundle> ItemAttributes();
/// Writing an empty option removes the attribute.
[[nodiscard]] Lens<ReadonlyBundle, Option<BundleValue>> Attribute(const BundlePath& path);
/// Reading needs exactly one item with the id; writing moves it to the end.
[[nodiscard]] Lens<InventorySnapshot, ItemSnapshot> Item(ItemId id);
[[nodiscard]] PlayerAttributeLens PlayerProfileAttribute(const BundlePath& path);
[[nodiscard]] PlayerAttributeLens PlayerItemAttribute(ItemId id, const BundlePath& path);

}  // namespace PlayerLenses

struct PersonalDataEntry {
    std::string Name;
    PlayerAttributeLens Property;
};

/// Names the attributes of a player that are personal.
class IPersonalDataProvider {
public:
    virtual ~IPersonalDataProvider() = default;
    [[nodiscard]] virtual std::vector<PersonalDataEntry> Enumerate(const PlayerSnapshot& player) const = 0;
};

namespace PersonalDataGuard {

/// Replaces the provider's values, the name and the locale by salted hashes. The provider may be null.
[[nodiscard]] PlayerSnapshot Protect(PlayerSnapshot player, const IPersonalDataProvider* provider,
                                     const IClock& clock = SystemClock());

}  // namespace PersonalDataGuard

}  // namespace Korvath::Backend
