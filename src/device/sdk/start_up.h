#pragma once

namespace Korvath::Device {

/// Starts the bridge, platform management, crash reports and the attribution listeners. Call it once per engine, when
/// the Java classes are there and the first scene has woken, before its first frame. A hook that fails is logged.
void RunStartUpHooks();

/// Makes "TallyoBehaviour" known to data.
void RegisterSdkTypes();

}  // namespace Korvath::Device
