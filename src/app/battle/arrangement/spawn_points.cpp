/*
 * Turns a flat list of points into world poses for either side of an arena. A preset read from
 * data makes the set, a zone places it at its own object, and ExtractPoints then works out the
 * poses on each call, on which the centres and the wave data are built. The set keeps only its
 * layout and offset, so a changed offset shows in the next call.
 */
#include "app/battle/arrangement/spawn_points.h"

#include <algorithm>

#include "engine/scene/field.h"
#include "engine/scene/scene_object.h"

namespace Korvath::App {

using Engine::Vector3;

SpawnPointsSet::SpawnPointsSet(Engine::Vector2 arenaSize, float distance, std::vector<Engine::Vector2> points,
                               std::vector<int> defaults)
    : _arenaSize(arenaSize), _distance(distance), _points(std::move(points)), _defaults(std::move(defaults)) {
    const auto isPoint = [this](int index) { return index >= 0 && index < std::ssize(_points); };
    // An empty list needs its own test, because `all_of` is true for it. With two points, the
    // defaults 0 and 1 pass, while 2 or -1 throws.
    if (_defaults.empty() || !std::ranges::all_of(_defaults, isPoint)) {
        throw ArgumentException("A set of spawn points needs defaults, and each must name a point.", "defaults");
    }
}

std::vector<Pose> SpawnPointsSet::ExtractPoints(Engine::Quaternion rotation) const {
    const auto facing = rotation * _offset.Rotation;
    std::vector<Pose> poses;
    for (const auto point : _points) {
        // The turn comes before the shift, so sides swap about the arena's centre and not the
        // world's. With distance 10 and no offset, the point (3, 2) becomes x 3, z -8 facing
        // forward, and x -3, z 8 facing back.
        poses.push_back({facing * Vector3(point.x, 0, point.y - _distance) + _offset.Position, facing});
    }
    return poses;
}

Vector3 SpawnPointsSet::ExtractCenterPoint(Vector3 direction) const {
    Vector3 sum{};
    for (const auto& pose : ExtractPoints(direction)) {
        sum += pose.Position;
    }
    // The constructor insists on a default that names a point, so the count is not zero here.
    return sum / static_cast<float>(_points.size());
}

Battle::WaveData SpawnPointsSet::MakeWaveData() const {
    const auto center = _offset.Position;
    // The borders are a corner and a size: a centre at (100, 50) and a size of (40, 60) give the
    // corner (80, 20). They are not turned with the arena, whose rotation goes separately as
    // angles.
    return {.PlayerSpawnCenter = ExtractCenterPoint(Engine::Maths::Forward),
            .EnemySpawnCenter = ExtractCenterPoint(-Engine::Maths::Forward),
            .ArenaCenter = center,
            .ArenaAngles = Engine::Maths::EulerAngles(_offset.Rotation),
            .ArenaBorders = {Engine::Vector2(center.x, center.z) - _arenaSize / 2.0f, _arenaSize}};
}

void SpawnPointsPreset::Read(Engine::Field& data) {
    data.Require("arenaSize", _arenaSize);
    data.Require("distance", _distance);
    data.Require("points", _points);
    data.Require("defaults", _defaults);
}

void SpawnZone::Read(Engine::Field& data) {
    data.Require("spawnPreset", _spawnPreset);
    data.Read("battleCamera", _battleCamera);
}

// Places the set once. Moving the object later does not move its points, and SpawnSet throws if it
// is called before this has run.
void SpawnZone::OnCreated() {
    _spawnSet = _spawnPreset->ObtainSet();
    _spawnSet->SetOffset(Owner().Position(), Owner().Rotation());
}

}  // namespace Korvath::App
