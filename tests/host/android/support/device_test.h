#pragma once

#include <gmock/gmock.h>

#include "device/jni_dispatcher.h"
#include "device/sdk/start_up.h"
#include "engine/support/test_engine.h"
#include "host/android/desktop_android.h"
#include "host/android/support/java_calls.h"
#include "support/waiting.h"

namespace Korvath::Testing {

/// An engine with the desktop's Java classes. A test calls `Device::RunStartUpHooks` once it has arranged them.
class DeviceTest : public testing::Test, public TestEngine {
protected:
    DeviceTest() { Android::InstallDesktopClasses(); }

    static void Answer(const std::string& className, const std::string& method, Engine::JavaValue value) {
        Engine::JavaVm::ReplaceMethod(className, method, [value] { return value; });
    }

    /// Waits until the bridge's worker has run all that is queued.
    static void Drain() {
        const auto isReached = std::make_shared<std::atomic<bool>>();
        Device::JniDispatcher::Dispatch([isReached] { *isReached = true; });
        ASSERT_TRUE(Eventually([&] { return isReached->load(); }));
    }

    void Deliver(std::string message, std::string data) {
        Android::SendPluginMessage(std::move(message), std::move(data));
        Step();
    }

    JavaCalls Calls;
};

}  // namespace Korvath::Testing
