#include <algorithm>

#include "backend/serialization/conversions.h"
#include "proto/domain/catalog.pb.h"

namespace Korvath::Backend::Serializer {
namespace {

ExperimentDescription ToExperiment(const Dto::Experiment& dto) {
    return {
        ToModel(REQUIRED(dto, id)),
        ToVector(dto.rules(), [](const auto& rule) { return ExperimentRule(ToModel(rule.group()), rule.weight()); }),
        dto.new_players_only(), ToInstant(dto.has_starts_at(), dto.starts_at()),
        ToInstant(dto.has_ends_at(), dto.ends_at())};
}

CatalogProgressions ToProgressions(const Dto::Progressions& dto, const ItemBlueprintMap& blueprints) {
    const auto find = [&](const std::string& id) {
        return GetOptional(blueprints, ItemBlueprintId::Unsafe(id)).GetOrThrow([&] {
            return KeyNotFoundException("A progression names the unknown blueprint '" + id + "'.");
        });
    };
    return CatalogProgressions(ToVector(dto.entries(), [&](const Dto::Progression& entry) {
        return CatalogProgression(entry.name(), find(entry.base()), ToVector(entry.levels(), find));
    }));
}

PushNotificationDescription::Text ToText(const Dto::PushNotificationMessage::Text& dto) {
    // The message's map has no order of its own.
    std::vector<std::pair<std::string, std::string>> translations(dto.localized_value().begin(),
                                                                  dto.localized_value().end());
    std::ranges::sort(translations);
    PushNotificationDescription::Text text(dto.default_value());
    for (auto& [locale, wording] : translations) {
        text.LocalizedValue.Add(Locale(locale), std::move(wording));
    }
    return text;
}

PushNotificationDescription ToPushNotification(const Dto::PushNotificationMessage& dto) {
    return {PushNotificationDescriptionId(dto.id()), dto.icon().empty() ? None : Some(dto.icon()),
            dto.has_title() ? Some(ToText(dto.title())) : None, dto.has_body() ? Some(ToText(dto.body())) : None};
}

/// Reads a catalog against its own pool of texts.
class CatalogReader {
public:
    explicit CatalogReader(const Dto::CatalogData& dto) : _dto(dto), _pool(dto.strings_directory()) {}

    [[nodiscard]] CatalogData Read() const {
        CatalogSections sections;
        for (const auto& item : _dto.items()) {
            const auto blueprint = ToGood<ItemBlueprint>(item);
            sections.ItemBlueprints.Add(blueprint->Id, blueprint);
        }
        sections.Progressions = _dto.has_progressions()
                                    ? ToProgressions(_dto.progressions(), sections.ItemBlueprints)
                                    : CatalogProgressionsFactory::CreateFrom(sections.ItemBlueprints);
        sections.Settings = ToModel(_dto.settings(), &_pool);
        for (const int index : _dto.settings_hidden_from_client()) {
            sections.SettingsHiddenFromClient.push_back(_pool.PathAt(index));
        }
        sections.Experiments = ToVector(_dto.experiments(), ToExperiment);
        for (const auto& lootBox : _dto.loot_boxes()) {
            sections.LootBoxes.push_back(std::make_shared<const LootBox>(ToLootBox(lootBox)));
        }
        for (const auto& item : _dto.stackable_items()) {
            sections.StackableItems.push_back(ToGood<StackableItem>(item));
        }
        for (const auto& currency : _dto.currencies()) {
            sections.Currencies.emplace_back(Currency(_pool[currency.currency()]), currency.initial_amount());
        }
        for (const auto& message : _dto.push_notification_messages()) {
            const auto description = ToPushNotification(message);
            sections.PushNotificationMessages.Add(description.Id, description);
        }
        return CatalogData(std::move(sections));
    }

private:
    [[nodiscard]] std::vector<Tag> ToListOfTags(const google::protobuf::RepeatedField<int>& indices) const {
        return ToVector(indices, [&](int index) { return Tag(_pool[index]); });
    }

    [[nodiscard]] Price ToPrice(const Dto::Price& dto) const { return {dto.amount(), Currency(_pool[dto.currency()])}; }

    template <typename TGood>
    [[nodiscard]] std::shared_ptr<const TGood> ToGood(const auto& dto) const {
        Prices prices{ToVector(dto.prices(), [&](const Dto::Price& price) { return ToPrice(price); })};
        return std::make_shared<const TGood>(decltype(TGood::Id)(_pool[dto.id()]), _pool[dto.name()],
                                             ToListOfTags(dto.tags()), ToModel(dto.attributes(), &_pool),
                                             std::move(prices));
    }

    [[nodiscard]] LootBox ToLootBox(const Dto::LootBox& dto) const {
        return {ToModel(REQUIRED(dto, id)), ToListOfTags(dto.tags()),
                dto.has_price() ? Some(ToPrice(dto.price())) : None,
                ToVector(dto.groups(), [&](const Dto::LootBoxGroup& group) { return ToGroup(group); })};
    }

    [[nodiscard]] LootBoxGroup ToGroup(const Dto::LootBoxGroup& dto) const {
        const auto toEntry = [&](const Dto::LootBoxGroupEntry& entry) {
            return LootBoxGroup::Entry{ToThing(REQUIRED(entry, thing)), entry.weight(), std::max(1, entry.cost())};
        };
        return {LootBoxGroupId(_pool[dto.id()]), std::max(1, dto.volume()), ToVector(dto.entries(), toEntry)};
    }

    template <typename TId>
    [[nodiscard]] LootBoxThingOf<TId> ToThingOf(const auto& dto) const {
        return {TId::ValueOf(_pool[dto.itemid()]), dto.min_quantity(), std::max(dto.min_quantity(), dto.max_quantity()),
                std::max(1, dto.step()), ToModel(dto.attributes(), &_pool)};
    }

    [[nodiscard]] ILootBoxThing ToThing(const Dto::LootBoxThing& any) const {
        switch (any.value_case()) {
            using enum Dto::LootBoxThing::ValueCase;
            case kNothing: return LootBoxThingNothing{};
            case kItem: return ToThingOf<ItemBlueprintId>(any.item());
            case kStackableItem: return ToThingOf<StackableItemId>(any.stackable_item());
            case kCurrency: {
                const auto& dto = any.currency();
                return LootBoxThingCurrency{Currency(_pool[dto.currency()]), dto.min_amount(),
                                            std::max(dto.min_amount(), dto.max_amount()), std::max(1, dto.step()),
                                            ToModel(dto.attributes(), &_pool)};
            }
            case kCustom: {
                const auto& dto = any.custom();
                return LootBoxThingCustom{dto.name(), dto.min_quantity(), dto.max_quantity(), dto.step(),
                                          ToModel(dto.attributes(), &_pool)};
            }
            case VALUE_NOT_SET: break;
        }
        throw OrvaneException("Unexpected loot box thing 'None'.");
    }

    const Dto::CatalogData& _dto;
    TextDirectory _pool;
};

}  // namespace

CatalogData CatalogFromBytes(ByteView bytes) {
    google::protobuf::Arena arena;
    return CatalogReader(Parse<Dto::CatalogData>(arena, bytes)).Read();
}

}  // namespace Korvath::Backend::Serializer
