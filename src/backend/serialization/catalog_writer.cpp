/*
 * Turns CatalogData into protobuf bytes. CatalogWriter converts the catalog section by section and
 * swaps ids, names, tags and attribute texts of goods and loot for indices into one pool, whose
 * texts it writes last. Experiments, progressions and push notifications go through free functions
 * that do not touch the pool and store their texts directly. The reader relies on the same split,
 * so a field must change on both sides together.
 */
#include "backend/serialization/conversions.h"
#include "platform/overloaded.h"
#include "proto/domain/catalog.pb.h"

namespace Korvath::Backend::Serializer {
namespace {

void SetExperiment(Dto::Experiment& dto, const ExperimentDescription& experiment) {
    SetId(dto.mutable_id(), experiment.ExperimentId);
    for (const auto& rule : experiment.Rules) {
        auto& entry = *dto.add_rules();
        entry.set_group(ToDto(rule.Group));
        entry.set_weight(rule.Weight);
    }
    dto.set_new_players_only(experiment.NewPlayersOnly);
    // An instant that is not there leaves its field unset, which the reader turns back into None.
    if (experiment.StartsAt) {
        *dto.mutable_starts_at() = ToDto(*experiment.StartsAt);
    }
    if (experiment.EndsAt) {
        *dto.mutable_ends_at() = ToDto(*experiment.EndsAt);
    }
}

void SetProgression(Dto::Progression& dto, const CatalogProgression& progression) {
    // The base is checked before it is dereferenced below.
    Ensure::That(progression.Base.IsExists(), "catalog", "The progression '" + progression.Name + "' has no base.");
    dto.set_name(WireText(progression.Name));
    // Base and levels are written as id texts, because the reader looks them up in its blueprint
    // map by id.
    dto.set_base(WireText(progression.Base->Id.Value()));
    for (const auto& level : progression.Levels) {
        dto.add_levels(WireText(level->Id.Value()));
    }
}

void SetText(Dto::PushNotificationMessage::Text& dto, const PushNotificationDescription::Text& text) {
    dto.set_default_value(WireText(text.DefaultValue));
    for (const auto& [locale, wording] : text.LocalizedValue) {
        (*dto.mutable_localized_value())[WireText(locale.Value())] = WireText(wording);
    }
}

void SetPushNotification(Dto::PushNotificationMessage& dto, const PushNotificationDescription& description) {
    dto.set_id(WireText(description.Id.Value()));
    // The icon field cannot tell missing from empty, so both are written as an empty text and read
    // back as None.
    dto.set_icon(WireText(description.Icon.GetOrElse("")));
    // Calling mutable_title already marks the title as present, so it must stay inside this check.
    if (description.Title) {
        SetText(*dto.mutable_title(), *description.Title);
    }
    if (description.Body) {
        SetText(*dto.mutable_body(), *description.Body);
    }
}

/// Writes one catalog, pooling its texts.
class CatalogWriter {
public:
    // Callable on a temporary only, since a write leaves its texts in the pool. A second catalog
    // written by the same object would also carry the texts of the first.
    [[nodiscard]] Dto::CatalogData Write(const CatalogData& catalog) && {
        Dto::CatalogData dto;
        *dto.mutable_settings() = ToDto(catalog.Settings(), &_pool);
        for (const auto& path : catalog.SettingsHiddenFromClient()) {
            dto.add_settings_hidden_from_client(Intern(path));
        }
        for (const auto& experiment : catalog.Experiments()) {
            SetExperiment(*dto.add_experiments(), experiment);
        }
        for (const auto& blueprint : catalog.ItemBlueprints()) {
            SetGood(*dto.add_items(), *blueprint);
        }
        for (const auto& lootBox : catalog.LootBoxes()) {
            SetLootBox(*dto.add_loot_boxes(), *lootBox);
        }
        for (const auto& currency : catalog.Currencies()) {
            auto& entry = *dto.add_currencies();
            entry.set_currency(Intern(currency.Currency));
            entry.set_initial_amount(currency.InitialAmount);
        }
        for (const auto& item : catalog.StackableItems()) {
            SetGood(*dto.add_stackable_items(), *item);
        }
        // Taken outside the loop, so that the message is present even without entries. If it were
        // absent, the reader would derive progressions from the blueprints instead of keeping the
        // list empty.
        auto& progressions = *dto.mutable_progressions();
        for (const auto& progression : catalog.Progressions()) {
            SetProgression(*progressions.add_entries(), progression);
        }
        // The key is not written on its own; the reader takes it from the id inside the
        // description.
        for (const auto& [id, description] : catalog.PushNotificationMessages()) {
            SetPushNotification(*dto.add_push_notification_messages(), description);
        }
        // This must come after every section, as each of them may still add texts. The order
        // matters too: a text interned as 3 has to be the fourth one written, because the reader
        // uses the index as a position.
        for (const auto& text : _pool.Values()) {
            dto.add_strings_directory(WireText(text));
        }
        return dto;
    }

private:
    // For id types with a Value(); plain texts such as a good's name go to the pool directly.
    int Intern(const auto& id) { return _pool.Intern(id.Value()); }

    void SetTags(auto& dto, const std::vector<Tag>& tags) {
        for (const auto& tag : tags) {
            dto.add_tags(Intern(tag));
        }
    }

    void SetPrice(Dto::Price& dto, const Price& price) {
        dto.set_amount(price.Amount);
        dto.set_currency(Intern(price.Currency));
    }

    // Serves blueprints and stackable items, whose messages have the same fields. Attributes get
    // the pool as well, so their paths and texts become indices.
    void SetGood(auto& dto, const auto& good) {
        dto.set_id(Intern(good.Id));
        dto.set_name(_pool.Intern(good.Name));
        SetTags(dto, good.Tags);
        *dto.mutable_attributes() = ToDto(good.Attributes, &_pool);
        for (const auto& price : good.Prices.Values) {
            SetPrice(*dto.add_prices(), price);
        }
    }

    void SetLootBox(Dto::LootBox& dto, const LootBox& lootBox) {
        SetId(dto.mutable_id(), lootBox.Id);
        SetTags(dto, lootBox.Tags);
        if (lootBox.Price) {
            SetPrice(*dto.mutable_price(), *lootBox.Price);
        }
        for (const auto& group : lootBox.Groups) {
            SetGroup(*dto.add_groups(), group);
        }
    }

    void SetGroup(Dto::LootBoxGroup& dto, const LootBoxGroup& group) {
        dto.set_id(Intern(group.Id));
        dto.set_volume(group.Volume);
        // The names bind by position, so they depend on the order of the members in
        // LootBoxGroup::Entry.
        for (const auto& [thing, weight, cost] : group.Entries) {
            auto& entry = *dto.add_entries();
            SetThing(*entry.mutable_thing(), thing);
            entry.set_weight(weight);
            entry.set_cost(cost);
        }
    }

    // Writes what items, stackable items and custom things have in common, and returns the message
    // so that the caller can add the id or name in the same expression.
    auto& SetQuantity(auto* dto, const auto& thing) {
        dto->set_min_quantity(thing.MinQuantity);
        dto->set_max_quantity(thing.MaxQuantity);
        dto->set_step(thing.Step);
        *dto->mutable_attributes() = ToDto(thing.Attributes, &_pool);
        return *dto;
    }

    // The mutable_ call in each branch selects the kind that the reader switches on. That is why
    // the empty "nothing" is touched too: left unset, it would make the reader throw. A kind
    // without a branch does not compile.
    void SetThing(Dto::LootBoxThing& any, const ILootBoxThing& anyThing) {
        const Overloaded write{
            [&](const LootBoxThingNothing&) { any.mutable_nothing(); },
            [&](const LootBoxThingCurrency& thing) {
                auto& dto = *any.mutable_currency();
                dto.set_currency(Intern(thing.Currency));
                dto.set_min_amount(thing.MinAmount);
                dto.set_max_amount(thing.MaxAmount);
                dto.set_step(thing.Step);
                *dto.mutable_attributes() = ToDto(thing.Attributes, &_pool);
            },
            [&](const LootBoxThingItem& thing) {
                SetQuantity(any.mutable_item(), thing).set_itemid(Intern(thing.ItemId));
            },
            [&](const LootBoxThingStackableItem& thing) {
                SetQuantity(any.mutable_stackable_item(), thing).set_itemid(Intern(thing.ItemId));
            },
            [&](const LootBoxThingCustom& thing) {
                // The name stays plain text here, as the reader does not look it up in the pool.
                SetQuantity(any.mutable_custom(), thing).set_name(WireText(thing.Name));
            },
        };
        std::visit(write, anyThing);
    }

    // Shared by all the pooled sections of one catalog, so a text used in several of them is
    // stored once.
    TextPool _pool;
};

}  // namespace

Bytes CatalogToBytes(const CatalogData& catalog) {
    // The inner Write is the writer's own and gives the message; the outer one is the free
    // function that gives the bytes.
    return Write(CatalogWriter().Write(catalog));
}

}  // namespace Korvath::Backend::Serializer
