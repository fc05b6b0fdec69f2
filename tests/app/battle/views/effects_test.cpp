/*
 * Tests the visual effects attached to views, using small templates written inline as JSON. Each
 * test spawns a template, drives one component directly and then looks at the particles, children
 * or timeline it changed. No robot or battle step takes part. A recording effect, Witness, stands
 * in where the order of calls is what matters.
 */
#include <gmock/gmock.h>

#include "app/battle/views/effects/standard_effects.h"
#include "app/battle/views/support/shown_battle.h"
#include "engine/scene/field.h"
#include "engine/scene/support/scene_test.h"

namespace Korvath::App {
namespace {

using namespace Engine;
using Battle::ProjectileData;
using NativeMemory::AsSlice;
using testing::ElementsAre;

class ViewEffects : public testing::Test, protected Testing::ShownBattle {};

/// Writes down what it is told.
class Witness final : public ShootingEffect {
public:
    // Shared by all instances so that the order between them is kept. Tests empty it with
    // std::exchange after each check, so that one check doesn't see the calls of the last.
    static inline std::vector<std::string> Heard;

private:
    void Read(Field& data) override {
        // The base class must read its own fields too, or settings from the template would be
        // lost.
        ShootingEffect::Read(data);
        data.Read("name", _name);
    }
    void OnSwitchOn() override { Heard.push_back(_name + " on"); }
    void OnSwitchOff() override { Heard.push_back(_name + " off"); }
    void OnMakeShots(Shots) override { Heard.push_back(_name + " shot"); }

    std::string _name;
};

TEST_F(ViewEffects, AModuleFollowsItsConditionsButShotsReachItAnyway) {
    // The template below names this type, so it has to be registered before Spawn reads it.
    Types().Add<Witness>("Witness");
    auto& module =
        *Testing::Spawn(R"({"ShootingEffectsModule": {"statusConditions": "PerkActivated", "shootingEffects": [
        {"type": "Witness", "name": "a"}, null, {"type": "Witness", "name": "b"}, {"type": "Witness", "isEnabled": false}]}})")
             .Get<ShootingEffectsModule>();
    const Battle::StatusTags perk{Battle::StatusTag::PerkActivated};
    module.UpdateStatusTags({});
    // The condition isn't met yet, so nothing is switched on.
    EXPECT_THAT(std::exchange(Witness::Heard, {}), ElementsAre());

    module.UpdateStatusTags(AsSlice(perk));
    module.UpdateStatusTags(AsSlice(perk));
    module.UpdateStatusTags({});
    // The repeated tags switch nothing on twice, and switching off runs in reverse order. The null
    // entry is skipped and the disabled witness stays silent.
    EXPECT_THAT(std::exchange(Witness::Heard, {}), ElementsAre("a on", "b on", "b off", "a off"));

    module.MakeShots({});
    // The module is off at this point, yet each effect is switched on just before its shot, one
    // effect after the other.
    EXPECT_THAT(std::exchange(Witness::Heard, {}), ElementsAre("a on", "a shot", "b on", "b shot"));
}

TEST_F(ViewEffects, AttractionBendsOnlyTheParticlesOfTrackedShotsAndKeepsTheirSpeed) {
    auto& gun = Testing::Spawn(R"({"ParticleSystem": {}, "ShootingEffectsModule": {"shootingEffects":
        {"type": "Shooting::ParticlesTargetAttraction", "particleSystem": ".", "attractionFactor": 2}}})");
    auto& emitter = *gun.Get<ParticleSystem>();
    // A particle belongs to the shot whose Id equals its seed. The seeds are out of order on
    // purpose of the pairing: 9 and 4 have shots, 7 has none, and shot 2 has no particle.
    for (const std::uint32_t seed : {9, 4, 7}) {
        emitter.Emit({.Velocity = Vector3(0, 0, 10), .RandomSeed = seed});
    }
    const ProjectileData shots[] = {
        {.Id = 2}, {.Id = 4, .TargetPosition = {50, 0, 0}}, {.Id = 9, .TargetPosition = {-1, 0, 10}}};
    // The factor 2 over 0.25 s allows a turn of up to 0.5 radians.
    gun.Get<ShootingEffectsModule>()->TrackShots({shots, 3}, 0.25f);

    const auto particles = emitter.Particles();
    // The target lies about 0.1 radians off the course, within the limit, so the particle points
    // straight at it and doesn't swing past.
    EXPECT_LT(glm::distance(particles[0].Velocity, glm::normalize(Vector3(-1, 0, 10)) * 10.0f), 1e-3);
    // This target is a quarter turn away, so the particle gets only the 0.5 radians. The speed
    // stays 10 in both cases.
    EXPECT_LT(glm::distance(particles[1].Velocity, Vector3(std::sin(0.5f), 0, std::cos(0.5f)) * 10.0f), 1e-3);
    EXPECT_EQ(particles[2].Velocity, Vector3(0, 0, 10));
}

TEST_F(ViewEffects, AViewsOwnSampleComesBeforeTheMapWhoseSamplesAreMadeOnce) {
    auto& view = Testing::Spawn(R"({
        "VfxApplicator": {"effectsMap": "effects/robot_effects", "effectScale": 2, "samples": "."},
        "VfxSample": {"effectType": "EffectStun", "effects": {"type": "Single::ObjectActivation", "gameObj": "Own"}},
        "children": [{"name": "Own", "active": false}]})");
    // The first key is answered by the view's own sample, the second by nothing, and the third by
    // the map. Asking for "venom" again must reuse the sample already made, which leaves two
    // children: "Own" and that one.
    for (const auto* key : {"EffectStun", "unheard of", "venom", "venom"}) {
        view.Get<VfxApplicator>()->StartEffect(key);
    }
    EXPECT_TRUE(view.Find("Own")->IsActiveSelf());
    ASSERT_EQ(view.Children().size(), 2);
    EXPECT_EQ(view.Children()[1]->LocalScale, Vector3(2));
}

TEST_F(ViewEffects, ATimelineLoopsWhileItsSamplePlaysAndThenLeavesByItsMode) {
    for (const std::string mode : {"Skip", "Finish"}) {
        SCOPED_TRACE(mode);
        auto& effect = Testing::Spawn(R"({"TimelineController": {},
            "VfxSample": {"effects": {"type": "Single::TimelineAction", "timelineDirector": ".", "timelineController": "."}},
            "TimelinePlayer": {"tracks": {"type": "TriggerTrack", "binding": ".",
                "clips": {"type": "TriggerLoop", "duration": 1, "mode": ")" +
                                      mode + R"("}}}})");
        const auto& player = *effect.Get<TimelinePlayer>();
        effect.Get<VfxSample>()->StartEffect();
        // The clip lasts 1 s, so after 3.3 s it is 0.3 s into its fourth round.
        StepFor(3.3);
        EXPECT_TRUE(player.IsPlaying());

        effect.Get<VfxSample>()->StopEffect();
        StepFor(0.1);
        // At 0.4 s into the round, Skip has already left the loop while Finish is still playing
        // the round out.
        EXPECT_EQ(player.IsPlaying(), mode == "Finish");
        // This passes the end of the round, 0.4 + 0.7 = 1.1 s, so Finish has stopped too.
        StepFor(0.7);
        EXPECT_FALSE(player.IsPlaying());
    }
}

TEST_F(ViewEffects, AZoneSizesOnlyTheAxesThatHaveACoefficient) {
    auto& zone = Testing::Spawn(R"({"ParticleSystem": {"sizePerAxis": 5}, "SpecialZoneParticlesParamApplicator":
        {"particleEmitter": ".", "applyToStartSize": true, "startSizeCoefficient": [2, 0, 1]}})");
    zone.Get<SpecialZoneParamApplicator>()->ApplyZoneParams({.Radius = 3});
    // Radius 3 times 2 and 1 gives 6 and 3. The zero coefficient leaves the middle axis at its own
    // 5 instead of shrinking it to nothing.
    EXPECT_EQ(zone.Get<ParticleSystem>()->Settings.StartSizePerAxis, Vector3(6, 5, 3));
}

}  // namespace
}  // namespace Korvath::App
