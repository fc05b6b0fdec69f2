/*
 * Turns the protobuf bytes of a catalog into CatalogData. CatalogFromBytes parses the message and
 * hands it to the ToModel overload for the whole catalog, which calls one overload per section;
 * the argument types pick the overload. Goods and loot boxes refer to many of their texts by index
 * into the message's own list, so one TextDirectory over that list is passed down through the
 * calls. Blueprints are read before progressions, because progressions refer to them by id.
 */
#include <algorithm>

#include "backend/serialization/conversions.h"
#include "proto/domain/catalog.pb.h"

namespace Korvath::Backend::Serializer::ToModelConversions {

// A missing start or end becomes None, since ToInstant goes by the has_ flag and not by the time
// itself.
static ExperimentDescription ToModel(const Dto::Experiment& dto) {
    return {
        ToModel(REQUIRED(dto, id)),
        ToVector(dto.rules(), [](const auto& rule) { return ExperimentRule(ToModel(rule.group()), rule.weight()); }),
        dto.new_players_only(), ToInstant(dto.has_starts_at(), dto.starts_at()),
        ToInstant(dto.has_ends_at(), dto.ends_at())};
}

// Progressions name blueprints by the text of the id, not by a pool index, so the map must be
// filled before this runs. A base or level that is not in it throws KeyNotFoundException and ends
// the reading of the catalog.
static CatalogProgressions ToModel(const Dto::Progressions& dto, const ItemBlueprintMap& blueprints) {
    const auto find = [&](const std::string& id) {
        return GetOptional(blueprints, ItemBlueprintId::Unsafe(id)).GetOrThrow([&] {
            return KeyNotFoundException("A progression names the unknown blueprint '" + id + "'.");
        });
    };
    return CatalogProgressions(ToVector(dto.entries(), [&](const Dto::Progression& entry) {
        return CatalogProgression(entry.name(), find(entry.base()), ToVector(entry.levels(), find));
    }));
}

static PushNotificationDescription::Text ToModel(const Dto::PushNotificationMessage::Text& dto) {
    // The message's map has no order of its own.
    std::vector<std::pair<std::string, std::string>> translations(dto.localized_value().begin(),
                                                                  dto.localized_value().end());
    // Map keys are unique, so this orders by locale, and equal messages add their translations in
    // the same order: fr and de are added as de, then fr.
    std::ranges::sort(translations);
    PushNotificationDescription::Text text(dto.default_value());
    // The binding is not const, so the move below really takes the wording out of the local
    // vector.
    for (auto& [locale, wording] : translations) {
        text.LocalizedValue.Add(Locale(locale), std::move(wording));
    }
    return text;
}

static PushNotificationDescription ToModel(const Dto::PushNotificationMessage& dto) {
    // The writer stores a missing icon as an empty text, so an empty one is read back as None.
    // Title and body are messages with a has_ flag of their own, so an empty title still counts as
    // a title.
    return {PushNotificationDescriptionId(dto.id()), dto.icon().empty() ? None : Some(dto.icon()),
            dto.has_title() ? Some(ToModel(dto.title())) : None, dto.has_body() ? Some(ToModel(dto.body())) : None};
}

// What a good without tags or prices is handed.
static const std::vector<Tag> EmptyTags{};
static const Prices& EmptyPrices = Prices::Empty;

static std::vector<Tag> ToListOfTags(const google::protobuf::RepeatedField<int>& indices,
                                     const TextDirectory& stringsPool) {
    if (indices.empty()) {
        return EmptyTags;
    }
    return ToVector(indices, [&](int index) { return Tag(stringsPool[index]); });
}

static Price ToModel(const Dto::Price& dto, const TextDirectory& stringsPool) {
    // The currency is an index into the pool; one that is out of range throws from TextDirectory.
    return {dto.amount(), Currency(stringsPool[dto.currency()])};
}

/// Item blueprints and stackable items are written alike.
template <typename TGood>
static std::shared_ptr<const TGood> ToGood(const auto& dto, const TextDirectory& stringsPool) {
    // A stackable item always gets prices of its own.
    Prices prices =
        std::same_as<TGood, ItemBlueprint> && dto.prices().empty()
            ? EmptyPrices
            : Prices{ToVector(dto.prices(), [&](const Dto::Price& price) { return ToModel(price, stringsPool); })};
    // The id type is taken from the good itself, so this one line builds the id of either kind. Id
    // and name are both pool indices.
    return std::make_shared<const TGood>(decltype(TGood::Id)(stringsPool[dto.id()]), stringsPool[dto.name()],
                                         ToListOfTags(dto.tags(), stringsPool), ToModel(dto.attributes(), &stringsPool),
                                         std::move(prices));
}

static std::shared_ptr<const ItemBlueprint> ToModel(const Dto::ItemBlueprint& dto, const TextDirectory& stringsPool) {
    return ToGood<ItemBlueprint>(dto, stringsPool);
}

static std::shared_ptr<const StackableItem> ToModel(const Dto::StackableItem& dto, const TextDirectory& stringsPool) {
    return ToGood<StackableItem>(dto, stringsPool);
}

// A maximum below the minimum, such as one left at 0, is raised to it: 5 and 0 give the range 5 to
// 5. A step of 0 or less becomes 1.
template <typename TId>
static LootBoxThingOf<TId> ToThingOf(const auto& dto, const TextDirectory& stringsPool) {
    return {TId::ValueOf(stringsPool[dto.itemid()]), dto.min_quantity(),
            std::max(dto.min_quantity(), dto.max_quantity()), std::max(1, dto.step()),
            ToModel(dto.attributes(), &stringsPool)};
}

static ILootBoxThing ToModel(const Dto::LootBoxThing& any, const TextDirectory& stringsPool) {
    switch (any.value_case()) {
        using enum Dto::LootBoxThing::ValueCase;
        case kNothing: return LootBoxThingNothing{};
        case kItem: return ToThingOf<ItemBlueprintId>(any.item(), stringsPool);
        case kStackableItem: return ToThingOf<StackableItemId>(any.stackable_item(), stringsPool);
        case kCurrency: {
            const auto& dto = any.currency();
            // The limits of ToThingOf again, here on amounts: minimum 100, maximum 50 and step 0
            // give 100 to 100 with step 1.
            return LootBoxThingCurrency{Currency(stringsPool[dto.currency()]), dto.min_amount(),
                                        std::max(dto.min_amount(), dto.max_amount()), std::max(1, dto.step()),
                                        ToModel(dto.attributes(), &stringsPool)};
        }
        case kCustom: {
            const auto& dto = any.custom();
            // Custom things keep their quantities and step as stored, with no limit applied. Their
            // name is plain text and not a pool index.
            return LootBoxThingCustom{dto.name(), dto.min_quantity(), dto.max_quantity(), dto.step(),
                                      ToModel(dto.attributes(), &stringsPool)};
        }
        // The parser leaves the value unset for a kind that its schema does not know, so such a
        // thing also ends in the throw below.
        case VALUE_NOT_SET: break;
    }
    throw OrvaneException("Unexpected loot box thing 'None'.");
}

static LootBoxGroup::Entry ToModel(const Dto::LootBoxGroupEntry& dto, const TextDirectory& stringsPool) {
    // A cost of 0, which is also what a field left out reads as, becomes 1. The weight passes
    // unchanged.
    return {ToModel(REQUIRED(dto, thing), stringsPool), dto.weight(), std::max(1, dto.cost())};
}

static LootBoxGroup ToModel(const Dto::LootBoxGroup& dto, const TextDirectory& stringsPool) {
    return {LootBoxGroupId(stringsPool[dto.id()]), std::max(1, dto.volume()),
            ToVector(dto.entries(), [&](const Dto::LootBoxGroupEntry& entry) { return ToModel(entry, stringsPool); })};
}

static LootBox ToModel(const Dto::LootBox& dto, const TextDirectory& stringsPool) {
    // The box's own id is a message that holds its text, while the ids of its groups are pool
    // indices.
    return {ToModel(REQUIRED(dto, id)), ToListOfTags(dto.tags(), stringsPool),
            dto.has_price() ? Some(ToModel(dto.price(), stringsPool)) : None,
            ToVector(dto.groups(), [&](const Dto::LootBoxGroup& group) { return ToModel(group, stringsPool); })};
}

// The overloads below take whole lists; the element type tells them apart.
template <typename TMessage>
using Messages = google::protobuf::RepeatedPtrField<TMessage>;

static ItemBlueprintMap ToModel(const Messages<Dto::ItemBlueprint>& dtos, const TextDirectory& stringsPool) {
    ItemBlueprintMap blueprints;
    for (const auto& dto : dtos) {
        const auto blueprint = ToModel(dto, stringsPool);
        // The key comes from the finished blueprint, so the key and the Id agree.
        blueprints.Add(blueprint->Id, blueprint);
    }
    return blueprints;
}

static std::vector<ExperimentDescription> ToModel(const Messages<Dto::Experiment>& dtos) {
    return ToVector(dtos, [](const Dto::Experiment& dto) { return ToModel(dto); });
}

static std::vector<LootBoxPtr> ToModel(const Messages<Dto::LootBox>& dtos, const TextDirectory& stringsPool) {
    return ToVector(dtos, [&](const Dto::LootBox& dto) -> LootBoxPtr {
        return std::make_shared<const LootBox>(ToModel(dto, stringsPool));
    });
}

static std::vector<StackableItemPtr> ToModel(const Messages<Dto::StackableItem>& dtos,
                                             const TextDirectory& stringsPool) {
    return ToVector(dtos, [&](const Dto::StackableItem& dto) -> StackableItemPtr { return ToModel(dto, stringsPool); });
}

static std::vector<CurrencyDescription> ToModel(const Messages<Dto::CurrencyDescription>& dtos,
                                                const TextDirectory& stringsPool) {
    return ToVector(dtos, [&](const Dto::CurrencyDescription& dto) {
        return CurrencyDescription(Currency(stringsPool[dto.currency()]), dto.initial_amount());
    });
}

static PushNotificationMap ToModel(const Messages<Dto::PushNotificationMessage>& dtos) {
    PushNotificationMap descriptions;
    for (const auto& dto : dtos) {
        const auto description = ToModel(dto);
        descriptions.Add(description.Id, description);
    }
    return descriptions;
}

static CatalogData ToModel(const Dto::CatalogData& dto) {
    // This refers to the texts inside dto and does not copy them, so dto must outlive it. Sharing
    // one directory also means that a path used by the settings and by many goods is built once.
    const TextDirectory stringsPool(dto.strings_directory());
    CatalogSections sections;
    sections.ItemBlueprints = ToModel(dto.items(), stringsPool);
    // The writer sets the progressions message even when it has no entries, so an empty list stays
    // empty. Data without that message gets its progressions from the blueprints read just above.
    sections.Progressions = dto.has_progressions() ? ToModel(dto.progressions(), sections.ItemBlueprints)
                                                   : CatalogProgressionsFactory::CreateFrom(sections.ItemBlueprints);
    // Absent settings read as a default message without entries and give an empty bundle.
    sections.Settings = ToModel(dto.settings(), &stringsPool);
    for (const int index : dto.settings_hidden_from_client()) {
        sections.SettingsHiddenFromClient.push_back(stringsPool.PathAt(index));
    }
    sections.Experiments = ToModel(dto.experiments());
    sections.LootBoxes = ToModel(dto.loot_boxes(), stringsPool);
    sections.StackableItems = ToModel(dto.stackable_items(), stringsPool);
    sections.Currencies = ToModel(dto.currencies(), stringsPool);
    sections.PushNotificationMessages = ToModel(dto.push_notification_messages());
    return CatalogData(std::move(sections));
}

}  // namespace Korvath::Backend::Serializer::ToModelConversions

namespace Korvath::Backend::Serializer {

CatalogData CatalogFromBytes(ByteView bytes) {
    google::protobuf::Arena arena;
    // The parsed message lives on the arena and goes with it on return, after the catalog has been
    // built.
    return ToModel(Parse<Dto::CatalogData>(arena, bytes));
}

}  // namespace Korvath::Backend::Serializer
