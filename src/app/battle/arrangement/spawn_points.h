#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "battle/movement/components.h"
#include "engine/maths.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/world/camera.h"

namespace Korvath::App {

struct Pose {
    Engine::Vector3 Position{};
    Engine::Quaternion Rotation = Engine::Maths::NoRotation;
};

/// The points of one side of an arena. The other side's are the same, turned half round about the arena's centre.
class SpawnPointsSet {
public:
    /// Throws `ArgumentException` without points, without defaults, or for a default that names no point.
    SpawnPointsSet(Engine::Vector2 arenaSize, float distance, std::vector<Engine::Vector2> points,
                   std::vector<int> defaults);

    /// Along x and z.
    [[nodiscard]] Engine::Vector2 ArenaSize() const { return _arenaSize; }
    /// The indexes of the points that a squad takes, slot by slot.
    [[nodiscard]] const std::vector<int>& Defaults() const { return _defaults; }

    /// Puts the arena's centre there.
    void SetOffset(Engine::Vector3 position, Engine::Quaternion rotation) { _offset = {position, rotation}; }

    /// Of the side that faces that way: forward is the player's, back the enemy's.
    [[nodiscard]] std::vector<Pose> ExtractPoints(Engine::Vector3 direction,
                                                  Engine::Vector3 up = Engine::Maths::Up) const {
        return ExtractPoints(Engine::Maths::LookRotation(direction, up));
    }
    [[nodiscard]] std::vector<Pose> ExtractPoints(Engine::Quaternion rotation) const;
    [[nodiscard]] Engine::Vector3 ExtractCenterPoint(Engine::Vector3 direction) const;
    /// Where the wave is fought: the centres of both sides and the arena's borders.
    [[nodiscard]] Battle::WaveData MakeWaveData() const;

private:
    Engine::Vector2 _arenaSize;
    /// From the arena's centre back to the origin of the points.
    float _distance;
    std::vector<Engine::Vector2> _points;
    std::vector<int> _defaults;
    Pose _offset;
};

class SpawnPointsPreset final : public Engine::Asset {
public:
    void Read(Engine::Field& data) override;

    [[nodiscard]] SpawnPointsSet ObtainSet() const { return {_arenaSize, _distance, _points, _defaults}; }

private:
    Engine::Vector2 _arenaSize{};
    float _distance = 0;
    std::vector<Engine::Vector2> _points;
    std::vector<int> _defaults;
};

/// An arena around its object.
class SpawnZone final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

    [[nodiscard]] const SpawnPointsSet& SpawnSet() const { return _spawnSet.value(); }
    [[nodiscard]] Engine::VirtualCamera* BattleCamera() const { return _battleCamera.Get(); }

private:
    void OnCreated() override;

    std::shared_ptr<const SpawnPointsPreset> _spawnPreset;
    Engine::Ref<Engine::VirtualCamera> _battleCamera;
    std::optional<SpawnPointsSet> _spawnSet;
};

}  // namespace Korvath::App
