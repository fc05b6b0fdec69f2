/*
 * Takes three objects of the environment scene from its data and offers them through the kernel.
 * Read fills the fields, and the GetProperty overloads, told apart by their type_identity
 * argument, hand out plain pointers to what the fields refer to. BattleService requires the phase
 * controller at its mount and looks the zones up again whenever it needs the current one.
 */
#pragma once

#include <vector>

#include "app/battle/arrangement/spawn_points.h"
#include "app/battle/flow/battle_phase.h"
#include "app/kernel/storey.h"
#include "engine/scene/field.h"
#include "engine/world/camera.h"

namespace Korvath::App {

/// The waves take them in turn. There is at least one.
using SpawnZones = std::vector<Engine::Ref<SpawnZone>>;

template <>
inline constexpr std::string_view KernelName<SpawnZones> = "Korvath.Battle.Arrangement.SpawnZone[]";
template <>
inline constexpr std::string_view KernelName<Engine::Camera> = "Korvath.Engine.Camera";

/// Offers the environment scene's phase controller, spawn zones and camera as kernel properties.
class BattleEnvironmentService final : public Storey,
                                       public IPropertyOwner<IBattlePhaseController>,
                                       public IPropertyOwner<SpawnZones>,
                                       public IPropertyOwner<Engine::Camera> {
public:
    static constexpr std::string_view TypeName = "Korvath.Battle.Services.BattleEnvironmentService";

    void Read(Engine::Field& data) {
        data.Require("camera", _camera);
        data.Require("phaseController", _phaseController);
        data.Require("spawnZones", _spawnZones);
        // BattleService picks a zone by the wave's remainder over the number of zones, so an empty
        // list would mean a division by zero.
        if (_spawnZones.empty()) {
            data.Fail("an environment needs a spawn zone");
        }
    }

    IBattlePhaseController* GetProperty(std::type_identity<IBattlePhaseController>) override {
        return _phaseController.Get();
    }
    // Points at this service's own list, so the pointer is good only while the service lives.
    SpawnZones* GetProperty(std::type_identity<SpawnZones>) override { return &_spawnZones; }
    Engine::Camera* GetProperty(std::type_identity<Engine::Camera>) override { return _camera.Get(); }

private:
    Engine::Ref<Engine::Camera> _camera;
    Engine::Ref<BattlePhaseController> _phaseController;
    SpawnZones _spawnZones;
};

}  // namespace Korvath::App
