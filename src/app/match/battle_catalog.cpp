/*
 * Holds the battle's definitions and rules, and answers lookups by id or by index. Catalog data
 * goes through `ContentOf`, which turns blueprints into definitions, and then `Fill`, which stores
 * the lists and rebuilds the indexes and tables made from them. The mounted service does this at
 * every catalog signal. The cached catalog starts from lists authored in an asset, and its
 * `Refresh` works the live catalog into those lists and takes over the live rules.
 */
#include "app/match/battle_catalog.h"

#include <fmt/core.h>

#include "app/match/authored_definitions.h"
#include "app/meta/reactive_models.h"
#include "battle/catalog/definitions.h"
#include "game_model/battle/battle_records.h"
#include "platform/numbers.h"

namespace Korvath::App {
namespace {

using namespace Battle;

/// A number, or names in any case that are separated by commas and combined.
std::optional<int> ParseEnumText(const EnumTable& names, std::string_view text) {
    // A number is taken as it stands, without a check that some name has that value.
    if (const auto number = Numbers::TryParseInt(text)) {
        return number;
    }
    int combined = 0;
    for (const auto& name : Text::Split(text, ',')) {
        const auto value = names.Find(Text::Trim(name));
        if (!value) {
            // One unknown name voids the whole text, even when the others are known.
            return std::nullopt;
        }
        combined |= *value;
    }
    return combined;
}

DamageTypeFlags ParseFlags(std::string_view text) {
    static const EnumTable names(
        "IgnoreTechnology = 1, IgnoreArmor = 2, IgnoreDeflect = 4, IgnoreCritChance = 8, IgnoreShield = 16, ShouldMiss "
        "= 32");
    int flags = 0;
    for (const auto& part : Text::Split(text, '|')) {
        // A part that does not parse adds nothing, so `IgnoreArmor|4|Other` gives 2 | 4 | 0 = 6.
        flags |= ParseEnumText(names, part).value_or(0);
    }
    return static_cast<DamageTypeFlags>(flags);
}

template <typename T>
const T& At(const std::vector<T>& definitions, int index) {
    // Checked here because the vector's `operator[]` has undefined behaviour for an index outside
    // it.
    return index >= 0 && index < std::ssize(definitions)
               ? definitions[index]
               : throw IndexOutOfRangeException("Index was outside the bounds of the array.");
}

}  // namespace

const RobotDefinition& IBattleCatalogService::GetRobotDefinition(std::string_view id) const {
    // The reference points into the list, so it must not be kept across a `Fill` that replaces the
    // robots.
    return _robots[GetRobotIndex(id)];
}

const AbilityDefinition& IBattleCatalogService::GetAbilityDefinition(std::string_view id) const {
    return _abilities[GetAbilityIndex(id)];
}

const RobotDefinition& IBattleCatalogService::GetRobotByIndex(int index) const {
    return At(_robots, index);
}

const AbilityDefinition& IBattleCatalogService::GetAbilityByIndex(int index) const {
    return At(_abilities, index);
}

int IBattleCatalogService::AttackerHasAdvantageOver(int attackerTechnology) const {
    const auto found = _technologyAdvantages.find(attackerTechnology);
    // The answer is the number of the beaten technology and not a yes or no; -1 means that none is
    // recorded.
    return found == _technologyAdvantages.end() ? -1 : found->second;
}

DamageTypeFlags IBattleCatalogService::GetDamageTypeFlags(std::string_view damageType) const {
    // Lower-cased whatever `_ignoresCase` says, as `Fill` does with the same keys. An unknown type
    // has no flags.
    const auto found = _damageTypes.find(Text::ToLower(damageType));
    return found == _damageTypes.end() ? DamageTypeFlags() : found->second;
}

std::vector<std::string> IBattleCatalogService::AllAbilities() const {
    std::vector<std::string> ids;
    for (const auto& [key, index] : _abilityIndexes) {
        // Taken from the definition, since the key may be a lower-cased form of the id.
        ids.push_back(_abilities[index].id);
    }
    return ids;
}

int BattleCatalogExtension::GetTotalPower(const IBattleCatalogService& service,
                                          const std::vector<BattleDefinition::Robot>& robots) {
    int total = 0;
    for (const auto& robot : robots) {
        // An empty id is not looked up and adds 0: powers of 100 and 250 with an empty slot
        // between them make 350.
        total = WrappingAdd(total, robot.id.empty() ? 0 : service.GetRobotDefinition(robot.id).GetPower(robot.level));
    }
    return total;
}

int BattleCatalogExtension::GetTotalPower(const IBattleCatalogService& service,
                                          const std::vector<GameModel::BattleRobot>& robots) {
    std::vector<BattleDefinition::Robot> slots;
    for (const auto& robot : robots) {
        // Id and level are all that the other overload reads.
        slots.push_back({.id = robot.Id, .level = robot.Level});
    }
    return GetTotalPower(service, slots);
}

IBattleCatalogService::Content IBattleCatalogService::ContentOf(const GameModel::KvtCatalog& catalog) {
    Content content;
    for (const auto& robot : catalog.RobotBlueprints) {
        content.Robots.push_back(CreateDefinition(robot, catalog.Settings));
    }
    for (const auto& ability : catalog.AbilityBlueprints) {
        content.Abilities.push_back(CreateDefinition(ability));
    }
    for (const auto& technology : catalog.TechnologyBlueprints) {
        content.Technologies.push_back(CreateDefinition(technology));
    }
    for (const auto& damageType : catalog.DamageTypes) {
        content.DamageTypes.push_back(CreateDefinition(damageType));
    }
    return content;
}

void IBattleCatalogService::TakeRules(const GameModel::KvtCatalog& catalog) {
    _rules.MaxRobotsCount = catalog.Settings.BattleMaxRobotsCount();
    _rules.TechnologyAdvantageMultiplier = catalog.Settings.TechnologyAdvantageMultiplier();
    _rules.AbilitiesInitialCooldown = static_cast<float>(catalog.Settings.AbilitiesInitialGlobalCooldown());
}

template <typename Definition>
IBattleCatalogService::Indexes IBattleCatalogService::IndexById(const std::vector<Definition>& definitions) const {
    Indexes indexes;
    for (int index = 0; index < std::ssize(definitions); ++index) {
        // The index stores positions, so it is valid only for the list it was built from.
        indexes.Set(KeyOf(definitions[index].id), index);
    }
    return indexes;
}

void IBattleCatalogService::Fill(Content content) {
    // An empty list leaves the earlier definitions and their index in place. A list that is
    // replaced needs its index rebuilt at once, or ids would lead to wrong positions.
    if (!content.Robots.empty()) {
        _robots = std::move(content.Robots);
        _robotIndexes = IndexById(_robots);
    }
    if (!content.Abilities.empty()) {
        _abilities = std::move(content.Abilities);
        _abilityIndexes = IndexById(_abilities);
    }
    if (!content.Technologies.empty()) {
        _technologyAdvantages.clear();
    }
    for (const auto& technology : content.Technologies) {
        const auto attacker = ParseEnumText(EnumTable::Of<Technologies>(), technology.id);
        const auto beaten = ParseEnumText(EnumTable::Of<Technologies>(), technology.advantageOver);
        if (attacker && beaten) {
            // Each attacker has one entry, so a later technology with the same number replaces the
            // earlier one.
            _technologyAdvantages[*attacker] = *beaten;
        }
    }
    if (!content.DamageTypes.empty()) {
        // A list that is not empty replaces the old flags instead of adding to them.
        _damageTypes = {{"", {}}};
    }
    for (const auto& damageType : content.DamageTypes) {
        _damageTypes[Text::ToLower(damageType.id)] = ParseFlags(damageType.flags);
    }
}

int IBattleCatalogService::IndexOf(const Indexes& indexes, std::string_view kind, std::string_view id) const {
    const auto* index = indexes.Find(KeyOf(id));
    // The message gives the id as the caller wrote it, not the key made from it.
    return index ? *index : throw KeyNotFoundException(fmt::format("{} {} with id '{}'", _notFoundPrefix, kind, id));
}

std::string IBattleCatalogService::KeyOf(std::string_view id) const {
    // Storing and looking up both pass through here, so they agree on case: when it is ignored,
    // `Scout` and `SCOUT` share the key `scout`.
    return _ignoresCase ? Text::ToLower(id) : std::string(id);
}

void BattleCatalogService::FillMaps(const GameModel::KvtCatalog& catalog) {
    TakeRules(catalog);
    Fill(ContentOf(catalog));
}

void BattleCatalogService::OnMount() {
    // This throws when no storey on the stack signals the catalog, so the one that does has to be
    // pushed earlier. The lifetime ends the subscription at unmounting, which matters because the
    // callback holds `this`.
    Lifetime().Retain(
        Kernel().Subscribe<ReactiveCatalog>([this](ReactiveCatalog& model) { FillMaps(model.Catalog()); }));
    // The subscription is first called at the next signal, so a catalog that is already there has
    // to be taken here.
    if (const auto* model = Kernel().FindProperty<ReactiveCatalog>(); model && model->Shared()) {
        FillMaps(model->Catalog());
    }
}

void CachedCatalog::Read(Engine::Field& data) {
    data.Read("fixture", _fixture);
    data.Read("robots", _authored.Robots);
    data.Read("abilities", _authored.Abilities);
    data.Read("technologies", _authored.Technologies);
    data.Read("damageTypes", _authored.DamageTypes);

    // Starting values, set before the reads that may overwrite them.
    Rules rules{.MaxRobotsCount = 6, .TechnologyAdvantageMultiplier = 1};
    data.Read("waveDuration", rules.WaveDuration);
    data.Read("maxRobotsCount", rules.MaxRobotsCount);
    data.Read("technologyAdvantageMultiplier", rules.TechnologyAdvantageMultiplier);
    data.Read("abilitiesInitialCooldown", rules.AbilitiesInitialCooldown);
    SetRules(rules);
}

void CachedCatalog::Refresh() {
    // With no fixture, no owner or no shared catalog, the authored data stays as it is. A fixture
    // that has not loaded makes `Kernel()` throw.
    const auto* model = _fixture ? _fixture->Kernel().FindProperty<ReactiveCatalog>() : nullptr;
    if (!model || !model->Shared()) {
        return;
    }
    TakeRules(model->Catalog());
    auto live = ContentOf(model->Catalog());
    // Technologies are merged; everything else is replaced.
    auto merged = std::move(_authored.Technologies);
    // A live technology overwrites the authored one with exactly the same id, or is added at the
    // end: authored A and B with live B and C give A, live B, C.
    for (const auto& technology : live.Technologies) {
        const auto present = std::ranges::find(merged, technology.id, &TechnologyDefinition::id);
        (present == merged.end() ? merged.emplace_back() : *present) = technology;
    }
    // The next line overwrites `_authored` as a whole, so the merged list has to be moved into
    // `live` first.
    live.Technologies = std::move(merged);
    _authored = std::move(live);
}

}  // namespace Korvath::App
