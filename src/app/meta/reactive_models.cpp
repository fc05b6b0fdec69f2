/*
 * Swaps in new server state and only then signals, so a listener that reads a model back during
 * the signal finds the new values.
 */
#include "app/meta/reactive_models.h"

namespace Korvath::App {

const GameModel::KvtCatalog& ReactiveCatalog::Catalog() const {
    return _catalog ? *_catalog : throw InvalidOperationException("The catalog has not been loaded.");
}

const GameModel::ModuleBlueprint* ReactiveCatalog::FindModuleBlueprint(std::string_view blueprintId) const {
    return GameModel::KvtCatalogExtensions::GetModuleBlueprint(Catalog(), blueprintId);
}

void ReactiveCatalog::Update(GameModel::KvtCatalogPtr catalog) {
    _catalog = std::move(catalog);
    Signal();
}

void ReactivePlayer::Update(const Backend::PlayerId& playerId, const Backend::PlayerSnapshotVersioned& snapshot,
                            const GameModel::KvtCatalogPtr& catalog) {
    const auto& player = *snapshot.Snapshot;
    const GameModel::KvtProfile profile{Backend::ProfileUnion(player.Profile)};
    // The whole state is built before the pointer is assigned, so an exception on the way leaves
    // the old state in place and sends no signal. Both `snapshot.Snapshot` and `catalog` must be
    // non-null here.
    _state = std::make_shared<const State>(
        State{playerId,
              snapshot.Snapshot,
              profile,
              {Backend::InventoryUnion(*catalog->Raw, player.Inventory), catalog, profile},
              {catalog, player.Wallet}});
    Signal();
}

}  // namespace Korvath::App
