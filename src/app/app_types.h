#pragma once

namespace Korvath::App {

/// Lets data name the fixture, the maps, and the services that are assets or components.
void RegisterAppTypes();

}  // namespace Korvath::App
