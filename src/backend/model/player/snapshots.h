#pragma once

#include <memory>
#include <vector>

#include "backend/model/bundles/readonly_bundle.h"
#include "backend/model/ids/catalog_ids.h"
#include "backend/model/ids/ids.h"
#include "backend/model/ids/item_ids.h"
#include "backend/model/money/currency_source.h"
#include "platform/ordered_map.h"

namespace Korvath::Backend {

// The state of a player and of its entities at one moment, as plain values. A default-made one is the empty one.

struct ItemSnapshot {
    ItemId Id;
    ItemBlueprintId BlueprintId;
    DateTime CreatedAt{};
    ReadonlyBundle Attributes{};

    [[nodiscard]] std::string ToString() const;
    bool operator==(const ItemSnapshot&) const = default;
};

struct InventorySnapshot {
    ItemId LastRegisteredItemId = ItemId::Zero;
    std::vector<ItemSnapshot> Items{};
    std::vector<StackableItemAmount> StackableItems{};

    [[nodiscard]] std::string ToString() const;
    bool operator==(const InventorySnapshot&) const = default;
};

using WalletEntries = OrderedMap<CurrencyWithSource, int>;

struct WalletSnapshot {
    WalletEntries Money{};

    /// The total over all sources.
    [[nodiscard]] int GetAmountOf(const Currency& currency) const;
    [[nodiscard]] int operator[](const Currency& currency) const { return GetAmountOf(currency); }
    [[nodiscard]] std::string ToString() const;
    bool operator==(const WalletSnapshot&) const = default;
};

struct ProfileSnapshot {
    std::string Name{};
    Option<Backend::Locale> Locale{};
    Option<DateTime> LastLogin{};
    DateTimeOffset RegisteredAt{};
    CatalogVersion LastUsedCatalog{};
    ReadonlyBundle Attributes{};

    [[nodiscard]] std::string ToString() const;
    bool operator==(const ProfileSnapshot&) const = default;
};

struct ExperimentsSnapshot {
    OrderedMap<ExperimentId, ExperimentGroup> Experiments{};

    [[nodiscard]] Option<ExperimentGroup> GetExperimentGroup(const ExperimentId& id) const;
    [[nodiscard]] std::string ToString() const;
    bool operator==(const ExperimentsSnapshot&) const = default;
};

/// Work that was planned for a player. Its id names the handler.
struct ScheduledTask {
    TaskId Id;
    ReadonlyBundle Parameters;
    DateTimeOffset CreatedAt;
    DateTimeOffset ExecuteAt;
    /// Run by an outside trigger, and not by the player's next request.
    bool ExecuteInBackground = false;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const ScheduledTask&) const = default;
};

struct ScheduleSnapshot {
    std::vector<ScheduledTask> Tasks{};

    [[nodiscard]] Option<ScheduledTask> FindById(const TaskId& id) const;
    [[nodiscard]] std::string ToString() const;
    bool operator==(const ScheduleSnapshot&) const = default;
};

struct PushToken {
    PushTokenId Id;

    /// Only the name of the type, which keeps the token out of logs.
    [[nodiscard]] std::string ToString() const { return "Orvane.Domain.Model.PushNotification.PushToken"; }
    bool operator==(const PushToken&) const = default;
};

struct PushTokenStorageSnapshot {
    std::vector<PushToken> Tokens{};

    [[nodiscard]] std::string ToString() const;
    bool operator==(const PushTokenStorageSnapshot&) const = default;
};

struct AppliedMigration {
    MigrationId Id;
    DateTime ProcessedAt;

    bool operator==(const AppliedMigration&) const = default;
};

struct ProfileMigrationsSnapshot {
    /// Migrations up to this one never run on the player.
    Option<MigrationId> LastKnownMigrationOnProfileCreate{};
    std::vector<AppliedMigration> AppliedMigrations{};

    bool operator==(const ProfileMigrationsSnapshot&) const = default;
};

/// What remains when a player's personal values were replaced by hashes.
struct PlayerProtectedPersonalDataInfo {
    DateTimeOffset ProtectedAt;
    std::string Salt;
    std::vector<std::string> Hashes;

    bool operator==(const PlayerProtectedPersonalDataInfo&) const = default;
};

struct PlayerSnapshot {
    ExperimentsSnapshot Experiments{};
    ProfileSnapshot Profile{};
    InventorySnapshot Inventory{};
    WalletSnapshot Wallet{};
    ScheduleSnapshot Schedule{};
    PushTokenStorageSnapshot PushTokenStorage{};
    ProfileMigrationsSnapshot Migrations{};
    Option<PlayerProtectedPersonalDataInfo> ProtectedPersonalDataInfo{};

    bool operator==(const PlayerSnapshot&) const = default;
};

struct PlayerSnapshotVersioned {
    std::shared_ptr<const PlayerSnapshot> Snapshot;
    PlayerDataVersion Version;
};

}  // namespace Korvath::Backend
