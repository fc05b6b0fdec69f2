/*
 * Builds the opposing team for a game out of catalog bots, and makes up names for players and
 * bots. The player's snapshot gives a level and a squad size; for each wave these pick a
 * blueprint, which fills a throwaway player whose snapshot joins the team.
 */
#include "host/server/game/matchmaking.h"

#include <map>

#include "backend/engine/infrastructure/ephemeral_player.h"
#include "game_model/battle/formations.h"
#include "game_model/player/kvt_profile.h"
#include "platform/text.h"

namespace Korvath::Server::Matchmaking {

using namespace Backend;
using namespace GameModel;

namespace {

template <typename T>
T Draw(const std::vector<T>& choices, IRandom& random) {
    return choices.at(random.Next(0, static_cast<int>(choices.size())));
}

// Groups the bots by how far they miss, squad size first and level second. The map keeps its keys
// sorted, so the first group fits best and chance decides only within it: a miss of (0, 3) beats
// one of (1, 0). The result refers into the catalog, which must outlive it.
const BotBlueprint& ChooseBot(const KvtCatalog& catalog, int level, int squadSize, IRandom& random) {
    std::map<std::pair<int, int>, std::vector<const BotBlueprint*>> botsByMisfit;
    for (const auto& bot : catalog.BotBlueprints) {
        const auto attributes = catalog.Raw->GetItemBlueprint(bot.Id)->Attributes;
        const int sizeGap = std::abs(static_cast<int>(bot.Formation.Robots.size()) - squadSize);
        // Zero within the bot's level range, otherwise the distance to the nearer end: level 7
        // against a range of 3 to 5 gives 2. A missing bound counts as met.
        const int levelGap =
            std::max({0, attributes.GetInt("MinLevel", level) - level, level - attributes.GetInt("MaxLevel", level)});
        botsByMisfit[{sizeGap, levelGap}].push_back(&bot);
    }
    Ensure::That(!botsByMisfit.empty(), "The catalog has no bots.");
    return *Draw(botsByMisfit.begin()->second, random);
}

/// A nickname is used once, for as long as there are any.
std::string TakeName(std::vector<std::string>& nicknames, const KvtCatalog& catalog, IRandom& random) {
    if (nicknames.empty()) {
        return NewPlayerName(catalog, random);
    }
    auto name = Draw(nicknames, random);
    // Removes every equal entry, so a nickname listed twice is still used once. Trimming comes
    // after, since the list holds the untrimmed text.
    std::erase(nicknames, name);
    return std::string(Text::Trim(name));
}

}  // namespace

std::string NewPlayerName(const KvtCatalog& catalog, IRandom& random) {
    auto name = catalog.PlayerNamePrefix;
    for (int i = 0; i < catalog.PlayerNameTagLength; ++i) {
        name += std::to_string(random.Next(0, 10));
    }
    return name;
}

Team CreateEnemyTeam(const KvtCatalogPtr& catalog, const PlayerSnapshot& player, GameMode mode, IRandom& random) {
    const auto& settings = catalog->Settings;
    const KvtProfile profile{ProfileUnion(player.Profile)};
    const auto robots = std::ranges::count_if(player.Inventory.Items, [&](const ItemSnapshot& item) {
        return Robots::IsRobotItem(*catalog->Raw, item.BlueprintId);
    });
    const int squadSize = std::min(static_cast<int>(robots), settings.BattleMaxRobotsCount());
    auto nicknames = settings.MmBotNicknames();
    // With nicknames switched off this empties the list, and TakeName then generates each name.
    std::erase_if(nicknames, [&](const auto& name) { return !settings.MmBotsUseNicknames() || Text::IsBlank(name); });

    const bool isGauntlet = mode == GameMode::Gauntlet;
    Team team{TeamId("enemy"), {}};
    for (int wave = 0; wave < (isGauntlet ? KvtSettings::WavesCountDefault : 1); ++wave) {
        const int level = isGauntlet ? GameModeUtils::GetBotRandomLevelGauntlet(profile.Level(), wave, random)
                                     : GameModeUtils::GetBotRandomLevelSkirmish(profile.Level());
        const auto bot = EphemeralPlayer::Create(catalog->Raw, InventorySnapshot());
        bot->Profile.SetName(TakeName(nicknames, *catalog, random));
        KvtBattleDefinitionUtils::CreatePlayerFormation(bot->Profile, bot->Inventory, *catalog, mode,
                                                        ChooseBot(*catalog, level, squadSize, random), level, random);
        team.Members.push_back(GameMemberBot(Bot::GenerateId(), bot->CreateSnapshot(), {}));
    }
    return team;
}

}  // namespace Korvath::Server::Matchmaking
