#pragma once

#include "backend/model/player/experiments.h"
#include "backend/model/player/inventory.h"
#include "backend/model/player/profile.h"
#include "backend/model/player/profile_migrations.h"
#include "backend/model/player/push_token_storage.h"
#include "backend/model/player/schedule.h"
#include "backend/model/player/wallet.h"

namespace Korvath::Backend {

/// All the entities of one player, at the root path. The context must outlive them.
struct Player {
    /// A player who registers now, with nothing. It records no event.
    Player(IOperationContext& context, Option<MigrationId> lastKnownMigration,
           const ILootBoxOpenStrategy* strategy = nullptr);
    Player(IOperationContext& context, const PlayerSnapshot& snapshot, CatalogPtr catalog,
           const ILootBoxOpenStrategy* strategy = nullptr);
    /// A replica, which only replays.
    explicit Player(const PlayerSnapshot& snapshot);

    Backend::Experiments Experiments;
    Backend::Profile Profile;
    Backend::Inventory Inventory;
    Backend::Wallet Wallet;
    Backend::Schedule Schedule;
    Backend::PushTokenStorage PushTokenStorage;
    ProfileMigrations Migrations;
    Option<PlayerProtectedPersonalDataInfo> ProtectedPersonalDataInfo;

    /// Plays each event on the entity at its path. One that fails leaves the earlier ones played.
    void Replay(std::span<const EventEnvelope> events);
    [[nodiscard]] PlayerSnapshot CreateSnapshot() const;
};

}  // namespace Korvath::Backend
