#pragma once

#include <string_view>

namespace Korvath::App {

/// Lets data name every component and asset of the game and of the libraries below it.
void RegisterGameTypes();

/// Starts the game on the running engine, whose Java classes must be there: the fixture, the first scene, and the
/// device's services. See `Launch()` for what can be set before.
void StartGame(std::string_view firstScene = "Bootstrap");

inline constexpr const char* FixtureAddress = "app/fixture";

}  // namespace Korvath::App
