/*
 * Turns a member's stored squad into a BattlePlayer, and builds squads for bots. Parsing follows
 * ids through one snapshot: the profile names the formation item, that item the robots, and each
 * robot its modules. Creation goes the other way: it grants robots and modules from a blueprint,
 * then writes their ids and the bot's attributes to the same places that parsing reads.
 */
#include "game_model/battle/formations.h"

#include <algorithm>

#include "game_model/battle/battle_items.h"
#include "game_model/player/kvt_inventory.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

constexpr int MaxBotLevel = 20;
constexpr int EmptyPlace = -1;

// Gives the lowest and highest bot level for a round. The floors matter for low players: at level
// 1, round 0 gives 1 to 2 rather than -4 to -3. At level 10, round 2 gives 9 to 11.
std::pair<int, int> GauntletLevels(int level, int round) {
    using std::max;
    switch (round) {
        case 0: return {max(1, level - 5), max(2, level - 4)};
        case 1: return {max(3, level - 4), max(5, level - 2)};
        case 2: return {max(5, level - 1), max(7, level + 1)};
        case 3: return {max(9, level), max(10, level + 2)};
        case 4: return {max(12, level), max(14, level + 3)};
        case 5: return {16, 18};
        case 6: return {MaxBotLevel, MaxBotLevel};
        default: return {level, level};
    }
}

// The reference points into the member's snapshot, so it must not outlive the member.
const ItemSnapshot& ItemOf(const IGameMember& member, int id) {
    if (const auto* item = FindBy(member.Snapshot.Inventory.Items, ItemId(id), &ItemSnapshot::Id)) {
        return *item;
    }
    throw InvalidOperationException("The formation of " + member.Id.Value() + " has no matching item for id " +
                                    std::to_string(id) + ".");
}

BattleRobot ParseRobot(const IGameMember& member, const ItemSnapshot& robot) {
    std::vector<BattleModule> modules;
    for (const int slot : robot.Attributes.GetIntArray(HangarRobot::ModuleSlotsAttr, {})) {
        // Empty slots are dropped and the rest close up, so a module's position in the result is
        // not its slot number.
        if (slot != HangarRobot::EmptySlot) {
            modules.push_back({ItemOf(member, slot).BlueprintId.Value()});
        }
    }
    return {robot.BlueprintId.Value(), robot.Attributes.GetInt(HangarRobot::LevelAttr, 1), std::move(modules)};
}

}  // namespace

int GameModeUtils::GetBotRandomLevelSkirmish(int playerLevel) {
    return playerLevel;
}

int GameModeUtils::GetBotRandomLevelGauntlet(int playerLevel, int round, IRandom& random) {
    const auto [lowest, highest] = GauntletLevels(playerLevel, round);
    // The range can pass the top level: a level 19 player in round 4 gets 19 to 22, and the clamp
    // brings 21 and 22 down to 20.
    return std::clamp(random.Next(lowest, highest + 1), 1, MaxBotLevel);
}

int GameModeUtils::BotRobotRandomLevel(int botLevel, IRandom& random) {
    // Near the bottom the range starts below 1: a bot of level 2 draws from -1 up, and the max
    // lifts such results to 1.
    return std::max(1, random.Next(botLevel - 3, botLevel + 1));
}

BattlePlayer KvtBattleDefinitionUtils::ParsePlayerFormation(const IGameMember& member, GameMode mode) {
    const auto& profile = member.Snapshot.Profile;
    // Without a formation id in the profile the lookup runs with -1 and ends in ItemOf's
    // exception.
    const BattleFormationItem formation(
        ItemOf(member, profile.Attributes.GetInt(BattleUtils::BattleFormationPrefix + NameOf(mode), -1)));
    const auto places = formation.Robots();
    std::vector<BattleRobot> robots;
    for (const int id : places) {
        if (id != EmptyPlace) {
            robots.push_back(ParseRobot(member, ItemOf(member, id)));
        }
    }
    std::vector<int> spawnPoints;
    for (std::size_t place = 0; const int spawnPoint : formation.SpawnPositionIndexes()) {
        // Indexes of empty places are dropped, so that the rest still line up with the robots:
        // robots 5, -1, 7 with indexes 0, 1, 2 leave 0 and 2. An index beyond the last place is
        // kept.
        if (place >= places.size() || places[place] != EmptyPlace) {
            spawnPoints.push_back(spawnPoint);
        }
        ++place;
    }
    return {
        .PlayerId = member.Id.Value(),
        .PlayerName = profile.Name,
        .PlayerLevel = profile.Attributes.GetInt(KvtProfile::LevelPath, 1),
        .BotId = profile.Attributes.GetString(KvtProfile::BotIdPath, ""),
        .PowerScalingMultiplier = static_cast<float>(profile.Attributes.GetDouble(PowerScalingMultiplierPath, 1)),
        .BattleFormation = BattleFormation{std::move(robots), std::move(spawnPoints)},
    };
}

std::vector<BattlePlayer> KvtBattleDefinitionUtils::ParseTeamMembersFormation(const Team& team, GameMode mode) {
    std::vector<BattlePlayer> players;
    for (const auto& member : team.Members) {
        players.push_back(ParsePlayerFormation(member, mode));
    }
    return players;
}

void KvtBattleDefinitionUtils::CreatePlayerFormation(IProfile& profile, IInventory& inventory,
                                                     const KvtCatalog& catalog, GameMode mode, const BotBlueprint& bot,
                                                     int botLevel, IRandom& random) {
    const InventoryUnion items(inventory);
    // The dereference needs an item to be there, which a writable inventory provides by granting a
    // missing one.
    const auto formation = *BattleUtils::GetBattleFormationItem(ProfileUnion(profile), items, mode);
    std::vector<int> robotIds;
    for (const auto& entry : bot.Formation.Robots) {
        // Each robot draws its own level, in blueprint order, so the same random sequence gives
        // the same squad.
        const int level = GameModeUtils::BotRobotRandomLevel(botLevel, random);
        const HangarRobot robot(items.GrantItem(ItemBlueprintId::ValueOf(entry.Id)));
        robotIds.push_back(robot.Id().Value());
        robot.SetLevel(level);
        const int slotCount = KvtCatalogExtensions::GetRobotModuleSlotsAmount(catalog.Settings, level);
        std::vector<int> slots;
        // The robot's level decides how many modules it gets: with two slots and three modules in
        // the blueprint, the third is never granted.
        for (int i = 0; i < slotCount && i < std::ssize(entry.Modules); ++i) {
            slots.push_back(items.GrantItem(ItemBlueprintId::ValueOf(entry.Modules[i].Id)).Id().Value());
        }
        robot.SetModuleSlots(std::move(slots));
    }
    profile.Attributes()
        .Set(KvtProfile::BotIdPath, bot.Id.Value())
        .Set(KvtProfile::LevelPath, botLevel)
        .Set(PowerScalingMultiplierPath, static_cast<double>(bot.PowerScalingMultiplier));
    // The blueprint's spawn indexes are taken over unchanged; they still fit because robotIds has
    // one id for each blueprint robot, in the same order.
    formation.Update(std::move(robotIds), bot.Formation.SpawnPointIndexes);
}

}  // namespace Korvath::GameModel
