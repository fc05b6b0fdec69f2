#pragma once

#include "app/kernel/storey.h"
#include "engine/world/shader_variant_collection.h"

namespace Korvath::App {

struct QualitySettings {
    /// Also the name of one of the engine's quality levels.
    std::string QualityLevelName;
    int TargetFrameRate = 0;
    int ShaderGlobalMaximumLod = 0;

    void Read(Engine::Field& data);
};

class QualityServiceSettings final : public Engine::Asset {
public:
    std::string DefaultQualityName = "High";
    std::vector<QualitySettings> Settings;

    void Read(Engine::Field& data) override;
};

/// Applies a named preset, and remembers one that is not the default.
class QualityService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.QualityService";
    static constexpr const char* QualityLevelPrefKey = "Quality";
    static constexpr const char* HighQualityName = "High";
    static constexpr const char* LowQualityName = "Low";

    explicit QualityService(std::shared_ptr<const QualityServiceSettings> settings) : _settings(std::move(settings)) {}

    /// An unknown name changes nothing. No change is expensive for this engine, so all are applied at once.
    void SetQuality(const std::string& name, bool applyExpensiveChanges);
    void SwitchQuality(bool highQuality, bool applyExpensiveChanges) {
        SetQuality(highQuality ? HighQualityName : LowQualityName, applyExpensiveChanges);
    }
    [[nodiscard]] bool IsHigh() const { return _currentQuality == HighQualityName; }

    // -1 when there is none of that name.
    [[nodiscard]] int GetSettingsIndex(const std::string& name) const;
    [[nodiscard]] static int GetQualityLevelIndex(const std::string& name);

private:
    void OnMount() override;

    std::shared_ptr<const QualityServiceSettings> _settings;
    std::optional<std::string> _currentQuality;
};

/// Has the renderer compile the programs of its collection when its scene starts, so that none stalls a frame later.
class ShaderWarmup final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

private:
    void OnCreated() override;

    std::shared_ptr<const Engine::ShaderVariantCollection> _shaderVariantCollection;
};

/// Sets the fog that lies on the ground of its scene.
class VFogSettings final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

private:
    void OnCreated() override;

    int _vFogOffset = 0;
    int _vFogDensity = 100;
};

}  // namespace Korvath::App
