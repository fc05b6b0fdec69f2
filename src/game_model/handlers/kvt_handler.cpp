/*
 * Builds the views that handlers share over one live player, and holds the robot unlock rules that
 * the paid and the cheat command have in common.
 */
#include "game_model/handlers/kvt_handler.h"

namespace Korvath::GameModel {

using namespace Backend;

KvtContext KvtContext::Bind(const ModelBindingContext& context) {
    // One catalog and one profile go into the inventory, the player and the context, so all of
    // them look at the same data.
    const auto catalog = KvtCatalog::Create(context.Catalog);
    const KvtProfile profile{ProfileUnion(context.Profile)};
    const KvtInventory inventory(InventoryUnion(context.Inventory), catalog, profile);
    return {catalog,
            {profile, inventory, WalletUnion(context.Wallet), catalog, context.Experiments.CreateSnapshot()},
            profile};
}

KvtAnalytics& KvtHandlerWithAnalytics::Analytics() {
    // Created on first use and kept, so later calls reuse the same object.
    return _analytics ? *_analytics : _analytics.emplace(*_systemAnalytics, Wallet().Raw());
}

void UnlockRobot(const KvtInventory& inventory, const std::string& id, const std::string& tag,
                 const std::function<Option<HangarRobot>(const ItemBlueprintId&)>& grant) {
    if (id.empty()) {
        throw OrvaneException(tag + "empty robot id");
    }
    // Checked before the grant, so a duplicate never reaches it.
    if (inventory.FindRobotByBlueprintId(id)) {
        throw OrvaneException(tag + "try to grant a duplicate robot, id = " + id);
    }
    if (!grant(ItemBlueprintId::ValueOf(id))) {
        throw OrvaneException(tag + "smth went wrong");
    }
}

}  // namespace Korvath::GameModel
