/*
 * Defines the changes that can happen to a player as plain value types, joined in the variant
 * `IEvent`. An event does not say which entity it changes: `EventEnvelope` adds the path, along
 * with the stage in which the event arose. `TypeNameOf` reads the `TypeName` of whichever
 * alternative the variant holds, so a new event needs that constant and a place in the variant.
 */
#pragma once

#include <variant>

#include "backend/model/bundles/readonly_bundle.h"
#include "backend/model/events/event_path.h"
#include "backend/model/ids/catalog_ids.h"
#include "backend/model/ids/ids.h"
#include "backend/model/ids/item_ids.h"
#include "backend/model/money/currency_source.h"

namespace Korvath::Backend {

// Every change of a player is one of these events. Each carries all that replaying it needs but the entity's path.

struct BundleValueChanged {
    static constexpr std::string_view TypeName = "BundleValueChanged";
    BundlePath Path;
    /// Empty when the attribute is new.
    Option<BundleValue> OldValue;
    // Not an option, because taking a value away is an event of its own, `BundleValueRemoved`.
    BundleValue NewValue;
    bool operator==(const BundleValueChanged&) const = default;
};

struct BundleValueRemoved {
    static constexpr std::string_view TypeName = "BundleValueRemoved";
    BundlePath Path;
    BundleValue OldValue;
    bool operator==(const BundleValueRemoved&) const = default;
};

struct ItemGranted {
    static constexpr std::string_view TypeName = "ItemGranted";
    // The field has the same name as its type. `Backend::` keeps the type reachable, as inside the
    // struct the plain name means the field.
    Backend::ItemId ItemId;
    Backend::ItemBlueprintId ItemBlueprintId;
    // The time is part of the event, so a replay can restore it without reading a clock.
    DateTime ItemGrantedAt;
    bool operator==(const ItemGranted&) const = default;
};

struct MoneyReceived {
    static constexpr std::string_view TypeName = "MoneyReceived";
    CurrencySource Source;
    Backend::Currency Currency;
    int Amount;
    bool operator==(const MoneyReceived&) const = default;
};

// Has the same fields as `MoneyReceived`, and the type alone tells the direction. Inside `IEvent`
// the two never compare equal, as the variant compares the alternative first.
struct MoneySpent {
    static constexpr std::string_view TypeName = "MoneySpent";
    CurrencySource Source;
    Backend::Currency Currency;
    int Amount;
    bool operator==(const MoneySpent&) const = default;
};

struct ExperimentGroupResolved {
    static constexpr std::string_view TypeName = "ExperimentGroupResolved";
    Backend::ExperimentId ExperimentId;
    ExperimentGroup Group;
    bool operator==(const ExperimentGroupResolved&) const = default;
};

struct TaskAdded {
    static constexpr std::string_view TypeName = "TaskAdded";
    TaskId Id;
    ReadonlyBundle Parameters;
    DateTimeOffset CreatedAt;
    DateTimeOffset ExecuteAt;
    bool ExecuteInBackground;
    bool operator==(const TaskAdded&) const = default;
};

struct TaskRemoved {
    static constexpr std::string_view TypeName = "TaskRemoved";
    TaskId Id;
    // Told here as well as in `TaskAdded`, so a reader of this event need not find the task to
    // know it.
    bool IsBackgroundTask;
    bool operator==(const TaskRemoved&) const = default;
};

struct LootBoxGranted {
    static constexpr std::string_view TypeName = "LootBoxGranted";
    LootBoxInstanceId InstanceId;
    Backend::LootBoxId LootBoxId;
    DateTime LootBoxGrantedAt;
    bool operator==(const LootBoxGranted&) const = default;
};

struct LootBoxOpened {
    static constexpr std::string_view TypeName = "LootBoxOpened";
    LootBoxInstanceId InstanceId;
    Backend::LootBoxId LootBoxId;
    bool operator==(const LootBoxOpened&) const = default;
};

struct NameChanged {
    static constexpr std::string_view TypeName = "NameChanged";
    std::string OldValue;
    std::string NewValue;
    bool operator==(const NameChanged&) const = default;
};

// Does not name the group that was resolved. Whoever needs it has to take it from elsewhere, such
// as `ExperimentGroupResolved`.
struct ExperimentEnded {
    static constexpr std::string_view TypeName = "ExperimentEnded";
    Backend::ExperimentId ExperimentId;
    bool operator==(const ExperimentEnded&) const = default;
};

struct StackableItemsReceived {
    static constexpr std::string_view TypeName = "StackableItemsReceived";
    StackableItemId Id;
    int Amount;
    bool operator==(const StackableItemsReceived&) const = default;
};

struct StackableItemsSpent {
    static constexpr std::string_view TypeName = "StackableItemsSpent";
    StackableItemId Id;
    int Amount;
    bool operator==(const StackableItemsSpent&) const = default;
};

// Carries the id alone. The blueprint can't be read from this event, but `ItemGranted` has it.
struct ItemRemoved {
    static constexpr std::string_view TypeName = "ItemRemoved";
    ItemId Id;
    bool operator==(const ItemRemoved&) const = default;
};

struct LastUsedCatalogUpdated {
    static constexpr std::string_view TypeName = "LastUsedCatalogUpdated";
    CatalogVersion OldValue;
    CatalogVersion NewValue;
    bool operator==(const LastUsedCatalogUpdated&) const = default;
};

struct TaskUpdated {
    static constexpr std::string_view TypeName = "TaskUpdated";
    TaskId Id;
    bool IsBackgroundTask;
    // An empty option leaves that part of the task as it is.
    Option<DateTimeOffset> NewExecuteAt;
    // An option that holds an empty bundle is not the same as an empty option: the latter alone
    // means no change.
    Option<ReadonlyBundle> NewParameters;
    bool operator==(const TaskUpdated&) const = default;
};

struct PushTokenAdded {
    static constexpr std::string_view TypeName = "PushTokenAdded";
    PushTokenId TokenId;
    bool operator==(const PushTokenAdded&) const = default;
};

struct PushTokenRemoved {
    static constexpr std::string_view TypeName = "PushTokenRemoved";
    PushTokenId TokenId;
    bool operator==(const PushTokenRemoved&) const = default;
};

// Unlike `NameChanged`, it does not keep the former value, so the change can't be undone from this
// event alone.
struct LocaleChanged {
    static constexpr std::string_view TypeName = "LocaleChanged";
    Locale NewValue;
    bool operator==(const LocaleChanged&) const = default;
};

struct NewLogin {
    static constexpr std::string_view TypeName = "NewLogin";
    DateTime Timestamp;
    bool operator==(const NewLogin&) const = default;
};

struct MigrationProcessed {
    static constexpr std::string_view TypeName = "MigrationProcessed";
    MigrationId Id;
    DateTime ProcessedAt;
    bool operator==(const MigrationProcessed&) const = default;
};

using IEvent =
    std::variant<BundleValueChanged, BundleValueRemoved, ItemGranted, MoneyReceived, MoneySpent,
                 ExperimentGroupResolved, TaskAdded, TaskRemoved, LootBoxGranted, LootBoxOpened, NameChanged,
                 ExperimentEnded, StackableItemsReceived, StackableItemsSpent, ItemRemoved, LastUsedCatalogUpdated,
                 TaskUpdated, PushTokenAdded, PushTokenRemoved, LocaleChanged, NewLogin, MigrationProcessed>;

// The view points to a constant of the event's type, so it stays valid after the event is gone.
[[nodiscard]] std::string_view TypeNameOf(const IEvent& event);

/// The step of an operation in which an event arose. One that came from the server may have any other number.
enum class OperationStage {
    // The names below count up from here, to 11 for `Migration`. These numbers are exchanged with
    // the server, so a new stage goes at the end: one put in between would shift all that follow.
    // Zero has no name.
    HandleCommand = 1,
    ResolveExperimentGroup,
    HandleScheduledTask,
    BeforeCommandExecuteHook,
    HandleGameStatistics,
    PreInitPlayer,
    AfterCommandExecuteHook,
    UpdateLastUsedCatalog,
    GetMmInfo,
    SendPushNotifications,
    Migration,
};

/// An event with the entity that it changes.
struct EventEnvelope {
    OperationStage Stage;
    // An envelope can't be made without a path, as the default constructor of `EventPath` is
    // private. `EventPath::Root()` gives the empty one.
    EventPath Path;
    IEvent Event;

    /// "inv ItemGranted"
    [[nodiscard]] std::string ToString() const;
    // Compares the stage too, so the same event on the same entity differs between two stages.
    bool operator==(const EventEnvelope&) const;
};

}  // namespace Korvath::Backend
