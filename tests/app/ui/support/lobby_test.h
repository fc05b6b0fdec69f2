#pragma once

#include "app/hangar/hangar_storage.h"
#include "app/startup/support/test_game.h"
#include "game_model/commands/developer_commands.h"

namespace Korvath::Testing {

/// A new player in the lobby, and the ways around it that a person would take.
class LobbyTest : public GameTest {
protected:
    LobbyTest() { Player.Resize(1920, 1080); }

    void Open(App::ScreenDefinition screen);
    /// From any screen, through the hangar.
    void OpenRobot(const std::string& id);
    /// From the home screen, and past the congratulations.
    void GainLevel();

    [[nodiscard]] App::HangarRobotModel& Robot(const std::string& id) const;
    /// Of every active object at that path.
    [[nodiscard]] std::vector<std::string> TextsOf(const std::string& path) const;
    [[nodiscard]] std::string Localized(const std::string& key) const;
};

}  // namespace Korvath::Testing
