#pragma once

#include "engine/animation/animation_clip.h"

namespace Korvath::Engine {

KORVATH_ENUM(AnimatorParameterType, Float, Int, Bool, Trigger);

struct AnimatorParameter {
    int NameHash;
    AnimatorParameterType Type;
    float Value = 0;
};

/// Adds up clips whose playing is driven by parameters; docs/world.md explains the layers.
/// Setting a parameter that it does not have does nothing.
class Animator final : public Component {
public:
    [[nodiscard]] static int StringToHash(std::string_view name);

    void Read(Field& data) override;

    [[nodiscard]] const std::vector<AnimatorParameter>& Parameters() const { return _parameters; }

    void SetFloat(int nameHash, float value);
    void SetInteger(int nameHash, int value) { SetFloat(nameHash, static_cast<float>(value)); }
    void SetBool(int nameHash, bool value) { SetFloat(nameHash, value ? 1 : 0); }
    /// It stays set until the next frame's pose.
    void SetTrigger(int nameHash) { SetFloat(nameHash, 1); }

    [[nodiscard]] float GetFloat(int nameHash) const;
    [[nodiscard]] bool GetBool(int nameHash) const { return GetFloat(nameHash) != 0; }

private:
    struct Layer {
        AnimationClip Clip;
        // Parameters by hash; 0 for none.
        int Rate = 0;
        int While = 0;
        int Trigger = 0;
        float FadeTime = 0.15f;

        float Time = 0;
        float Weight = 0;

        void Read(Field& data);
    };

    void OnCreated() override;
    void OnAnimate() override;
    void Advance(Layer& layer, float deltaTime) const;

    std::vector<AnimatorParameter> _parameters;
    std::vector<Layer> _layers;
    bool _isUnscaled = false;
};

}  // namespace Korvath::Engine
