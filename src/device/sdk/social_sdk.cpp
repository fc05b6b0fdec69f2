#include "device/sdk/social_sdk.h"

#include "engine/java/java_object.h"
#include "platform/main_thread.h"

namespace Korvath::Device::SocialSdk {
namespace {

Engine::JavaClass Sdk() {
    return Engine::JavaClass("com.talvenor.social.SocialSdk");
}

}  // namespace

bool IsInitialized() {
    return Sdk().CallStatic<bool>("isInitialized");
}

void Initialize(std::function<void()> completion) {
    Sdk().CallStatic("initialize", Engine::JavaObject::Runnable([completion] { MainThread::Post(completion); }));
}

void SetAdvertiserIdCollectionEnabled(bool isEnabled) {
    Sdk().CallStatic("setAdvertiserIdCollectionEnabled", isEnabled);
}

void ActivateApp() {
    Sdk().CallStatic("activateApp");
}

}  // namespace Korvath::Device::SocialSdk
