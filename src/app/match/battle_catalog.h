#pragma once

#include <map>

#include "app/kernel/fixture.h"
#include "battle/abilities/ability_definition.h"
#include "battle/damage/components.h"
#include "battle/definitions/battle_definition.h"
#include "battle/definitions/robot_definition.h"

namespace Korvath::GameModel {
struct BattleRobot;
struct KvtCatalog;
}  // namespace Korvath::GameModel

namespace Korvath::App {

class IBattleCatalogService;

/// What a squad weighs: the sum of its filled slots' robot power at their levels. Empty slots add nothing.
namespace BattleCatalogExtension {
[[nodiscard]] int GetTotalPower(const IBattleCatalogService& service,
                                const std::vector<Battle::BattleDefinition::Robot>& robots);
[[nodiscard]] int GetTotalPower(const IBattleCatalogService& service,
                                const std::vector<GameModel::BattleRobot>& robots);
}  // namespace BattleCatalogExtension

/// The game's content as a battle needs it. What it hands out lasts until the catalog is next updated.
class IBattleCatalogService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.IBattleCatalogService";

    /// By id, in lower case.
    using DamageTypes = std::map<std::string, Battle::DamageTypeFlags, std::less<>>;

    /// In seconds.
    [[nodiscard]] float WaveDuration() const { return _rules.WaveDuration; }
    [[nodiscard]] int MaxRobotsCount() const { return _rules.MaxRobotsCount; }
    [[nodiscard]] float TechnologyAdvantageMultiplier() const { return _rules.TechnologyAdvantageMultiplier; }
    [[nodiscard]] float AbilitiesInitialCooldown() const { return _rules.AbilitiesInitialCooldown; }

    // An unknown id throws `KeyNotFoundException`, and a bad index `IndexOutOfRangeException`.
    [[nodiscard]] const Battle::RobotDefinition& GetRobotDefinition(std::string_view id) const;
    [[nodiscard]] const Battle::AbilityDefinition& GetAbilityDefinition(std::string_view id) const;
    [[nodiscard]] const Battle::RobotDefinition& GetRobotByIndex(int index) const;
    [[nodiscard]] const Battle::AbilityDefinition& GetAbilityByIndex(int index) const;
    [[nodiscard]] int GetRobotIndex(std::string_view id) const { return IndexOf(_robotIndexes, "robot", id); }
    [[nodiscard]] int GetAbilityIndex(std::string_view id) const { return IndexOf(_abilityIndexes, "ability", id); }

    /// The `Technologies` value that the attacker's beats, or -1.
    [[nodiscard]] int AttackerHasAdvantageOver(int attackerTechnology) const;
    /// None for an unknown type.
    [[nodiscard]] Battle::DamageTypeFlags GetDamageTypeFlags(std::string_view damageType) const;
    [[nodiscard]] std::vector<std::string> AllAbilities() const;
    [[nodiscard]] const DamageTypes& AllDamageTypes() const { return _damageTypes; }

    [[nodiscard]] int GetTotalPower(const std::vector<Battle::BattleDefinition::Robot>& robots) const {
        return BattleCatalogExtension::GetTotalPower(*this, robots);
    }
    [[nodiscard]] int GetTotalPower(const std::vector<GameModel::BattleRobot>& robots) const {
        return BattleCatalogExtension::GetTotalPower(*this, robots);
    }

protected:
    struct Rules {
        float WaveDuration = 60;
        int MaxRobotsCount = 0;
        float TechnologyAdvantageMultiplier = 0;
        float AbilitiesInitialCooldown = 0;
    };

    struct Content {
        std::vector<Battle::RobotDefinition> Robots;
        std::vector<Battle::AbilityDefinition> Abilities;
        std::vector<Battle::TechnologyDefinition> Technologies;
        std::vector<Battle::DamageTypeDefinition> DamageTypes;
    };

    /// The prefix begins the error for an unknown id.
    IBattleCatalogService(std::string_view notFoundPrefix, bool ignoresCase)
        : _notFoundPrefix(notFoundPrefix), _ignoresCase(ignoresCase) {}
    ~IBattleCatalogService() = default;

    [[nodiscard]] static Content ContentOf(const GameModel::KvtCatalog& catalog);
    void SetRules(const Rules& rules) { _rules = rules; }
    /// Leaves the wave's duration as it is.
    void TakeRules(const GameModel::KvtCatalog& catalog);
    /// A list that is empty leaves the one before it in place.
    void Fill(Content content);

private:
    using Indexes = OrderedMap<std::string, int>;

    template <typename Definition>
    [[nodiscard]] Indexes IndexById(const std::vector<Definition>& definitions) const;
    [[nodiscard]] int IndexOf(const Indexes& indexes, std::string_view kind, std::string_view id) const;
    [[nodiscard]] std::string KeyOf(std::string_view id) const;

    std::string_view _notFoundPrefix;
    bool _ignoresCase;
    Rules _rules;
    std::vector<Battle::RobotDefinition> _robots;
    std::vector<Battle::AbilityDefinition> _abilities;
    Indexes _robotIndexes;
    Indexes _abilityIndexes;
    std::map<int, int> _technologyAdvantages;
    DamageTypes _damageTypes{{"", {}}};
};

/// Follows the server's catalog. Ids match in any case.
class BattleCatalogService final : public Storey, public IBattleCatalogService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.BattleCatalogService";

    BattleCatalogService() : IBattleCatalogService("[BattleCatalog] Unable to find", true) {}

    void FillMaps(const GameModel::KvtCatalog& catalog);

private:
    void OnMount() override;
};

/// An authored catalog, so that a battle can run without a server.
class CachedCatalog final : public PersistentStorey, public IBattleCatalogService {
public:
    static constexpr std::string_view TypeName = "Korvath.Settings.CachedCatalog";

    CachedCatalog() : IBattleCatalogService("Unable to find cached", false) {}

    void Read(Engine::Field& data) override;

    /// Copies the live catalog, if the fixture's kernel has one. Its lists apply from the next mount.
    void Refresh();

private:
    void OnMount() override { Fill(_authored); }

    std::shared_ptr<Fixture> _fixture;
    Content _authored;
};

}  // namespace Korvath::App
