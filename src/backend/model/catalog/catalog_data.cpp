/*
 * Merges the sections of several catalogs into one and answers lookups on the result. `Join` runs
 * the sections through a `SectionJoiner`, which notes repeated keys instead of stopping at the
 * first, and then builds a new `CatalogData` from the joined sections. The constructor hands them
 * to `Content`, which adds indexes by id and by tag. That content is const from then on and is
 * shared by the copies of a `CatalogData`, so the accessors can return references into it.
 */
#include "backend/model/catalog/catalog_data.h"

#include <unordered_set>

#include <fmt/core.h>

#include "platform/immortal.h"

namespace Korvath::Backend {
namespace {

/// Joins one section after another and gathers the clashes of all.
class SectionJoiner {
public:
    // Keeps a reference, so the vector must outlive the joiner.
    explicit SectionJoiner(const std::vector<CatalogData>& parts) : _parts(parts) {}

    // `section` and `keyOf` go through `std::invoke`, so a member function such as
    // `&CatalogData::LootBoxes` and a field such as `&LootBox::Id` both serve, the latter also
    // through a smart pointer. Loot boxes and stackable items are not null here, as `Content`
    // checked them when each part was built.
    template <typename Item, typename Section, typename KeyOf>
    std::vector<Item> List(std::string_view label, Section section, KeyOf keyOf) {
        std::vector<Item> items;
        std::unordered_set<std::decay_t<std::invoke_result_t<KeyOf, const Item&>>> keys;
        for (const auto& part : _parts) {
            for (const Item& item : std::invoke(section, part)) {
                // An item with a repeated key is added too. The list is then of no use, and
                // `ThrowIfClashed` has to run before anyone takes it.
                items.push_back(item);
                // A key that occurs three times is reported twice, once for each repeat.
                Check(keys.insert(std::invoke(keyOf, item)).second, label, std::invoke(keyOf, item));
            }
        }
        return items;
    }

    // The label is the same for each map, so the message gives the repeated key but not the
    // section.
    template <typename Result, typename Section>
    Result Map(Section section) {
        Result entries;
        for (const auto& part : _parts) {
            for (const auto& [key, value] : std::invoke(section, part)) {
                Check(entries.TryAdd(key, value), "KeyValuePair", key);
            }
        }
        return entries;
    }

    // Call it after the last `List` or `Map`: clashes found later would go unreported.
    void ThrowIfClashed() const {
        if (!_errors.empty()) {
            Validated<CatalogData>::Fail(_errors).ThrowIfFailed();
        }
    }

private:
    void Check(bool isNew, std::string_view label, const auto& key) {
        if (!isNew) {
            _errors.emplace_back("entry", fmt::format("Duplicate entry in '{}': '{}'", label, TextOf(key)));
        }
    }

    const std::vector<CatalogData>& _parts;
    ValidationErrors _errors;
};

// Unlike the other sections, a path may occur in several parts, as hiding it twice is no conflict.
// The first occurrence keeps its place: {a, b} and {b, c} give {a, b, c}.
std::vector<BundlePath> JoinHiddenSettings(const std::vector<CatalogData>& parts) {
    std::vector<BundlePath> paths;
    std::unordered_set<BundlePath> seen;
    for (const auto& part : parts) {
        std::ranges::copy_if(part.SettingsHiddenFromClient(), std::back_inserter(paths),
                             [&](const BundlePath& path) { return seen.insert(path).second; });
    }
    return paths;
}

}  // namespace

// The sections as given, plus the indexes derived from them.
struct CatalogData::Content : CatalogSections {
    explicit Content(CatalogSections sections) : CatalogSections(std::move(sections)) {
        for (const auto& lootBox : LootBoxes) {
            // The null check has to come before `Id` is read. `Add` refuses an id that is already
            // there.
            LootBoxesById.Add(Ensure::NotNull(lootBox, "lootBoxes")->Id, lootBox);
        }
        for (const auto& item : StackableItems) {
            StackableItemsById.Add(Ensure::NotNull(item, "stackableItems")->Id, item);
        }
        for (const auto& [id, blueprint] : ItemBlueprints) {
            // The list follows the order of the map. This check also covers the reading of `Tags`
            // below.
            BlueprintList.push_back(Ensure::NotNull(blueprint, "itemBlueprints"));
            for (const auto& tag : blueprint->Tags) {
                // A blueprint with two tags is listed under both.
                BlueprintsByTag[tag].push_back(blueprint);
            }
        }
    }

    std::vector<ItemBlueprintPtr> BlueprintList;
    OrderedMap<Tag, std::vector<ItemBlueprintPtr>> BlueprintsByTag;
    OrderedMap<LootBoxId, LootBoxPtr> LootBoxesById;
    OrderedMap<StackableItemId, StackableItemPtr> StackableItemsById;
};

CatalogData::CatalogData(CatalogSections sections) : _content(std::make_shared<const Content>(std::move(sections))) {}

const CatalogData& CatalogData::Empty() {
    static const Immortal<CatalogData> empty(CatalogSections{});
    return *empty;
}

CatalogData CatalogData::Join(const std::vector<CatalogData>& parts) {
    // No parts at all is an error, not an empty catalog.
    if (parts.empty()) {
        throw OrvaneException("No catalogs");
    }

    SectionJoiner join(parts);
    // Braced initializers run in the order written, so clashes are reported in the order of the
    // sections. `Progressions` is left out, as its constructor throws at the first repeated name
    // and would hide the other clashes.
    CatalogSections sections{
        .Settings = ReadonlyBundle(join.Map<BundleMap>(&CatalogData::Settings)),
        .SettingsHiddenFromClient = JoinHiddenSettings(parts),
        .Experiments = join.List<ExperimentDescription>("ExperimentDescription", &CatalogData::Experiments,
                                                        &ExperimentDescription::ExperimentId),
        .ItemBlueprints = join.Map<ItemBlueprintMap>(&CatalogData::ItemBlueprintsById),
        .LootBoxes = join.List<LootBoxPtr>("LootBox", &CatalogData::LootBoxes, &LootBox::Id),
        .StackableItems =
            join.List<StackableItemPtr>("StackableItem", &CatalogData::StackableItems, &StackableItem::Id),
        .Currencies = join.List<CurrencyDescription>("CurrencyDescription", &CatalogData::Currencies,
                                                     &CurrencyDescription::Currency),
        .PushNotificationMessages = join.Map<PushNotificationMap>(&CatalogData::PushNotificationMessages),
    };
    // Names were lower-cased when each progression was made, so "Gun" in one part and "gun" in
    // another clash.
    auto progressions =
        join.List<CatalogProgression>("CatalogProgression", &CatalogData::Progressions, &CatalogProgression::Name);
    // Has to come before the two constructors below, which throw by themselves on repeated names
    // and ids.
    join.ThrowIfClashed();

    sections.Progressions = CatalogProgressions(std::move(progressions));
    return CatalogData(std::move(sections));
}

// The reference points into the shared content and, like those of the getters below, is valid as
// long as some copy of this data holds it.
const ReadonlyBundle& CatalogData::Settings() const {
    return _content->Settings;
}

const std::vector<BundlePath>& CatalogData::SettingsHiddenFromClient() const {
    return _content->SettingsHiddenFromClient;
}

const std::vector<ExperimentDescription>& CatalogData::Experiments() const {
    return _content->Experiments;
}

const std::vector<ItemBlueprintPtr>& CatalogData::ItemBlueprints() const {
    return _content->BlueprintList;
}

const ItemBlueprintMap& CatalogData::ItemBlueprintsById() const {
    return _content->ItemBlueprints;
}

const std::vector<LootBoxPtr>& CatalogData::LootBoxes() const {
    return _content->LootBoxes;
}

const std::vector<StackableItemPtr>& CatalogData::StackableItems() const {
    return _content->StackableItems;
}

const std::vector<CurrencyDescription>& CatalogData::Currencies() const {
    return _content->Currencies;
}

const PushNotificationMap& CatalogData::PushNotificationMessages() const {
    return _content->PushNotificationMessages;
}

const CatalogProgressions& CatalogData::Progressions() const {
    return _content->Progressions;
}

Option<ItemBlueprintPtr> CatalogData::FindItemBlueprint(const ItemBlueprintId& id) const {
    return GetOptional(_content->ItemBlueprints, id);
}

const std::vector<ItemBlueprintPtr>& CatalogData::FindItemBlueprints(const Tag& tag) const {
    const auto* blueprints = _content->BlueprintsByTag.Find(tag);
    // An unknown tag gives the list of the static empty catalog, so the reference does not dangle.
    return blueprints ? *blueprints : Empty().ItemBlueprints();
}

// The pointer returned shares ownership, so the loot box may outlive the catalog.
Option<LootBoxPtr> CatalogData::FindLootBox(const LootBoxId& id) const {
    return GetOptional(_content->LootBoxesById, id);
}

Option<StackableItemPtr> CatalogData::FindStackableItem(const StackableItemId& id) const {
    return GetOptional(_content->StackableItemsById, id);
}

}  // namespace Korvath::Backend
