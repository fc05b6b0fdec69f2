#include "device/java_callback.h"

#include <fmt/core.h>

#include "engine/log.h"
#include "engine/process_state.h"

namespace Korvath::Device {
namespace {

using namespace Engine;

JavaObject ActionProxy(JavaMethod invoke) {
    return JavaObject::Implement("com.talvenor.nativeservices.core.VessaAction", {{"invoke", std::move(invoke)}});
}

struct PinnedObjects final : ProcessState {
    std::mutex Mutex;
    std::map<std::intptr_t, std::any> Objects;
    std::intptr_t LastHandle = 0;
};

}  // namespace

JavaObject JavaCallback::FromAction(std::function<void()> action) {
    return ActionProxy([action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

JavaObject JavaCallback::FromJsonAction(std::function<void(const Value&)> action) {
    return ActionProxy([action = std::move(action)](const JavaArguments& arguments) {
        if (action) {
            const auto data = arguments.empty() ? JavaObject() : JavaObject::Box(arguments[0]);
            action(data ? ParseJson(data.Call<std::string>("toString")) : Value());
        }
    });
}

void NativeResult::Read(const Value& data) {
    data.ReadMember("Error", Error);
    data.ReadMember("Success", Success);
}

std::function<void(NativeResult)> NativeResult::FromActions(std::function<void()> onSuccess, ErrorHandler onError) {
    return [=](const NativeResult& result) {
        StatusData{.Success = result.IsSuccessful(), .Error = result.Error}.Prepare(onSuccess, onError);
    };
}

void StatusData::Read(const Value& data) {
    data.ReadMember("Success", Success);
    data.ReadMember("Error", Error);
}

void StatusData::Prepare(const std::function<void()>& success, const ErrorHandler& error) const {
    if (Success && success) {
        success();
    } else if (!Success && error) {
        error(Common::Failure(Error.empty() ? "Unknown error" : Error));
    }
}

std::intptr_t PtrInvocation::ObjectToIntPtr(std::any object) {
    if (!object.has_value()) {
        return 0;
    }
    const auto pinned = StateOf<PinnedObjects>();
    const std::lock_guard lock(pinned->Mutex);
    return pinned->Objects.emplace(++pinned->LastHandle, std::move(object)).first->first;
}

std::any PtrInvocation::IntPtrToObject(std::intptr_t handle, bool unpinHandle) {
    if (handle == 0) {
        return {};
    }
    const auto pinned = StateOf<PinnedObjects>();
    const std::lock_guard lock(pinned->Mutex);
    const auto found = pinned->Objects.find(handle);
    if (found == pinned->Objects.end()) {
        throw InvalidOperationException("The handle has been released.");
    }
    return unpinHandle ? std::move(pinned->Objects.extract(found).mapped()) : found->second;
}

void PtrInvocation::ThrowUnexpectedType(const std::any& object, const std::type_info& expected) {
    const auto message =
        fmt::format("Handle pointed to unexpected type: {}. Expected {}", object.type().name(), expected.name());
    Log::Error(message);
    throw InvalidCastException(message);
}

}  // namespace Korvath::Device
