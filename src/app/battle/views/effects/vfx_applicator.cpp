/*
 * Starts and stops effects by a string key. A key leads to a sample, which plays and stops its
 * effects as one. `OnCreated` fills the table of samples from the applicator's own list, and a key
 * it lacks is made from the map on its first start. Status tags take the same path, after a
 * comparison with the tags of the last call.
 */
#include "app/battle/views/effects/vfx_applicator.h"

#include "app/definitions/maps.h"

namespace Korvath::App {

void VfxSample::Read(Engine::Field& data) {
    data.Read("effectType", _effectType);
    data.Read("effects", _effects);
    // A null slot fails here, at reading, since `StartEffect` and `StopEffect` call through the
    // slots unchecked.
    if (std::ranges::any_of(_effects, std::logical_not{})) {
        data.Fail("every slot must hold an effect");
    }
}

void VfxSample::StartEffect() {
    for (const auto& effect : _effects) {
        effect->Play();
    }
}

void VfxSample::StopEffect() {
    for (const auto& effect : _effects) {
        effect->Stop();
    }
}

void VfxApplicator::Read(Engine::Field& data) {
    data.Read("effectsMap", _effectsMap);
    data.Read("effectScale", _effectScale);
    data.Read("samples", _ownSamples);
}

void VfxApplicator::OnCreated() {
    for (const auto& sample : _ownSamples) {
        if (!_samples.emplace(sample->EffectType(), sample).second) {
            throw ArgumentException("An item with the same key has already been added. Key: " + sample->EffectType());
        }
    }
}

void VfxApplicator::StartEffect(std::string_view key) {
    // A null entry counts as known, so a template without a sample is instantiated once and not at
    // each start.
    if (!_samples.contains(key)) {
        InstantiateSample(std::string(key));
    }
    // Looked up again, since the call above may have added nothing, or a null.
    if (const auto found = _samples.find(key); found != _samples.end() && found->second) {
        found->second->StartEffect();
    }
}

void VfxApplicator::StopEffect(std::string_view key) {
    if (const auto found = _samples.find(key); found != _samples.end() && found->second) {
        found->second->StopEffect();
    }
}

void VfxApplicator::InstantiateSample(const std::string& key) {
    const auto* source = _effectsMap ? _effectsMap->TryGetValue(key) : nullptr;
    if (!source || !*source) {
        return;
    }
    auto& instance = (*source)->Instantiate(&Owner());
    instance.LocalPosition = {};
    instance.LocalRotation = Engine::Maths::NoRotation;
    instance.LocalScale = _effectScale;
    _samples.emplace(key, instance.Get<VfxSample>());
}

void VfxApplicator::OnStatusTagsUpdated(Statuses statusTags) {
    // Backwards, so that an erased tag shifts only those already checked. The signed index starts
    // at -1 for an empty list, which ends the loop at once.
    for (auto i = std::ssize(_activeStatusTags) - 1; i >= 0; --i) {
        if (std::ranges::count(statusTags, _activeStatusTags[i]) == 0) {
            StopEffect(NameOf(_activeStatusTags[i].Tag));
            _activeStatusTags.erase(_activeStatusTags.begin() + i);
        }
    }
    for (const auto status : statusTags) {
        if (std::ranges::count(_activeStatusTags, status) == 0) {
            StartEffect(NameOf(status.Tag));
            // Noted at once, so a tag that comes twice in the list starts its effect once.
            _activeStatusTags.push_back(status);
        }
    }
}

}  // namespace Korvath::App
