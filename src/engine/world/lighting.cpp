/*
 * Reads the lighting settings of a place and hands out those of the newest running component, or
 * the defaults.
 */
#include "engine/world/lighting.h"

#include "engine/scene/field.h"

namespace Korvath::Engine {

LightingSettings Lighting::Current() {
    // The last entry of the roster is the newest.
    return Running().empty() ? LightingSettings() : Running().back()->Settings;
}

void Lighting::Read(Field& data) {
    data.Read("sunDirection", Settings.SunDirection);
    // The data may give any length, but `SunDirection` promises length 1.
    Settings.SunDirection = Maths::Normalized(Settings.SunDirection);
    data.Read("sun", Settings.Sun);
    data.Read("skyLight", Settings.SkyLight);
    data.Read("groundLight", Settings.GroundLight);
    data.Read("rim", Settings.Rim);
    data.Read("skyTop", Settings.SkyTop);
    data.Read("skyBottom", Settings.SkyBottom);
    data.Read("fog", Settings.Fog);
    data.Read("fogStart", Settings.FogStart);
    data.Read("fogEnd", Settings.FogEnd);
    data.Read("shadowStrength", Settings.ShadowStrength);
}

}  // namespace Korvath::Engine
