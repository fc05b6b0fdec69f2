/*
 * Converts batches of domain events to protobuf bytes and back. On the way out, EventsToBytes
 * builds the batch on an arena, and SetEvent visits the event variant and fills the matching case
 * of the message. On the way in, EventsFromBytes parses the batch, and the ToModel overload for
 * Dto::Event switches on that case and calls the conversion for its kind. Events have no text
 * pool, so bundles and values inside them carry their texts in full. The time of the transaction
 * is not in the bytes and must be given by the caller.
 */
#include "backend/serialization/conversions.h"
#include "platform/overloaded.h"
#include "proto/domain/event.pb.h"

namespace Korvath::Backend::Serializer {
namespace {

// Some kinds of event come in pairs with the same fields.

void SetMoney(auto* dto, const auto& event) {
    // Works for both money events, as their messages have the same field names. The source goes
    // out as its number.
    SetId(dto->mutable_currency(), event.Currency);
    dto->set_amount(event.Amount);
    dto->set_source(event.Source.Value());
}

// The event type cannot be deduced from the message, so the caller names it. The values fill the
// event by position: source, currency, amount. A source number that is not known yet is registered
// and does not fail the event.
template <typename TEvent>
TEvent ToMoneyEvent(const auto& dto) {
    return {GetCurrencySource(dto.source()), ToModel(REQUIRED(dto, currency)), dto.amount()};
}

void SetStack(auto* dto, const auto& event) {
    SetId(dto->mutable_id(), event.Id);
    dto->set_amount(event.Amount);
}

// Counterpart of SetStack; the id type follows from the message's id field, through the ToModel
// overload that takes it.
template <typename TEvent>
TEvent ToStackEvent(const auto& dto) {
    return {ToModel(REQUIRED(dto, id)), dto.amount()};
}

void SetLootBox(auto* dto, const auto& event) {
    SetId(dto->mutable_instance_id(), event.InstanceId);
    SetId(dto->mutable_loot_box_id(), event.LootBoxId);
}

// The trailing pack lets one function fill two shapes. A granted box passes the transaction time,
// which becomes the last member, while an opened box passes nothing and the list ends with the
// loot box id.
template <typename TEvent>
TEvent ToLootBoxEvent(const auto& dto, auto... time) {
    return {LootBoxInstanceId::ValueOf(dto.instance_id().value()), ToModel(REQUIRED(dto, loot_box_id)), time...};
}

// Older events hold the path in a message field, which wins when it is present. SetEvent writes
// the plain text field alone, so new events take the second branch.
BundlePath AttributePath(const auto& dto) {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    return dto.has_path_obsolete() ? dto.path_obsolete().value() : dto.path();
#pragma clang diagnostic pop
}

// The mutable_ call in each branch selects the event case, which the reader later switches on. The
// branches must cover every alternative of IEvent, or the visit does not compile.
void SetEvent(Dto::Event& any, const IEvent& domainEvent) {
    const Overloaded write{
        [&](const BundleValueChanged& event) {
            auto& dto = *any.mutable_bundle_value_changed();
            dto.set_path(WireText(event.Path.Value()));
            // An attribute that had no value before leaves this field unset, and the reader gives
            // None for it.
            if (event.OldValue) {
                ToDto(*event.OldValue, nullptr, *dto.mutable_old());
            }
            // The overload that fills in place is used here, so the parts of the value are made on
            // the batch's arena and not built elsewhere and copied over.
            ToDto(event.NewValue, nullptr, *dto.mutable_new_());
        },
        [&](const BundleValueRemoved& event) {
            auto& dto = *any.mutable_bundle_value_removed();
            dto.set_path(WireText(event.Path.Value()));
            // A removal has an old value in every case, so it is written without a check and the
            // reader requires it.
            ToDto(event.OldValue, nullptr, *dto.mutable_old());
        },
        [&](const ItemGranted& event) {
            // The time of the grant is not written; the reader puts the transaction time in its
            // place.
            auto& dto = *any.mutable_item_granted();
            SetId(dto.mutable_item_id(), event.ItemId);
            SetId(dto.mutable_item_blueprint_id(), event.ItemBlueprintId);
        },
        [&](const ItemRemoved& event) { SetId(any.mutable_item_removed()->mutable_item_id(), event.Id); },
        [&](const MoneyReceived& event) { SetMoney(any.mutable_money_received(), event); },
        [&](const MoneySpent& event) { SetMoney(any.mutable_money_spent(), event); },
        [&](const StackableItemsReceived& event) { SetStack(any.mutable_stackable_items_received(), event); },
        [&](const StackableItemsSpent& event) { SetStack(any.mutable_stackable_items_spent(), event); },
        [&](const LootBoxGranted& event) { SetLootBox(any.mutable_loot_box_granted(), event); },
        [&](const LootBoxOpened& event) { SetLootBox(any.mutable_loot_box_opened(), event); },
        [&](const ExperimentGroupResolved& event) {
            auto& dto = *any.mutable_experiment_group_resolved();
            SetId(dto.mutable_experiment_id(), event.ExperimentId);
            dto.set_experiment_group(ToDto(event.Group));
        },
        [&](const ExperimentEnded& event) {
            SetId(any.mutable_experiment_ended()->mutable_experiment_id(), event.ExperimentId);
        },
        [&](const TaskAdded& event) {
            // Stores when the task is to run, but not when it was added. That second time comes
            // from the transaction on reading.
            auto& dto = *any.mutable_task_added();
            SetId(dto.mutable_id(), event.Id);
            ToDto(event.Parameters, nullptr, *dto.mutable_parameters());
            *dto.mutable_execute_at() = ToDto(event.ExecuteAt);
            dto.set_execute_in_background(event.ExecuteInBackground);
        },
        [&](const TaskRemoved& event) {
            auto& dto = *any.mutable_task_removed();
            SetId(dto.mutable_id(), event.Id);
            dto.set_is_background_task(event.IsBackgroundTask);
        },
        [&](const TaskUpdated& event) {
            auto& dto = *any.mutable_task_updated();
            // The id is a plain text in this message, whereas the other two task events wrap it in
            // an id message.
            dto.set_task_id(WireText(event.Id.Value()));
            dto.set_is_background_task(event.IsBackgroundTask);
            // Just the parts that changed are written, and a part left out reads back as None,
            // meaning no change.
            if (event.NewExecuteAt) {
                *dto.mutable_new_execute_at() = ToDto(*event.NewExecuteAt);
            }
            // Calling mutable_new_parameters marks the field as present, so a change to an empty
            // bundle stays distinct from no change at all.
            if (event.NewParameters) {
                ToDto(*event.NewParameters, nullptr, *dto.mutable_new_parameters());
            }
        },
        [&](const NameChanged& event) {
            auto& dto = *any.mutable_name_changed();
            dto.set_old(WireText(event.OldValue));
            dto.set_new_(WireText(event.NewValue));
        },
        [&](const LastUsedCatalogUpdated& event) {
            auto& dto = *any.mutable_last_used_catalog_updated();
            SetId(dto.mutable_old(), event.OldValue);
            SetId(dto.mutable_new_(), event.NewValue);
        },
        [&](const PushTokenAdded& event) { *any.mutable_push_token_added()->mutable_id() = ToDto(event.TokenId); },
        [&](const PushTokenRemoved& event) { *any.mutable_push_token_removed()->mutable_id() = ToDto(event.TokenId); },
        [&](const LocaleChanged& event) {
            // The schema's own spelling is local_changed and newvalue; the reader has to use the
            // same names.
            any.mutable_local_changed()->set_newvalue(WireText(event.NewValue.Value()));
        },
        [&](const NewLogin& event) { *any.mutable_new_login()->mutable_timestamp() = ToDto(event.Timestamp); },
        [&](const MigrationProcessed& event) {
            auto& dto = *any.mutable_migration_processed();
            dto.set_id(event.Id.Value());
            *dto.mutable_processed_at() = ToDto(event.ProcessedAt);
        },
    };
    std::visit(write, domainEvent);
}

}  // namespace

namespace ToModelConversions {

static EventPath ToModel(const Dto::EventPath& dto) {
    return EventPath(dto.value());
}

// One conversion per kind of event. Three kinds take their time from the transaction.

static BundleValueChanged ToModel(const Dto::BundleValueChanged& dto) {
    // The old value is optional and the new one is required. Both are read without a pool, so a
    // value that holds a text index would throw.
    return {AttributePath(dto), dto.has_old() ? Some(ToModel(dto.old(), nullptr)) : None,
            ToModel(REQUIRED(dto, new_), nullptr)};
}

static BundleValueRemoved ToModel(const Dto::BundleValueRemoved& dto) {
    return {AttributePath(dto), ToModel(REQUIRED(dto, old), nullptr)};
}

// Takes its time from the transaction, as the message has no field for it that SetEvent fills.
static ItemGranted ToModel(const Dto::ItemGranted& dto, DateTime transactionTime) {
    return {ToModel(REQUIRED(dto, item_id)), ToModel(REQUIRED(dto, item_blueprint_id)), transactionTime};
}

static ItemRemoved ToModel(const Dto::ItemRemoved& dto) {
    return {ToModel(REQUIRED(dto, item_id))};
}

static MoneyReceived ToModel(const Dto::MoneyReceived& dto) {
    return ToMoneyEvent<MoneyReceived>(dto);
}

static MoneySpent ToModel(const Dto::MoneySpent& dto) {
    return ToMoneyEvent<MoneySpent>(dto);
}

static StackableItemsReceived ToModel(const Dto::StackableItemsReceived& dto) {
    return ToStackEvent<StackableItemsReceived>(dto);
}

static StackableItemsSpent ToModel(const Dto::StackableItemsSpent& dto) {
    return ToStackEvent<StackableItemsSpent>(dto);
}

static LootBoxGranted ToModel(const Dto::LootBoxGranted& dto, DateTime transactionTime) {
    // The extra argument ends up as the last member of the event.
    return ToLootBoxEvent<LootBoxGranted>(dto, transactionTime);
}

static LootBoxOpened ToModel(const Dto::LootBoxOpened& dto) {
    return ToLootBoxEvent<LootBoxOpened>(dto);
}

static ExperimentGroupResolved ToModel(const Dto::ExperimentGroupResolved& dto) {
    // The group crosses by number, so a number without a name on this side is kept as it is.
    return {ToModel(REQUIRED(dto, experiment_id)), ToModel(dto.experiment_group())};
}

static ExperimentEnded ToModel(const Dto::ExperimentEnded& dto) {
    return {ToModel(REQUIRED(dto, experiment_id))};
}

static TaskAdded ToModel(const Dto::TaskAdded& dto, DateTime transactionTime) {
    // The transaction time becomes the third member, ahead of the time to run, and the order
    // matters because both have the same type. Parameters that are absent give an empty bundle,
    // while the id and the time to run are required.
    return {ToModel(REQUIRED(dto, id)), ToModel(dto.parameters(), nullptr), DateTimeOffset{transactionTime},
            DateTimeOffset{ToModel(REQUIRED(dto, execute_at))}, dto.execute_in_background()};
}

static TaskRemoved ToModel(const Dto::TaskRemoved& dto) {
    return {ToModel(REQUIRED(dto, id)), dto.is_background_task()};
}

static TaskUpdated ToModel(const Dto::TaskUpdated& dto) {
    // The two optional parts mirror the checks in SetEvent: a field that was not written gives
    // None.
    return {TaskId(dto.task_id()), dto.is_background_task(), ToInstant(dto.has_new_execute_at(), dto.new_execute_at()),
            dto.has_new_parameters() ? Some(ToModel(dto.new_parameters(), nullptr)) : None};
}

static NameChanged ToModel(const Dto::NameChanged& dto) {
    // An absent text reads as an empty one, so an empty old name and a missing one look the same
    // here.
    return {dto.old(), dto.new_()};
}

static LastUsedCatalogUpdated ToModel(const Dto::LastUsedCatalogUpdated& dto) {
    // Both versions are required, the old one too, so the writer sets both without a check.
    return {ToModel(REQUIRED(dto, old)), ToModel(REQUIRED(dto, new_))};
}

static PushTokenAdded ToModel(const Dto::PushTokenAdded& dto) {
    return {ToModel(REQUIRED(dto, id))};
}

static PushTokenRemoved ToModel(const Dto::PushTokenRemoved& dto) {
    return {ToModel(REQUIRED(dto, id))};
}

static LocaleChanged ToModel(const Dto::LocaleChanged& dto) {
    return {Locale(dto.newvalue())};
}

static NewLogin ToModel(const Dto::NewLogin& dto) {
    // A login carries its own timestamp and does not depend on the transaction time.
    return {ToModel(REQUIRED(dto, timestamp))};
}

static MigrationProcessed ToModel(const Dto::MigrationProcessed& dto) {
    return {dto.id(), ToModel(REQUIRED(dto, processed_at))};
}

// The overload for each kind is chosen by the type of the field that is read, so a case must read
// its own field. Reading another one would give a default message and no compile error if the
// kinds convert alike.
static IEvent ToModel(const Dto::Event& any, DateTime transactionTime) {
    switch (any.event_case()) {
        using enum Dto::Event::EventCase;
        case kBundleValueChanged: return ToModel(any.bundle_value_changed());
        case kBundleValueRemoved: return ToModel(any.bundle_value_removed());
        case kItemGranted: return ToModel(any.item_granted(), transactionTime);
        case kItemRemoved: return ToModel(any.item_removed());
        case kMoneyReceived: return ToModel(any.money_received());
        case kMoneySpent: return ToModel(any.money_spent());
        case kStackableItemsReceived: return ToModel(any.stackable_items_received());
        case kStackableItemsSpent: return ToModel(any.stackable_items_spent());
        case kLootBoxGranted: return ToModel(any.loot_box_granted(), transactionTime);
        case kLootBoxOpened: return ToModel(any.loot_box_opened());
        case kExperimentGroupResolved: return ToModel(any.experiment_group_resolved());
        case kExperimentEnded: return ToModel(any.experiment_ended());
        case kTaskAdded: return ToModel(any.task_added(), transactionTime);
        case kTaskRemoved: return ToModel(any.task_removed());
        case kTaskUpdated: return ToModel(any.task_updated());
        case kNameChanged: return ToModel(any.name_changed());
        case kLastUsedCatalogUpdated: return ToModel(any.last_used_catalog_updated());
        case kPushTokenAdded: return ToModel(any.push_token_added());
        case kPushTokenRemoved: return ToModel(any.push_token_removed());
        case kLocalChanged: return ToModel(any.local_changed());
        case kNewLogin: return ToModel(any.new_login());
        case kMigrationProcessed: return ToModel(any.migration_processed());
        // An event of a kind that the schema does not know also arrives as not set. It throws and
        // is not skipped, so one such event fails the whole batch.
        case EVENT_NOT_SET: break;
    }
    throw ArgumentException("Unsupported event type code None");
}

static EventEnvelope ToModel(const Dto::EventEnvelope& dto, DateTime transactionTime) {
    // The stage crosses by number, as EventsToBytes casts it. The path and the event must be
    // present.
    return {static_cast<OperationStage>(dto.stage()), ToModel(REQUIRED(dto, path)),
            ToModel(REQUIRED(dto, event), transactionTime)};
}

static std::vector<EventEnvelope> ToModel(const Dto::EventsBatch& dto, DateTime transactionTime) {
    // All events of a batch get the same transaction time, and the order of the batch is kept.
    return ToVector(dto.events(),
                    [&](const Dto::EventEnvelope& envelope) { return ToModel(envelope, transactionTime); });
}

}  // namespace ToModelConversions

Bytes EventsToBytes(std::span<const EventEnvelope> events) {
    // A command's few events fit the first block, so that the messages cost no allocation of their own.
    alignas(std::max_align_t) char firstBlock[2048];
    // The block is declared before the arena, so it is destroyed after it. A batch that outgrows
    // the 2048 bytes goes on in blocks that the arena allocates itself.
    google::protobuf::Arena arena(FirstBlock(firstBlock));
    // The arena owns the batch, so it is not deleted by hand. Messages added through add_events
    // and the mutable_ calls are made on the same arena.
    auto& batch = *google::protobuf::Arena::CreateMessage<Dto::EventsBatch>(&arena);
    for (const auto& envelope : events) {
        auto& dto = *batch.add_events();
        SetId(dto.mutable_path(), envelope.Path);
        SetEvent(*dto.mutable_event(), envelope.Event);
        dto.set_stage(static_cast<Dto::OperationStage>(envelope.Stage));
    }
    // The bytes are made while the arena is still alive; the batch does not outlast this function.
    return Write(batch);
}

// The caller must pass the time of the transaction that these bytes belong to. Three kinds of
// event take it over as their own, and nothing here can check it against the bytes.
std::vector<EventEnvelope> EventsFromBytes(ByteView bytes, DateTime transactionTime) {
    google::protobuf::Arena arena;
    return ToModel(Parse<Dto::EventsBatch>(arena, bytes), transactionTime);
}

}  // namespace Korvath::Backend::Serializer
