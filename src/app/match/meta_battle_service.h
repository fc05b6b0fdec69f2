#pragma once

#include "app/kernel/storey.h"

namespace Korvath::GameModel {
struct KvtBattleDefinition;
}

namespace Korvath::App {

class BattleDefinitionService;
class MetaService;

/// Keeps the squad and the battle's progress on the server. Without a server or a found game it does nothing.
class MetaBattleService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Battle.Services.MetaBattleService";

    Task<> UpdateBattleProgress(int waveFinished);
    Task<> UpdateBattleFormation();
    /// Fills the squad with the robots of the stored formation that the player still owns.
    void RestoreBattleFormation();

private:
    void OnMount() override;
    /// Null also when there is no server.
    [[nodiscard]] const GameModel::KvtBattleDefinition* FoundGame() const;

    MetaService* _metaService = nullptr;
    BattleDefinitionService* _battleDefinitionService = nullptr;
};

}  // namespace Korvath::App
