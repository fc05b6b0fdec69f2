/*
 * Connects the game's model and hooks to the engine and supplies matchmaking data. Setup gives the
 * engine KvtContext::Bind and factories that make a fresh hook on each call.
 */
#include "game_model/handlers/meta.h"

#include "game_model/handlers/kvt_handler.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

/// Fits every robot's slots to the settings, once after each change of the catalog.
class CheckAndResizeModuleSlotsHook final : public KvtHandlerWithAnalytics, public IBeforeCommandExecuteHook {
public:
    void Execute() override {
        // Runs before a command, so the command already sees slots that fit the current settings.
        // When the versions match, the walk over the robots is skipped.
        if (Profile().LastCatalogVersion() == Catalog().Raw->Version()) {
            return;
        }
        for (const auto& robot : Inventory().FindAllRobots()) {
            robot.CheckAndResizeModulesSlots(Catalog().Settings);
        }
    }
};

/// Turns the experience in a loot box into the player's.
class KvtLootBoxCustomThingGenerator final : public KvtHandlerWithAnalytics, public ICustomThingAddsToInventoryHook {
public:
    Things Execute(const std::string& name, int quantity) override {
        // Only the start of the name is compared, so a longer name with this prefix passes too.
        // The reward below always reports the bare prefix.
        Ensure::That(name.starts_with(LootBoxExtensions::ExperienceThing), "Unexpected custom thing: '" + name + "'");
        Player().ProgressManager.AddExperience(quantity, Analytics());
        return {CustomThingReward(LootBoxExtensions::ExperienceThing, quantity)};
    }
};

}  // namespace

Backend::Engine& Meta::Setup(Backend::Engine& engine) {
    return engine.AddModelBinder<KvtContext>(KvtContext::Bind)
        .AddHook([] { return std::make_unique<KvtLootBoxCustomThingGenerator>(); })
        .SetDetermineBotStrategy([](const PlayerId& id) { return Bot::IsBot(id); })
        .AddHook([] { return std::make_unique<CheckAndResizeModuleSlotsHook>(); });
}

ReadonlyBundle KvtMatchmakingInfoProvider::GetMatchmakingInfo(ICommandContext&, const ICatalog&,
                                                              const PlayerSnapshot& player) {
    // Reads from a snapshot through the same profile view that handlers use on the live player, so
    // no KvtContext is needed.
    const KvtProfile profile{ProfileUnion(player.Profile)};
    return {{KvtProfile::MatchmakingRatingPath, profile.MatchmakingRating()}, {KvtProfile::LevelPath, profile.Level()}};
}

}  // namespace Korvath::GameModel
