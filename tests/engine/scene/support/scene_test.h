#pragma once

#include <gtest/gtest.h>

#include "engine/scene/stage.h"
#include "engine/support/test_engine.h"
#include "platform/files.h"

namespace Korvath::Testing {

/// Makes an object in the active scene from the text of a template.
inline Engine::SceneObject& Spawn(std::string_view text, Engine::SceneObject* parent = nullptr) {
    return Engine::AssetLibrary::Cast<Engine::Template>(Engine::Assets().Parse(text, "test"))->Instantiate(parent);
}

struct OwnAssets {
    TempFolder AssetFolder;
};

/// An engine whose asset root is empty, for tests that author their own data.
class SceneTest : public testing::Test, protected OwnAssets, protected TestEngine {
protected:
    SceneTest() : TestEngine(AssetFolder.Path()) {}

    void Write(const std::string& address, std::string_view text) {
        Files::Replace(AssetFolder / (address + ".json"), text);
    }

    static Engine::SceneObject& Spawn(std::string_view text, Engine::SceneObject* parent = nullptr) {
        return Testing::Spawn(text, parent);
    }
};

}  // namespace Korvath::Testing
