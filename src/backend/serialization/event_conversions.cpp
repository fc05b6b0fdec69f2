#include "backend/serialization/conversions.h"
#include "platform/overloaded.h"
#include "proto/domain/event.pb.h"

namespace Korvath::Backend::Serializer {
namespace {

// Some kinds of event come in pairs with the same fields.

void SetMoney(auto* dto, const auto& event) {
    SetId(dto->mutable_currency(), event.Currency);
    dto->set_amount(event.Amount);
    dto->set_source(event.Source.Value());
}

template <typename TEvent>
TEvent ToMoneyEvent(const auto& dto) {
    return {GetCurrencySource(dto.source()), ToModel(REQUIRED(dto, currency)), dto.amount()};
}

void SetStack(auto* dto, const auto& event) {
    SetId(dto->mutable_id(), event.Id);
    dto->set_amount(event.Amount);
}

template <typename TEvent>
TEvent ToStackEvent(const auto& dto) {
    return {ToModel(REQUIRED(dto, id)), dto.amount()};
}

void SetLootBox(auto* dto, const auto& event) {
    SetId(dto->mutable_instance_id(), event.InstanceId);
    SetId(dto->mutable_loot_box_id(), event.LootBoxId);
}

template <typename TEvent>
TEvent ToLootBoxEvent(const auto& dto, auto... time) {
    return {LootBoxInstanceId::ValueOf(dto.instance_id().value()), ToModel(REQUIRED(dto, loot_box_id)), time...};
}

BundlePath AttributePath(const auto& dto) {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    return dto.has_path_obsolete() ? dto.path_obsolete().value() : dto.path();
#pragma clang diagnostic pop
}

void SetEvent(Dto::Event& any, const IEvent& domainEvent) {
    const Overloaded write{
        [&](const BundleValueChanged& event) {
            auto& dto = *any.mutable_bundle_value_changed();
            dto.set_path(WireText(event.Path.Value()));
            if (event.OldValue) {
                *dto.mutable_old() = ToDto(*event.OldValue, nullptr);
            }
            *dto.mutable_new_() = ToDto(event.NewValue, nullptr);
        },
        [&](const BundleValueRemoved& event) {
            auto& dto = *any.mutable_bundle_value_removed();
            dto.set_path(WireText(event.Path.Value()));
            *dto.mutable_old() = ToDto(event.OldValue, nullptr);
        },
        [&](const ItemGranted& event) {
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
            auto& dto = *any.mutable_task_added();
            SetId(dto.mutable_id(), event.Id);
            *dto.mutable_parameters() = ToDto(event.Parameters, nullptr);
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
            dto.set_task_id(WireText(event.Id.Value()));
            dto.set_is_background_task(event.IsBackgroundTask);
            if (event.NewExecuteAt) {
                *dto.mutable_new_execute_at() = ToDto(*event.NewExecuteAt);
            }
            if (event.NewParameters) {
                *dto.mutable_new_parameters() = ToDto(*event.NewParameters, nullptr);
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

static IEvent ToModel(const Dto::Event& any, DateTime transactionTime) {
    switch (any.event_case()) {
        using enum Dto::Event::EventCase;
        case kBundleValueChanged: {
            const auto& dto = any.bundle_value_changed();
            return BundleValueChanged{AttributePath(dto), dto.has_old() ? Some(ToModel(dto.old(), nullptr)) : None,
                                      ToModel(REQUIRED(dto, new_), nullptr)};
        }
        case kBundleValueRemoved: {
            const auto& dto = any.bundle_value_removed();
            return BundleValueRemoved{AttributePath(dto), ToModel(REQUIRED(dto, old), nullptr)};
        }
        case kItemGranted: {
            const auto& dto = any.item_granted();
            return ItemGranted{ToModel(REQUIRED(dto, item_id)), ToModel(REQUIRED(dto, item_blueprint_id)),
                               transactionTime};
        }
        case kItemRemoved: return ItemRemoved{ToModel(REQUIRED(any.item_removed(), item_id))};
        case kMoneyReceived: return ToMoneyEvent<MoneyReceived>(any.money_received());
        case kMoneySpent: return ToMoneyEvent<MoneySpent>(any.money_spent());
        case kStackableItemsReceived: return ToStackEvent<StackableItemsReceived>(any.stackable_items_received());
        case kStackableItemsSpent: return ToStackEvent<StackableItemsSpent>(any.stackable_items_spent());
        case kLootBoxGranted: return ToLootBoxEvent<LootBoxGranted>(any.loot_box_granted(), transactionTime);
        case kLootBoxOpened: return ToLootBoxEvent<LootBoxOpened>(any.loot_box_opened());
        case kExperimentGroupResolved: {
            const auto& dto = any.experiment_group_resolved();
            return ExperimentGroupResolved{ToModel(REQUIRED(dto, experiment_id)), ToModel(dto.experiment_group())};
        }
        case kExperimentEnded: return ExperimentEnded{ToModel(REQUIRED(any.experiment_ended(), experiment_id))};
        case kTaskAdded: {
            const auto& dto = any.task_added();
            return TaskAdded{ToModel(REQUIRED(dto, id)), ToModel(dto.parameters(), nullptr),
                             DateTimeOffset{transactionTime}, DateTimeOffset{ToModel(REQUIRED(dto, execute_at))},
                             dto.execute_in_background()};
        }
        case kTaskRemoved: {
            const auto& dto = any.task_removed();
            return TaskRemoved{ToModel(REQUIRED(dto, id)), dto.is_background_task()};
        }
        case kTaskUpdated: {
            const auto& dto = any.task_updated();
            return TaskUpdated{TaskId(dto.task_id()), dto.is_background_task(),
                               ToInstant(dto.has_new_execute_at(), dto.new_execute_at()),
                               dto.has_new_parameters() ? Some(ToModel(dto.new_parameters(), nullptr)) : None};
        }
        case kNameChanged: return NameChanged{any.name_changed().old(), any.name_changed().new_()};
        case kLastUsedCatalogUpdated: {
            const auto& dto = any.last_used_catalog_updated();
            return LastUsedCatalogUpdated{ToModel(REQUIRED(dto, old)), ToModel(REQUIRED(dto, new_))};
        }
        case kPushTokenAdded: return PushTokenAdded{ToModel(REQUIRED(any.push_token_added(), id))};
        case kPushTokenRemoved: return PushTokenRemoved{ToModel(REQUIRED(any.push_token_removed(), id))};
        case kLocalChanged: return LocaleChanged{Locale(any.local_changed().newvalue())};
        case kNewLogin: return NewLogin{ToModel(REQUIRED(any.new_login(), timestamp))};
        case kMigrationProcessed: {
            const auto& dto = any.migration_processed();
            return MigrationProcessed{dto.id(), ToModel(REQUIRED(dto, processed_at))};
        }
        case EVENT_NOT_SET: break;
    }
    throw ArgumentException("Unsupported event type code None");
}

static EventEnvelope ToModel(const Dto::EventEnvelope& dto, DateTime transactionTime) {
    return {static_cast<OperationStage>(dto.stage()), ToModel(REQUIRED(dto, path)),
            ToModel(REQUIRED(dto, event), transactionTime)};
}

static std::vector<EventEnvelope> ToModel(const Dto::EventsBatch& dto, DateTime transactionTime) {
    return ToVector(dto.events(),
                    [&](const Dto::EventEnvelope& envelope) { return ToModel(envelope, transactionTime); });
}

}  // namespace ToModelConversions

Bytes EventsToBytes(std::span<const EventEnvelope> events) {
    Dto::EventsBatch batch;
    for (const auto& envelope : events) {
        auto& dto = *batch.add_events();
        SetId(dto.mutable_path(), envelope.Path);
        SetEvent(*dto.mutable_event(), envelope.Event);
        dto.set_stage(static_cast<Dto::OperationStage>(envelope.Stage));
    }
    return Write(batch);
}

std::vector<EventEnvelope> EventsFromBytes(ByteView bytes, DateTime transactionTime) {
    google::protobuf::Arena arena;
    return ToModel(Parse<Dto::EventsBatch>(arena, bytes), transactionTime);
}

}  // namespace Korvath::Backend::Serializer
