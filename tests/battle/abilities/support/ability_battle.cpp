/*
 * Runs ability scripts on the robots of a test battle without a catalogue behind them. A
 * definition made by Ability carries the whole script as its id, and the provider set in the
 * constructor hands that id back as the script text. Equip spawns such abilities for a robot,
 * while Evaluate and Holds wrap one expression in a short-lived ability and run it at once.
 * SpawnSquads equips two whole sides with the four scripts below, and Present clears what the
 * steps have left for display.
 */
#include "battle/abilities/support/ability_battle.h"

namespace Korvath::Battle {
namespace {

// Runs through two states: entry tags the owner and moves on to glow, which removes the tag once
// its state time exceeds 2 and then halts. The zone is placed at the nearest enemy found. If none
// is found the zone is skipped, but the tag and the glow still come.
constexpr const char* FireField = R"({
    "condition": ["robot/has-target", "owner"],
    "entry": ["let", ["enemies", ["robot/select-robots", "#enemies", "owner", 40]],
        ["robot/add-tag", "owner", "#PerkActivated"],
        ["when", ["bool", "enemies"],
            ["world/create-zone", "#FlamingArea",
                ["robot/get-coords", ["robot-list/select", "enemies", "#min", "#distance"]], 4, 2,
                ["list", ["#BurningDot", 0.0002, 1, "Pure"], ["#SpeedDown", -0.3, -0.1]], "owner", "#Enemies"]],
        ["ability/set-state", ":glow"]],
    "glow": ["when", [">", "state-time", 2], ["robot/remove-tag", "owner", "#PerkActivated"], ["ability/halt"]]})";

// Damage to the owner starts it, but the heal goes to the ally with the lowest health fraction,
// who may be another robot.
constexpr const char* Repair = R"({
    "condition": ["<", ["robot/health-fraction", "owner"], 1],
    "entry": ["let", ["ally", ["robot-list/select", ["robot/select-robots", "#allies-all", "owner", 10],
                               "#min", "#health-fraction"]],
        ["robot/heal", "ally", 20],
        ["robot/add-status", "ally", ["#RegenUp", 5, 0.5], 3],
        ["robot/add-status", "owner", ["#ShieldRobot", 30], 3],
        ["ability/halt"]]})";

// Condition and entry make the same selection, so the 12 must be changed in both, or it could
// start with nobody to hit.
constexpr const char* Shockwave = R"({
    "condition": ["bool", ["robot/select-robots", "#enemies", "owner", 12]],
    "entry": ["do",
        ["each", "enemy", ["robot/select-robots", "#enemies", "owner", 12],
            ["robot/damage", "enemy", 5],
            ["robot/add-status", "enemy", ["#ArmorDown", -10], 3]],
        ["ability/halt"]]})";

constexpr const char* StunRounds = R"({
    "condition": ["robot/has-shot", "owner"],
    "entry": ["do", ["robot/add-status", "owner", ["#SpecialShot", ["#Stun"], 0.5, 3], 4], ["ability/halt"]]})";

/// The id of a test ability is its script.
struct Scripts final : IAbilityScriptProvider {
    bool TryGetAbilityScript(std::string_view id, std::string& script) const override {
        // Filled in even for the refused id, so the return value alone tells whether there is a
        // script.
        script = id;
        return id != "unknown";
    }
};

}  // namespace

AbilityBattle::AbilityBattle(std::uint64_t seed)
    : TestBattle({.DamageTypes = {{"Pure", DamageTypeFlags::IgnoreArmor | DamageTypeFlags::IgnoreShield}}}, seed) {
    Loop.AbilitiesFactory().SetScriptProvider(std::make_shared<Scripts>());
}

AbilityDefinition AbilityBattle::Ability(const std::string& script, std::vector<Option> options) {
    return {.id = script, .options = std::move(options)};
}

std::vector<Entity> AbilityBattle::Equip(Entity robot, const std::vector<AbilityDefinition>& abilities,
                                         float initialGlobalCooldown) {
    return SpawnAbilities(World, Loop.AbilitiesFactory(), robot, abilities, RobotLevel, initialGlobalCooldown);
}

std::shared_ptr<IAbility> AbilityBattle::Instantiate(const std::string& state, const std::string& expression) {
    // With the state "condition" and the expression true, the script becomes {"condition": true}.
    // The expression is pasted in unescaped, so it must itself be valid JSON.
    return Loop.AbilitiesFactory().CreateAbility("{\"" + state + "\": " + expression + "}", {}, RobotLevel);
}

void AbilityBattle::Evaluate(Entity robot, const std::string& expression) {
    Instantiate("entry", expression)->Integrate(robot, StepTime);
}

bool AbilityBattle::Holds(Entity robot, const std::string& expression) {
    return Instantiate("condition", expression)->CheckActivationCondition(robot);
}

std::vector<Entity> AbilityBattle::SpawnSquads(int robotsPerSide, float durability) {
    const std::vector<Option> cooldowns{{"CooldownLocal", 6}, {"CooldownGlobal", 1}};
    // The order matters: the first one becomes the perk, here FireField, and the other three are
    // the modules.
    const std::vector abilities{Ability(FireField, {{"CooldownGlobal", 1}}), Ability(Repair, cooldowns),
                                Ability(Shockwave, cooldowns), Ability(StunRounds, cooldowns)};
    std::vector<Entity> robots;
    for (const auto side : {Side::Player, Side::Enemy}) {
        for (int i = 0; i < robotsPerSide; ++i) {
            // Robot 13 stands in column 3 of the second row: x is 3 * 3 - 12 = -3 and z is 12 + 3
            // = 15, negated for the player's side.
            const Vector3 place(3 * (i % 10) - 12, 0, (side == Side::Player ? -1 : 1) * (12 + 3 * (i / 10)));
            const auto robot = Spawn(side, {.at = place,
                                            .durability = durability,
                                            .fireRate = 2,
                                            .range = 8.0f + 4 * (i % 3),
                                            .projectileSpeed = 40,
                                            .speed = 4,
                                            .reAggroRadius = 10,
                                            .armor = 20,
                                            .deflection = 10,
                                            .critChance = 0.1f,
                                            .debuffDefence = 20,
                                            .perkEnergyPerAttack = 2,
                                            .perkEnergyPerSecond = 5,
                                            .autoPerkDelay = 0.5f});
            World.AddTag<AutoPerkActiveTag>(robot);
            Equip(robot, abilities);
            robots.push_back(robot);
        }
    }
    return robots;
}

void AbilityBattle::Present() {
    ClearEvents();
    World.DropTagTable<AbilityStartedTag>();
    World.DropTagTable<AbilityStoppedTag>();
    World.DropTagTable<LoadSpecialZoneViewTag>();
}

}  // namespace Korvath::Battle
