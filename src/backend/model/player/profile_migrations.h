/*
 * Records which data migrations have run on a player and when, as an entity restored from a
 * snapshot and changed by events. Registering only builds an event with the operation's time, and
 * the list grows in Play, which takes the time from the event, so a replay keeps the recorded
 * times.
 */
#pragma once

#include "backend/model/events/events_player.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

/// The data migrations that have run on a player.
class IProfileMigrations {
public:
    virtual ~IProfileMigrations() = default;

    [[nodiscard]] virtual const std::vector<AppliedMigration>& AppliedMigrations() const = 0;
    /// Checks neither order nor repeats.
    virtual void RegisterAppliedMigration(MigrationId id) = 0;
};

class ProfileMigrations final : public IEventsPlayerEntity<ProfileMigrationsSnapshot>, public IProfileMigrations {
public:
    static constexpr std::string_view MigrationsPath = "migrations";

    // Fills just the first field of the snapshot, so the list of applied migrations starts empty.
    // No event changes the id given here afterwards.
    [[nodiscard]] static ProfileMigrations Empty(IOperationContext& context, const EventPath& parentPath,
                                                 Option<MigrationId> lastKnownMigration) {
        return Restore(context, parentPath, {lastKnownMigration});
    }
    [[nodiscard]] static ProfileMigrations Restore(IOperationContext& context, const EventPath& parentPath,
                                                   const ProfileMigrationsSnapshot& snapshot) {
        return {context, parentPath, snapshot};
    }

    [[nodiscard]] Option<MigrationId> LastKnownMigrationOnProfileCreate() const {
        return _state.LastKnownMigrationOnProfileCreate;
    }

    // A reference into the live state. Registering a migration while looping over it can
    // invalidate the iterators, because the list may reallocate.
    const std::vector<AppliedMigration>& AppliedMigrations() const override { return _state.AppliedMigrations; }
    // Registering the same id twice gives two entries, since Play appends without looking.
    void RegisterAppliedMigration(MigrationId id) override { Pass(MigrationProcessed{id, Context().CreatedAt()}); }
    ProfileMigrationsSnapshot CreateSnapshot() const override { return _state; }

    /// Ignores events of other kinds.
    void Play(const IEvent& event) override {
        if (const auto* processed = std::get_if<MigrationProcessed>(&event)) {
            _state.AppliedMigrations.push_back({processed->Id, processed->ProcessedAt});
        }
    }

private:
    ProfileMigrations(IOperationContext& context, const EventPath& parentPath, ProfileMigrationsSnapshot snapshot)
        : IEventsPlayerEntity(context, parentPath, MigrationsPath), _state(std::move(snapshot)) {}

    ProfileMigrationsSnapshot _state;
};

using ProfileMigrationsEventsPlayer = ReplayOnly<ProfileMigrations>;

}  // namespace Korvath::Backend
