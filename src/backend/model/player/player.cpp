#include "backend/model/player/player.h"

namespace Korvath::Backend {

Player::Player(IOperationContext& context, Option<MigrationId> lastKnownMigration, const ILootBoxOpenStrategy* strategy)
    : Player(context,
             {.Profile = Profile::New(context, EventPath::Root()).CreateSnapshot(), .Migrations = {lastKnownMigration}},
             context.Catalog(), strategy) {}

Player::Player(IOperationContext& context, const PlayerSnapshot& snapshot, CatalogPtr catalog,
               const ILootBoxOpenStrategy* strategy)
    : Experiments(Experiments::Restore(context, EventPath::Root(), snapshot.Experiments)),
      Profile(Profile::Restore(context, EventPath::Root(), snapshot.Profile)),
      Inventory(Inventory::Restore(context, EventPath::Root(), snapshot.Inventory, std::move(catalog), strategy)),
      Wallet(Wallet::Restore(context, EventPath::Root(), snapshot.Wallet)),
      Schedule(Schedule::Restore(context, EventPath::Root(), snapshot.Schedule)),
      PushTokenStorage(PushTokenStorage::Restore(context, EventPath::Root(), snapshot.PushTokenStorage)),
      Migrations(ProfileMigrations::Restore(context, EventPath::Root(), snapshot.Migrations)),
      ProtectedPersonalDataInfo(snapshot.ProtectedPersonalDataInfo) {}

Player::Player(const PlayerSnapshot& snapshot) : Player(NullOperationContext::Instance(), snapshot, CatalogPtr()) {}

void Player::Replay(std::span<const EventEnvelope> events) {
    IEventsPlayer* const entities[] = {&Experiments, &Profile,          &Inventory, &Wallet,
                                       &Schedule,    &PushTokenStorage, &Migrations};
    for (const auto& [stage, path, event] : events) {
        if (!std::ranges::any_of(entities, [&](IEventsPlayer* entity) { return entity->TryPlay(path, event); })) {
            ThrowUnexpectedEvent(path, event);
        }
    }
}

PlayerSnapshot Player::CreateSnapshot() const {
    return {Experiments.CreateSnapshot(), Profile.CreateSnapshot(),  Inventory.CreateSnapshot(),
            Wallet.CreateSnapshot(),      Schedule.CreateSnapshot(), PushTokenStorage.CreateSnapshot(),
            Migrations.CreateSnapshot(),  ProtectedPersonalDataInfo};
}

}  // namespace Korvath::Backend
