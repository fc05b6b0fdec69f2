#pragma once

#include "app/kernel/storey.h"
#include "game_model/battle/battle_records.h"

namespace Korvath::App {

class MetaService;

template <>
inline constexpr std::string_view KernelName<GameModel::KvtBattleDefinition> =
    "Korvath.Model.Battle.KvtBattleDefinition";

/// Finds the battle to fight: the one that the profile still holds for the mode, else a new one from the server.
class MatchmakingService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Matchmaking.Services.MatchmakingService";

    /// Nothing when the search failed, which is logged, or was cancelled, or another is running. It goes on whether or
    /// not it is awaited.
    Task<std::optional<GameModel::KvtBattleDefinition>> FindGameAsync(GameModel::GameMode gameMode);
    void CancelFindGameAsync() { Cancel(); }
    void Cancel() { _cancellation.Cancel(); }

    /// Books a battle that was begun and never finished as lost.
    Task<> CheckUnfinishedGame();

private:
    void OnMount() override;
    void OnUnmount() override { Cancel(); }
    Task<std::optional<GameModel::KvtBattleDefinition>> Search(GameModel::GameMode gameMode);
    [[nodiscard]] std::optional<GameModel::KvtBattleDefinition> FindGameInProfile(GameModel::GameMode gameMode) const;
    Task<> CloseUnfinishedGame();

    MetaService* _metaService = nullptr;
    CancellationTokenSource _cancellation;
    bool _isBusy = false;
};

/// Holds the found game, as a kernel property, until its battle is finished or left.
class BattleDefinitionService final : public Storey, public IPropertyOwner<GameModel::KvtBattleDefinition> {
public:
    static constexpr std::string_view TypeName = "Korvath.Matchmaking.Services.BattleDefinitionService";

    /// Null when there is none. Copy what must last beyond `LeaveBattle`.
    [[nodiscard]] GameModel::KvtBattleDefinition* BattleDefinition() { return _definition ? &*_definition : nullptr; }
    GameModel::KvtBattleDefinition* GetProperty(std::type_identity<GameModel::KvtBattleDefinition>) override {
        return BattleDefinition();
    }

    void UpdateBattleDefinition(GameModel::KvtBattleDefinition definition) { _definition = std::move(definition); }
    void LeaveBattle() { _definition.reset(); }

private:
    std::optional<GameModel::KvtBattleDefinition> _definition;
};

}  // namespace Korvath::App
