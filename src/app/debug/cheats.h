#pragma once

#include "app/kernel/storey.h"

namespace Korvath::Backend {
class Currency;
}

// What a cheat menu would call. This build has no such menu, and its cheats do nothing.
namespace Korvath::App {

class CheatsService final : public PersistentStorey {};

class MetaCheatsService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.MetaCheatsService";

    void CheatUnlockRobot(const std::string& /*robotId*/) {}
    void CheatMaxUpgradeAllRobots() {}
    void CheatMaxUpgradeRobot(const std::string& /*blueprintId*/) {}
    void CheatNextLevelUpgradeRobot(const std::string& /*blueprintId*/) {}
    void CheatAddExperience(int /*amount*/) {}
    void CheatAddSilver(int /*amount*/) {}
    void CheatAddGold(int /*amount*/) {}
    void CheatAddIridium(int /*amount*/) {}
    void CheatMaxLevel() {}
    void CheatNextLevel() {}
    void CheatAddAllModules(int /*amount*/) {}
    void CheatAddCurrency(const Backend::Currency&, int /*amount*/) {}
};

class UnlockRobotsOption {
public:
    explicit UnlockRobotsOption(MetaCheatsService& cheats) : _cheats(cheats) {}

    void Unlock();

private:
    MetaCheatsService& _cheats;
    std::vector<std::string> _ids{"bramble", "glacis", "cinder", "prism", "lumen"};
};

namespace DeleteSaveOption {

/// Forgets everything but the choice of server, and starts over from the first scene. `scope` may be null.
void DeleteSave(IKernel& kernel, IDisposable* scope);

}  // namespace DeleteSaveOption

/// Outside debug builds, it destroys its object.
class DebugToolRoot final : public Engine::Component {
    void OnCreated() override;
};

}  // namespace Korvath::App
