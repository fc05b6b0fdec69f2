/*
 * Mounts a quality service over two presets, then reads back the engine's graphics settings and
 * the stored preference to see which preset took hold. The fixture's constructor prepares the
 * presets and the engine's level, and the service only starts when a test calls Mount, so a stored
 * name or a changed frame rate has to be written before that call. A last test checks that a
 * warm-up component passes the programs of its shader collection to the renderer.
 */
#include "app/content/quality_service.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/preference_store.h"
#include "engine/support/test_engine.h"
#include "engine/world/world_types.h"

namespace Korvath::App {
namespace {

class QualityServiceTest : public testing::Test, public Testing::TestEngine {
protected:
    QualityServiceTest() {
        _settings->Settings = {{"High", 60, 300}, {"Low", 30, 100}};
        // Level 1 goes with High and level 0 with Low, as the expectations below show, so a level
        // is not the preset's place in the list above, where High comes first.
        Engine::App().Graphics.QualityLevel = 1;
    }
    ~QualityServiceTest() override { _kernel->Dispose(); }

    QualityService& Mount() {
        Await(_kernel->Push(_service, {}));
        return *_service;
    }

    [[nodiscard]] static std::string Stored() {
        // The fallback text tells a key that was never written, or was removed, from a stored
        // preset name.
        return Engine::Preferences().GetString(QualityService::QualityLevelPrefKey, "(none)");
    }

private:
    std::shared_ptr<QualityServiceSettings> _settings = std::make_shared<QualityServiceSettings>();
    std::shared_ptr<QualityService> _service = std::make_shared<QualityService>(_settings);
    std::shared_ptr<Kernel> _kernel = std::make_shared<Kernel>();
};

TEST_F(QualityServiceTest, TheDefaultPresetAppliesWithoutBeingStoredAndAnotherIsRemembered) {
    auto& quality = Mount();
    const auto& graphics = Engine::App().Graphics;
    EXPECT_TRUE(quality.IsHigh());
    EXPECT_EQ(graphics.TargetFrameRate, 60);
    EXPECT_EQ(Stored(), "(none)");

    quality.SwitchQuality(false, false);
    EXPECT_EQ(graphics.QualityLevel, 0);
    EXPECT_EQ(graphics.TargetFrameRate, 30);
    EXPECT_EQ(graphics.ShaderMaximumLod, 100);
    EXPECT_EQ(Stored(), "Low");

    quality.SetQuality("Ultra", true);
    EXPECT_EQ(graphics.TargetFrameRate, 30) << "a preset that does not exist changes nothing";
    // The Low stored above is gone after this call, not replaced by High.
    quality.SetQuality("High", false);
    EXPECT_EQ(graphics.QualityLevel, 1);
    EXPECT_EQ(Stored(), "(none)");
}

TEST_F(QualityServiceTest, TheStoredPresetAppliesAtTheNextStart) {
    Engine::Preferences().SetString(QualityService::QualityLevelPrefKey, "Low");
    EXPECT_FALSE(Mount().IsHigh());
    EXPECT_EQ(Engine::App().Graphics.TargetFrameRate, 30);
}

TEST_F(QualityServiceTest, AStaleStoredPresetChangesNothing) {
    Engine::Preferences().SetString(QualityService::QualityLevelPrefKey, "Medium");
    // Neither preset has a rate of 45, so if either were applied at the start it would show.
    Engine::App().Graphics.TargetFrameRate = 45;
    EXPECT_FALSE(Mount().IsHigh());
    EXPECT_EQ(Engine::App().Graphics.TargetFrameRate, 45);
    EXPECT_EQ(Stored(), "Medium");
}

class ShaderWarmupTest : public testing::Test, public Testing::TestEngine {};

TEST_F(ShaderWarmupTest, HandsTheRendererTheProgramsOfItsCollectionWhenItsSceneStarts) {
    Engine::RegisterWorldTypes();
    Engine::Types().Add<ShaderWarmup>("ShaderWarmup");
    std::vector<std::string> compiled;
    Engine::App().Graphics.WarmUpShaders = [&](const auto& programs) { compiled = programs; };
    const auto scene = R"({"ShaderWarmup": {"shaderVariantCollection": "app/shaders"}})";
    Engine::AssetLibrary::Cast<Engine::Template>(Engine::Assets().Parse(scene, "test"))->Instantiate();
    EXPECT_EQ(compiled, (std::vector<std::string>{"world/mesh", "world/shadow", "world/sky", "world/billboard"}));
    // The callback holds a reference to the local list, so it is taken off the engine before that
    // list goes out of scope.
    Engine::App().Graphics.WarmUpShaders = nullptr;
}

}  // namespace
}  // namespace Korvath::App
