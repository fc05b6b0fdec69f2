#pragma once

#include <unordered_map>

#include "app/hangar/hangar_storage.h"

// The lobby's services. The tasks that they hand out touch nothing of the lobby once they wait, so they may outlive it.
namespace Korvath::App {

class IScreenService;
class MetaService;

class UpgradeService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.UpgradeService";

    /// Of the next level; none for a robot that is not owned or has no further level.
    [[nodiscard]] Backend::Option<Backend::Price> GetUpgradePrice(const std::string& robotBlueprintId) const;
    [[nodiscard]] Backend::Option<Backend::Price> GetUpgradePrice(const HangarRobotModel& robot) const;
    /// A robot cannot pass its player's level.
    [[nodiscard]] bool IsNextLevelAvailable(const std::string& robotBlueprintId) const;
    [[nodiscard]] bool IsMaxLevel(const std::string& robotBlueprintId) const;
    [[nodiscard]] bool CanAfford(const Backend::Option<Backend::Price>& price) const {
        return _player->Wallet().CanAfford(price);
    }
    [[nodiscard]] HangarRobotPtr FindRobot(const std::string& robotBlueprintId) const {
        return _storage->FindRobot(robotBlueprintId);
    }

    /// A refusal is logged and fails the task, and nothing is sent. It cancels the upgrade before it.
    Task<> UpgradeRobot(std::string robotBlueprintId);
    void Cancel() { _cancellation.Cancel(); }

private:
    void OnMount() override;
    void OnUnmount() override { Cancel(); }

    MetaService* _metaService = nullptr;
    const HangarStorage* _storage = nullptr;
    const ReactivePlayer* _player = nullptr;
    const ReactiveCatalog* _catalog = nullptr;
    CancellationTokenSource _cancellation;
};

class ModuleService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.ModuleService";

    // The server decides.
    Task<> InstallModule(int robotItemId, int moduleItemId, int slotIndex);
    Task<> UnInstallModule(int robotItemId, int slotIndex) { return InstallModule(robotItemId, -1, slotIndex); }

    /// Whether the module is free, the robot has none like it, and it suits the robot's class.
    [[nodiscard]] bool CanBeInstalled(const HangarRobotModel& robot, const HangarModuleModel& module) const;
    [[nodiscard]] std::vector<int> GetAvailableModulesIds(const HangarRobotModel& robot) const;

private:
    void OnMount() override;

    MetaService* _metaService = nullptr;
    const HangarStorage* _storage = nullptr;
    const ReactivePlayer* _player = nullptr;
    const ReactiveCatalog* _catalog = nullptr;
};

class RobotsService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.RobotsService";

    /// Buys it with shards. A failure is logged.
    void UnlockRobot(const std::string& robotBlueprintId) { Tasks().Run(Unlock(robotBlueprintId)); }

private:
    Task<> Unlock(std::string robotBlueprintId);
};

class ShardService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.ShardService";

    [[nodiscard]] int GetShardsAmount(const std::string& shardId) const;
    [[nodiscard]] bool IsEnoughForRobot(const GameModel::RobotBlueprint& robot) const;

private:
    void OnMount() override;
    void OnPlayerUpdated(const ReactivePlayer& player);

    std::unordered_map<std::string, int> _amounts;
};

/// Opens the level-up screen whenever a level is unacknowledged and the default screen is up.
class LevelUpService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.LevelUpService";

    void CheckLevelUp();
    void MarkLevelUpAsRead();

private:
    void OnMount() override;
    Task<> Mark();

    const ReactivePlayer* _player = nullptr;
    IScreenService* _screens = nullptr;
    /// While the server has not answered that the level was seen, the player still holds its marker: the screen is
    /// not shown again for it.
    bool _isMarking = false;
};

}  // namespace Korvath::App
