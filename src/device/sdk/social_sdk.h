#pragma once

#include <functional>

/// The front of the social network's SDK. Main thread only.
namespace Korvath::Device::SocialSdk {

[[nodiscard]] bool IsInitialized();
/// The completion runs on the main thread in a later pass, whether the SDK has come up or not.
void Initialize(std::function<void()> completion);
void SetAdvertiserIdCollectionEnabled(bool isEnabled);
void ActivateApp();

}  // namespace Korvath::Device::SocialSdk
