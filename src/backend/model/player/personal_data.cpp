#include "backend/model/player/personal_data.h"

#include <algorithm>

#include "platform/crypto.h"
#include "platform/guid.h"
#include "platform/text.h"

namespace Korvath::Backend {
namespace {

template <typename TObject, typename TValue>
Lens<TObject, TValue> Field(TValue TObject::* field) {
    return {
        [=](const TObject& whole) { return whole.*field; },
        [=](TObject whole, const TValue& value) {
            whole.*field = value;
            return whole;
        },
    };
}

/// Stored players hold the digest read as UTF-8, not its hexadecimal form.
std::string HashValue(const std::string& salt, std::string_view value) {
    return Text::ToValidUtf8(AsText(Crypto::Md5(AsBytes(salt + Text::ToLower(value)))));
}

}  // namespace

namespace PlayerLenses {

Lens<PlayerSnapshot, ProfileSnapshot> Profile() {
    return Field(&PlayerSnapshot::Profile);
}

Lens<ProfileSnapshot, ReadonlyBundle> ProfileAttributes() {
    return Field(&ProfileSnapshot::Attributes);
}

Lens<PlayerSnapshot, InventorySnapshot> Inventory() {
    return Field(&PlayerSnapshot::Inventory);
}

Lens<ItemSnapshot, ReadonlyBundle> ItemAttributes() {
    return Field(&ItemSnapshot::Attributes);
}

Lens<ReadonlyBundle, Option<BundleValue>> Attribute(const BundlePath& path) {
    return {
        [=](const ReadonlyBundle& bundle) { return bundle.GetOptional(path); },
        [=](const ReadonlyBundle& bundle, const Option<BundleValue>& value) {
            auto values = bundle.ToDictionary();
            if (value) {
                values.Set(path, *value);
            } else {
                values.Remove(path);
            }
            return ReadonlyBundle(std::move(values));
        },
    };
}

Lens<InventorySnapshot, ItemSnapshot> Item(ItemId id) {
    const auto matches = [=](const ItemSnapshot& item) { return item.Id == id; };
    return {
        [=](const InventorySnapshot& inventory) {
            Ensure::That(std::ranges::count_if(inventory.Items, matches) == 1,
                         "The inventory does not hold exactly one " + id.ToString() + ".");
            return *std::ranges::find_if(inventory.Items, matches);
        },
        [=](InventorySnapshot inventory, const ItemSnapshot& item) {
            std::erase_if(inventory.Items, matches);
            inventory.Items.push_back(item);
            return inventory;
        },
    };
}

PlayerAttributeLens PlayerProfileAttribute(const BundlePath& path) {
    return Compose(Compose(Profile(), ProfileAttributes()), Attribute(path));
}

PlayerAttributeLens PlayerItemAttribute(ItemId id, const BundlePath& path) {
    return Compose(Compose(Compose(Inventory(), Item(id)), ItemAttributes()), Attribute(path));
}

}  // namespace PlayerLenses

PlayerSnapshot PersonalDataGuard::Protect(PlayerSnapshot player, const IPersonalDataProvider* provider,
                                          const IClock& clock) {
    PlayerProtectedPersonalDataInfo info{.ProtectedAt = {clock.UtcNow()}, .Salt = Guid::NewGuid().ToDigits()};
    const auto hide = [&](std::string_view value) { return info.Hashes.emplace_back(HashValue(info.Salt, value)); };

    if (provider) {
        for (const auto& entry : provider->Enumerate(player)) {
            if (const auto value = entry.Property.Get(player)) {
                player = entry.Property.Set(player, BundleValue(hide(value->ToString())));
            }
        }
    }
    if (auto& profile = player.Profile; profile.Locale || !Text::IsBlank(profile.Name)) {
        profile.Name = hide(profile.Name);
        profile.Locale =
            profile.Locale.Map([&](const Locale& old) { return Locale(HashValue(info.Salt, old.Value())); });
    }
    player.ProtectedPersonalDataInfo = std::move(info);
    return player;
}

}  // namespace Korvath::Backend
