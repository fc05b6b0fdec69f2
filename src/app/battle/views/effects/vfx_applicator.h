#pragma once

#include "app/battle/views/effects/shooting_effects.h"
#include "engine/scene/assets.h"

namespace Korvath::App {

class VfxMap;

class IStandardEffect {
public:
    virtual ~IStandardEffect() = default;

    virtual void Play() = 0;
    virtual void Stop() = 0;
};

/// Effects that are started and stopped together, under one key.
class VfxSample final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

    [[nodiscard]] const std::string& EffectType() const { return _effectType; }
    void StartEffect();
    void StopEffect();

private:
    std::string _effectType;
    std::vector<std::unique_ptr<IStandardEffect>> _effects;
};

/// Plays a view's effects by the names of abilities, status effects and status tags. Its own samples come first; one
/// from its map is made at first use and then kept. A key that neither knows is ignored.
class VfxApplicator final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

    void StartEffect(std::string_view key);
    void StopEffect(std::string_view key);
    /// Stops the effects of the tags that have gone, then starts those of the new ones.
    void OnStatusTagsUpdated(Statuses statusTags);

    void OnAbilityStarted(std::string_view id) { StartEffect(id); }
    void OnAbilityStopped(std::string_view id) { StopEffect(id); }
    void StartStatusEffect(std::string_view type) { StartEffect(type); }
    void StopStatusEffect(std::string_view type) { StopEffect(type); }

private:
    void OnCreated() override;
    void InstantiateSample(const std::string& key);

    std::shared_ptr<VfxMap> _effectsMap;
    Engine::Vector3 _effectScale{1};
    std::vector<Engine::Ref<VfxSample>> _ownSamples;

    /// Null for a template that turned out to have no sample.
    std::unordered_map<std::string, Engine::Ref<VfxSample>, Text::Hash, std::equal_to<>> _samples;
    std::vector<Battle::StatusTags> _activeStatusTags;
};

}  // namespace Korvath::App
