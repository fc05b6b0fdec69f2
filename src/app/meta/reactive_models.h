#pragma once

#include "backend/model/player/snapshots.h"
#include "bindings/dispatcher.h"
#include "game_model/catalog/kvt_catalog.h"
#include "game_model/player/kvt_inventory.h"
#include "game_model/player/kvt_wallet.h"

// What the server last said. Each model is replaced whole, and signals once for every replacement. Reading one before
// its first update throws `InvalidOperationException`; the meta service's mount ends only after that update.
namespace Korvath::App {

class ReactiveCatalog final : public Bindings::ReactiveModel {
public:
    static constexpr std::string_view TypeName = "Korvath.Models.ReactiveCatalog";

    /// Until the next update; keep `Shared()` to hold on to it.
    [[nodiscard]] const GameModel::KvtCatalog& Catalog() const;
    /// Null before the first update.
    [[nodiscard]] const GameModel::KvtCatalogPtr& Shared() const { return _catalog; }
    /// Null when there is none.
    [[nodiscard]] const GameModel::ModuleBlueprint* FindModuleBlueprint(std::string_view blueprintId) const;

    void Update(GameModel::KvtCatalogPtr catalog);

private:
    GameModel::KvtCatalogPtr _catalog;
};

class ReactivePlayer final : public Bindings::ReactiveModel {
public:
    static constexpr std::string_view TypeName = "Korvath.Models.ReactivePlayer";

    // Until the next update. The views are cheap to copy, and a copy keeps the state that it was made from.
    [[nodiscard]] const Backend::PlayerId& PlayerId() const { return _state->Id; }
    [[nodiscard]] const Backend::PlayerSnapshot& Snapshot() const { return *_state->Snapshot; }
    [[nodiscard]] const GameModel::KvtProfile& Profile() const { return _state->Profile; }
    [[nodiscard]] const GameModel::KvtInventory& Inventory() const { return _state->Inventory; }
    [[nodiscard]] const GameModel::KvtWallet& Wallet() const { return _state->Wallet; }

    [[nodiscard]] const std::string& Name() const { return Profile().Name(); }
    [[nodiscard]] int Level() const { return Profile().Level(); }
    [[nodiscard]] int Experience() const { return Profile().Experience(); }
    /// A level that has been reached and not yet acknowledged, or -1.
    [[nodiscard]] int LevelUpInfo() const { return Profile().LevelUp(); }
    [[nodiscard]] int Gold() const { return Wallet().Gold(); }
    [[nodiscard]] int Silver() const { return Wallet().Silver(); }
    [[nodiscard]] int Iridium() const { return Wallet().Iridium(); }
    [[nodiscard]] Backend::Option<GameModel::LootBoxRewardItem> LevelUpReward() const {
        return Inventory().GetLevelUpReward();
    }

    void Update(const Backend::PlayerId& playerId, const Backend::PlayerSnapshotVersioned& snapshot,
                const GameModel::KvtCatalogPtr& catalog);

private:
    struct State {
        Backend::PlayerId Id;
        std::shared_ptr<const Backend::PlayerSnapshot> Snapshot;
        GameModel::KvtProfile Profile;
        GameModel::KvtInventory Inventory;
        GameModel::KvtWallet Wallet;
    };

    Backend::Option<std::shared_ptr<const State>> _state;
};

}  // namespace Korvath::App
