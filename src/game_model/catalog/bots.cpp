/*
 * Turns the catalog's blueprints tagged as bots into `BotBlueprint` values and reports those whose
 * formation does not hold together. `Bots::Collect` indexes the given robots, modules and
 * abilities once, then runs `CreateFrom` and `Check` on the tagged blueprints. `CreateFrom` only
 * parses attributes and tests the tag; the rules on counts, known ids and module types sit in the
 * `Check...` functions, where an empty list means a pass.
 */
#include "game_model/catalog/bots.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "backend/model/blueprints/attribute_checks.h"
#include "platform/guid.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

/// Finds blueprints by id in any case.
template <typename T>
class BlueprintIndex {
public:
    // Of ids that differ only in case the first one wins, since `try_emplace` leaves an existing
    // key alone. The index points into `blueprints`, so that vector must outlive it and must not
    // be resized meanwhile.
    BlueprintIndex(const std::vector<T>& blueprints, ItemBlueprintId T::* id) {
        for (const auto& blueprint : blueprints) {
            _byId.try_emplace(Text::ToLower((blueprint.*id).Value()), &blueprint);
        }
    }

    [[nodiscard]] const T* Find(std::string_view id) const {
        const auto found = _byId.find(Text::ToLower(id));
        return found == _byId.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::string, const T*> _byId;
};

struct KnownBlueprints {
    BlueprintIndex<RobotBlueprint> Robots;
    BlueprintIndex<ModuleBlueprint> Modules;
    BlueprintIndex<AbilityBlueprint> Abilities;
};

ValidationError Fault(const BotBlueprint& bot, const std::string& what) {
    return {"blueprint", "bot (" + bot.Id.Value() + ") " + what};
}

ValidationErrors CheckSpawnPointsCount(const BotBlueprint& bot) {
    // If no indexes could be read the list is empty, so a bot with robots fails here. With zero
    // robots as well the sizes match, and `CheckRobotsCount` has to catch it.
    if (bot.Formation.SpawnPointIndexes.size() != bot.Formation.Robots.size()) {
        return {Fault(bot, "amount of robots isn't equal to amount of spawn point indexes")};
    }
    return {};
}

ValidationErrors CheckPowerScalingMultiplier(const BotBlueprint& bot) {
    // `denorm_min` is the smallest float above zero, so zero, negatives and NaN all end in the
    // error.
    if (bot.PowerScalingMultiplier > std::numeric_limits<float>::denorm_min()) {
        return {};
    }
    return {Fault(bot, "PowerScalingMultiplier <= 0")};
}

ValidationErrors CheckRobotsCount(const BotBlueprint& bot) {
    if (bot.Formation.Robots.empty()) {
        return {Fault(bot, "contains no robots")};
    }
    if (bot.Formation.Robots.size() > Bots::MaxRobots) {
        return {Fault(bot, "contains too many robots. max=" + std::to_string(Bots::MaxRobots))};
    }
    return {};
}

// Gathers the errors of the whole formation. An unknown robot skips its modules, because their
// types can't be judged without it; an unknown ability doesn't stop the type check, so one module
// can yield two errors.
ValidationErrors CheckBlueprints(const BotBlueprint& bot, const KnownBlueprints& known) {
    ValidationErrors errors;
    for (const auto& entry : bot.Formation.Robots) {
        const auto* robot = known.Robots.Find(entry.Id);
        if (!robot) {
            errors.push_back(Fault(bot, "contains unknown robot " + entry.Id));
            continue;
        }
        // The binding compiles only while `BattleModule` has exactly one member.
        for (const auto& [id] : entry.Modules) {
            const auto* module = known.Modules.Find(id);
            if (!module) {
                errors.push_back(Fault(bot, "contains unknown module " + id));
                continue;
            }
            if (!known.Abilities.Find(module->AbilityId)) {
                errors.push_back(Fault(bot, "contains unknown ability " + module->AbilityId));
            }
            if (!RobotBlueprintExtensions::IsModuleTypeSuitable(*robot, module)) {
                errors.push_back(Fault(bot, "contains module with unsuitable type " + id));
            }
        }
    }
    return errors;
}

ValidationErrors CheckModuleDuplicates(const BotBlueprint& bot) {
    ValidationErrors errors;
    for (const auto& robot : bot.Formation.Robots) {
        for (const auto& module : robot.Modules) {
            // Counted within one robot, so two robots may carry the same module. Each copy reports
            // itself: "a,b,a" gives two errors for "a".
            if (std::ranges::count(robot.Modules, module) > 1) {
                errors.push_back(Fault(bot, "contains module duplicates " + module.Id));
            }
        }
    }
    return errors;
}

Validated<BotBlueprint> Check(const BotBlueprint& bot, const KnownBlueprints& known) {
    // The braces run all five checks, left to right, before the loop looks at a result. A check
    // must therefore cope with formations that an earlier one rejects, and the order decides which
    // errors are reported.
    for (const auto& errors : {CheckSpawnPointsCount(bot), CheckPowerScalingMultiplier(bot), CheckRobotsCount(bot),
                               CheckBlueprints(bot, known), CheckModuleDuplicates(bot)}) {
        if (!errors.empty()) {
            return Validated<BotBlueprint>::Fail(errors);
        }
    }
    return Validate::Success(bot);
}

}  // namespace

PlayerId Bot::GenerateId() {
    return PlayerId(std::string(Prefix) + Guid::NewGuid().ToDigits());
}

// White space goes first, so "r1:m1,m2; r2;" gives r1 with two modules and r2 with none, and the
// last ';' adds no robot. Anything after a second ':' in an entry is ignored.
std::vector<BattleRobot> BotUtils::SplitBotRobots(std::string_view text) {
    std::vector<BattleRobot> robots;
    for (const auto& entry :
         Text::Split(BlueprintUtils::RemoveWhiteSpace(text), ';', Text::SplitOptions::RemoveEmpty)) {
        const auto pieces = Text::Split(entry, ':');
        std::vector<BattleModule> modules;
        if (pieces.size() > 1) {
            for (const auto& id : Text::Split(pieces[1], ',')) {
                modules.push_back({id});
            }
        }
        robots.push_back({.Id = pieces[0], .Modules = std::move(modules)});
    }
    return robots;
}

Validated<BotBlueprint> BotBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint) {
    // Sets the first member by position, so `Id` has to stay first in the struct.
    BotBlueprint bot{blueprint->Id};
    if (const auto spawnPoints = BlueprintUtils::SplitInts(*blueprint, "SpawnPositionIndexes")) {
        bot.Formation.SpawnPointIndexes = *spawnPoints;
    }
    bot.PowerScalingMultiplier = static_cast<float>(blueprint->Attributes.GetDouble("PowerScalingMultiplier", 1));
    bot.Formation.Robots = BotUtils::SplitBotRobots(blueprint->Attributes.GetString("Robots", ""));
    return Validate::Map(Validate::ShouldHasTag(blueprint, BotTag), [&](const auto&) { return bot; });
}

Collected<BotBlueprint> Bots::Collect(const ICatalog& catalog, const std::vector<RobotBlueprint>& robots,
                                      const std::vector<ModuleBlueprint>& modules,
                                      const std::vector<AbilityBlueprint>& abilities) {
    const KnownBlueprints known{
        {robots, &RobotBlueprint::Id}, {modules, &ModuleBlueprint::BlueprintId}, {abilities, &AbilityBlueprint::Id}};
    return CollectByTag(catalog, BotBlueprint::BotTag, [&](const ItemBlueprintPtr& blueprint) {
        const auto bot = BotBlueprint::CreateFrom(blueprint);
        // A blueprint that failed in `CreateFrom` keeps its own errors and skips the formation
        // checks.
        return bot.IsFail() ? bot : Check(bot.Value(), known);
    });
}

}  // namespace Korvath::GameModel
