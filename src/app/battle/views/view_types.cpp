/*
 * Registers the component types that battle views are built from: robot parts first, then the
 * shooting effects, the other effects, and the zones. It is one flat function that keeps no state
 * of its own.
 */
#include "app/battle/views/view_types.h"

#include "app/battle/views/effects/standard_effects.h"
#include "app/battle/views/robots/robot_view.h"
#include "app/battle/views/zones/special_zone_view.h"
#include "app/kernel/registration.h"

namespace Korvath::App {

void RegisterBattleViewTypes() {
    KORVATH_REGISTER(RobotView);
    KORVATH_REGISTER(TeamMarker);
    KORVATH_REGISTER(WeaponMount);
    KORVATH_REGISTER(WeaponView);
    KORVATH_REGISTER(PelvisMotionCompensation);

    KORVATH_REGISTER(ShootingEffectsModule);
    // The qualifier matters: Shooting and Single both have an AnimationPlayback, an
    // AnimatorTrigger and a ParticlesEmission.
    KORVATH_REGISTER(Shooting::AnimationPlayback);
    KORVATH_REGISTER(Shooting::AnimatorTrigger);
    KORVATH_REGISTER(Shooting::ParticlesEmission);
    KORVATH_REGISTER(Shooting::ParticlesTargetAttraction);

    KORVATH_REGISTER(VfxApplicator);
    KORVATH_REGISTER(VfxSample);
    KORVATH_REGISTER(Single::AnimationPlayback);
    KORVATH_REGISTER(Single::AnimatorBoolean);
    KORVATH_REGISTER(Single::AnimatorTrigger);
    KORVATH_REGISTER(Single::ObjectActivation);
    KORVATH_REGISTER(Single::ParticlesEmission);
    KORVATH_REGISTER(Single::TimelineAction);
    KORVATH_REGISTER(Single::VfxGraph);
    KORVATH_REGISTER(TriggerTrack);
    KORVATH_REGISTER(TriggerLoop);

    KORVATH_REGISTER(SpecialZoneView);
    // SpecialZoneParamApplicator is abstract and has no entry; its two concrete kinds stand here
    // instead.
    KORVATH_REGISTER(SpecialZoneGraphParamApplicator);
    KORVATH_REGISTER(SpecialZoneParticlesParamApplicator);
}

}  // namespace Korvath::App
