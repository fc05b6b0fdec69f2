#include "host/server/network/json_bounds.h"

#include <algorithm>
#include <limits>

#include "game_model/battle/game_results.h"
#include "game_model/catalog/kvt_catalog.h"
#include "game_model/commands/commands.h"
#include "host/server/network/client_session.h"

namespace Korvath::Server {

using namespace GameModel;

namespace {

constexpr int WidestInt = std::numeric_limits<int>::min();

JsonSize SizeOf(const std::string& json) {
    return {json.size(), JsonWalk::Of(json, json.size(), std::numeric_limits<int>::max()).Values};
}

JsonSize WithSpare(JsonSize size) {
    return {size.Bytes + JsonBounds::Spare.Bytes, size.Values + JsonBounds::Spare.Values};
}

JsonSize WithSpare(const std::string& widest) {
    return WithSpare(SizeOf(widest));
}

/// A bot of this blueprint as the client writes it back, at its widest: every module that the blueprint names, where
/// a bot carries those that its level has slots for.
BattlePlayer WidestOpponent(const BotBlueprint& bot, const std::string& longText) {
    BattleFormation formation;
    formation.Robots = JsonArray<BattleRobot>(std::vector<BattleRobot>());
    for (const auto& robot : bot.Formation.Robots) {
        formation.Robots.push_back({robot.Id, WidestInt, robot.Modules});
    }
    formation.SpawnPointIndexes = JsonArray<int>(std::vector<int>(bot.Formation.SpawnPointIndexes.size(), WidestInt));
    return {.PlayerId = longText,
            .PlayerName = longText,
            .PlayerLevel = WidestInt,
            .BotId = bot.Id.Value(),
            .PowerScalingMultiplier = -std::numeric_limits<float>::max(),
            .BattleFormation = std::move(formation)};
}

/// A found game holds one bot, or one for each wave of a gauntlet, each of a blueprint of the catalog. The bot that
/// writes the most bytes need not be the one of the most values, so each bound is taken from the widest in it.
JsonSize WidestBattleDefinition(const KvtCatalog& catalog, const std::string& longText) {
    const auto definition = [&](const BattlePlayer& opponent) {
        std::vector<BattlePlayer> opponents(KvtSettings::WavesCountDefault, opponent);
        return SizeOf(Json::Write(UpdateBattleDefinitionCommand(
            KvtBattleDefinition{longText, WidestInt, JsonArray<BattlePlayer>(std::move(opponents))})));
    };
    JsonSize widest = definition(BattlePlayer());
    for (const auto& bot : catalog.BotBlueprints) {
        const auto size = definition(WidestOpponent(bot, longText));
        widest = {std::max(widest.Bytes, size.Bytes), std::max(widest.Values, size.Values)};
    }
    return widest;
}

/// A gauntlet's squad has two places for each robot of a battle, a skirmish's one.
std::string WidestFormation(const KvtCatalog& catalog) {
    const std::vector<int> places(2 * static_cast<std::size_t>(std::max(0, catalog.Settings.BattleMaxRobotsCount())),
                                  WidestInt);
    return Json::Write(UpdateBattleFormationCommand(WidestInt, places, places));
}

}  // namespace

JsonWalk JsonWalk::Of(std::string_view json, std::size_t maxText, int maxDepth) {
    JsonWalk walk;
    // Each comma begins one more value, and so does each array or object, whose first value then needs no comma.
    walk.Values = 1;
    int depth = 0;
    for (std::size_t at = 0; at < json.size(); ++at) {
        const char letter = json[at];
        if (letter == '"') {
            const auto start = at;
            for (++at; at < json.size() && json[at] != '"'; ++at) {
                at += json[at] == '\\' ? 1 : 0;
            }
            if (at - start - 1 > maxText) {
                walk.StoppedBy = Stop::AtLongText;
                return walk;
            }
        } else if (letter == '[' || letter == '{') {
            ++walk.Values;
            if (++depth > maxDepth) {
                walk.StoppedBy = Stop::AtDeepNesting;
                return walk;
            }
        } else if (letter == ']' || letter == '}') {
            --depth;
        } else if (letter == ',') {
            ++walk.Values;
        }
    }
    return walk;
}

JsonBounds::JsonBounds(const KvtCatalog& catalog) {
    const std::string longText(RequestLimits::MaxTextSize, 'x');
    for (const auto name : CommandTypeNames()) {
        _commands.push_back({std::string(name), Spare});
    }
    const auto widen = [&](std::string_view typeName, JsonSize widest) {
        for (auto& kind : _commands) {
            if (kind.TypeName == typeName) {
                kind.Bound = WithSpare(widest);
            }
        }
    };
    widen(UpdateBattleDefinitionCommand::TypeName, WidestBattleDefinition(catalog, longText));
    widen(UpdateBattleFormationCommand::TypeName, SizeOf(WidestFormation(catalog)));

    const std::vector<int> waves(KvtSettings::WavesCountDefault, WidestInt);
    _statistics = {
        {std::string(ShortTypeName(SkirmishGameStatistics::TypeName)), Spare},
        {std::string(ShortTypeName(GauntletGameStatistics::TypeName)),
         WithSpare(Json::Write(GauntletGameStatistics(WidestInt, WidestInt, waves)))},
    };
}

const JsonSize* JsonBounds::OfCommand(std::string_view typeName) const {
    return Find(_commands, typeName);
}

const JsonSize* JsonBounds::OfStatistics(std::string_view typeName) const {
    return Find(_statistics, typeName);
}

const JsonSize* JsonBounds::Find(const std::vector<Kind>& kinds, std::string_view typeName) {
    const auto kind = std::ranges::find(kinds, typeName, &Kind::TypeName);
    return kind == kinds.end() ? nullptr : &kind->Bound;
}

}  // namespace Korvath::Server
