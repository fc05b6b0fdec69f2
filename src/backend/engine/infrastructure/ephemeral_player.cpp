/*
 * Builds a player and the context it depends on as one shared object; the shorter overloads only
 * complete the snapshot and hand it on to the first.
 */
#include "backend/engine/infrastructure/ephemeral_player.h"

namespace Korvath::Backend {

std::shared_ptr<Player> EphemeralPlayer::Create(const CatalogPtr& catalog, const PlayerSnapshot& snapshot) {
    struct Owner {
        Owner(const CatalogPtr& catalog, const PlayerSnapshot& snapshot)
            : Context(catalog), Entities(Context, snapshot, catalog) {}

        // Members are constructed in declaration order and destroyed in reverse, so the context
        // must stay above the entities that use it.
        EphemeralOperationContext Context;
        Player Entities;
    };
    const auto owner = std::make_shared<Owner>(catalog, snapshot);
    owner->Entities.ProtectedPersonalDataInfo = None;
    // Points at the player but shares ownership of the whole owner.
    return {owner, &owner->Entities};
}

std::shared_ptr<Player> EphemeralPlayer::Create(const CatalogPtr& catalog, ProfileSnapshot profile,
                                                InventorySnapshot inventory, WalletSnapshot wallet) {
    return Create(
        catalog,
        PlayerSnapshot{.Profile = std::move(profile), .Inventory = std::move(inventory), .Wallet = std::move(wallet)});
}

std::shared_ptr<Player> EphemeralPlayer::Create(const CatalogPtr& catalog, InventorySnapshot inventory) {
    const auto now = SystemClock().UtcNow();
    return Create(catalog, {.Name = "Ephemeral", .LastLogin = now, .RegisteredAt = {now}}, std::move(inventory));
}

}  // namespace Korvath::Backend
