#pragma once

#include "app/battle/views/interpolation.h"
#include "app/battle/views/robots/robot_views_factory.h"
#include "app/battle/views/zones/special_zone_systems.h"
#include "battle/abilities/ability.h"
#include "battle/loop/support/test_battle.h"
#include "engine/support/test_engine.h"

namespace Korvath::Testing {

/// A battle with the game's own views, and no HUD. A view arrives in the frame after it was asked for.
class ShownBattle : public TestEngine, App::IResourceService, Battle::IAbilityInfoProvider {
public:
    ShownBattle();
    ~ShownBattle() override;

    /// `view` is the address of a template.
    Ecs::Entity Spawn(const std::string& view, Battle::Side side, const Battle::TestRobot& robot = {});
    Ecs::Entity AddZone(Battle::SpecialZoneType type, Engine::Vector3 position, float radius, float seconds);
    /// An ability that has just started.
    Ecs::Entity StartAbility(Ecs::Entity robot, std::string name);

    /// Frames in which the battle stands still.
    void Show(int frames = 1);
    /// Frames with one step of the battle each.
    void Play(float seconds);

    /// Null when the robot has none.
    [[nodiscard]] App::RobotView* ViewOf(Ecs::Entity robot);

    Battle::TestBattle Fight;
    Ecs::World& World = Fight.World;
    App::ViewLoader<App::RobotView> RobotLoader{*this};
    App::ViewLoader<App::SpecialZoneView> ZoneLoader{*this};
    std::shared_ptr<App::RobotViewsFactory> Robots = App::RobotViewsFactory::Install(World, RobotLoader);
    std::shared_ptr<App::SpecialZoneViewsFactory> Zones = App::SpecialZoneViewsFactory::Install(World, ZoneLoader);
    float Blend = 1;

private:
    class FrameLoop final : public Ecs::Loop {};

    Task<> LoadScene(std::string, Engine::LoadSceneMode, CancellationToken) override { co_return; }
    Task<std::shared_ptr<Engine::Asset>> LoadAsset(std::string address, bool asText, CancellationToken token) override;
    [[nodiscard]] std::string GetAbilityNameByIndex(int index) const override { return _abilityNames.at(index); }

    App::InterpolationLoop& _interpolation = App::InterpolationLoop::Create(World);
    FrameLoop& _presentation = World.GetOrCreateLoop<FrameLoop>();
    std::vector<std::string> _abilityNames;
};

}  // namespace Korvath::Testing
