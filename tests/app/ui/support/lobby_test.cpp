/*
 * Moves a test around the lobby, partly through services and partly by clicking, and waits for the
 * target screen before returning so that the caller can click at once. OpenRobot goes through Open
 * to reach the hangar's tiles.
 */
#include "app/ui/support/lobby_test.h"

#include "app/content/localization_service.h"
#include "app/hangar/hangar_view_data.h"
#include "engine/ui/widgets/label.h"

namespace Korvath::Testing {

using namespace App;

void LobbyTest::Open(ScreenDefinition screen) {
    Await(Locate<IScreenService>().ShowScreen(screen));
    WaitForScreen(screen);
}

void LobbyTest::OpenRobot(const std::string& id) {
    Open(ScreenDefinition::Hangar);
    const auto& robots = Locate<HangarViewDataService>().GetRobotsForHangar(false);
    const auto found = std::ranges::find(robots, id, [](const auto& robot) { return robot.RobotDefinition.id; });
    // A tile's number is the robot's position in the hangar's list, so the third robot is Tile[2].
    // The id must be in that list, since a failed search yields the list's size.
    Player.Click("Tile[" + std::to_string(found - robots.begin()) + "]");
    WaitForScreen(ScreenDefinition::RobotInfo);
}

void LobbyTest::GainLevel() {
    Execute(GameModel::CheatLevelUpCommand());
    WaitForScreen(ScreenDefinition::LevelUp);
    // Continue is clicked only once the profile's level-up value has dropped below zero.
    StepUntil([&] { return Profile().LevelUpInfo(); }, testing::Lt(0));
    Player.Click("Continue");
    WaitForScreen(ScreenDefinition::Home);
}

HangarRobotModel& LobbyTest::Robot(const std::string& id) const {
    return *Locate<HangarStorage>().Robots().At(id);
}

std::vector<std::string> LobbyTest::TextsOf(const std::string& path) const {
    std::vector<std::string> texts;
    for (const auto* object : Player.FindAll(path)) {
        texts.push_back(Engine::Ref(object->GetInChildren<Engine::Label>())->Text());
    }
    return texts;
}

std::string LobbyTest::Localized(const std::string& key) const {
    return Locate<LocalizationService>().Get(key);
}

}  // namespace Korvath::Testing
