/*
 * Applies graphics settings read from data. The quality service looks a preset up by name, writes
 * it to the engine's graphics state and keeps the choice in the preferences, from which the mount
 * restores it. Two scene components do their work once, on creation: one warms up shaders, the
 * other sets fog values.
 */
#include "app/content/quality_service.h"

#include "engine/application.h"
#include "engine/preference_store.h"
#include "engine/scene/field.h"

namespace Korvath::App {
namespace {

template <typename Range, typename Projection = std::identity>
int IndexOf(const Range& items, const std::string& name, Projection nameOf = {}) {
    const auto found = std::ranges::find(items, name, nameOf);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

}  // namespace

void QualitySettings::Read(Engine::Field& data) {
    data.Require("name", QualityLevelName);
    data.Require("targetFrameRate", TargetFrameRate);
    data.Require("shaderMaximumLod", ShaderGlobalMaximumLod);
}

void QualityServiceSettings::Read(Engine::Field& data) {
    data.Read("default", DefaultQualityName);
    data.Read("settings", Settings);
}

void QualityService::SetQuality(const std::string& name, bool) {
    const int preset = GetSettingsIndex(name);
    const int level = GetQualityLevelIndex(name);
    // The name must exist both among the presets and among the engine's levels, and both are
    // checked before anything is written, so a preset is never half applied. The current quality
    // is empty until the first success, so the call from the mount is not taken for a repeat.
    if (name == _currentQuality || preset < 0 || level < 0) {
        return;
    }
    auto& graphics = Engine::App().Graphics;
    graphics.QualityLevel = level;
    graphics.TargetFrameRate = _settings->Settings[preset].TargetFrameRate;
    graphics.ShaderMaximumLod = _settings->Settings[preset].ShaderGlobalMaximumLod;
    _currentQuality = name;

    if (name == _settings->DefaultQualityName) {
        // With no key stored, the mount falls back to the default, so a player on the default
        // follows it if the settings later name another.
        Engine::Preferences().DeleteKey(QualityLevelPrefKey);
    } else {
        Engine::Preferences().SetString(QualityLevelPrefKey, name);
    }
}

int QualityService::GetSettingsIndex(const std::string& name) const {
    return IndexOf(_settings->Settings, name, &QualitySettings::QualityLevelName);
}

int QualityService::GetQualityLevelIndex(const std::string& name) {
    return IndexOf(Engine::App().Graphics.QualityLevelNames, name);
}

void QualityService::OnMount() {
    SetQuality(Engine::Preferences().GetString(QualityLevelPrefKey, _settings->DefaultQualityName), false);
}

void ShaderWarmup::Read(Engine::Field& data) {
    data.Read("shaderVariantCollection", _shaderVariantCollection);
}

void ShaderWarmup::OnCreated() {
    if (_shaderVariantCollection) {
        _shaderVariantCollection->WarmUp();
    }
}

void VFogSettings::Read(Engine::Field& data) {
    data.Read("vFogOffset", _vFogOffset);
    data.Read("vFogDensity", _vFogDensity);
}

void VFogSettings::OnCreated() {
    // These values are kept by name for the whole application, so the component created last
    // decides them.
    auto& floats = Engine::App().Graphics.ShaderFloats;
    floats["_VFogOffset"] = static_cast<float>(_vFogOffset);
    floats["_VFogDensity"] = static_cast<float>(_vFogDensity);
}

}  // namespace Korvath::App
