#pragma once

#include <gmock/gmock.h>

#include "engine/ui/support/ui_driver.h"

namespace Korvath::Testing {

/// An engine whose screen has one pixel to a canvas unit, and a player at it.
class UiTest : public testing::Test, public TestEngine {
protected:
    UiTest() { Player.Resize(1920, 1080); }

    UiDriver Player{*this};
};

}  // namespace Korvath::Testing
