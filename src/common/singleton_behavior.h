#pragma once

#include <atomic>

#include "engine/scene/stage.h"
#include "platform/type_name.h"

namespace Korvath::Common {

namespace Detail {
void LogSingleton(std::string_view type, std::string_view what, const Engine::Component& component);
}

/// A component of which there is one, which outlives scene loads. `T` derives from it and declares a `TypeName`.
/// An override of `OnCreated` or `OnDestroyed` calls the one here.
template <typename T>
class SingletonBehavior : public Engine::Component {
public:
    ~SingletonBehavior() override { Vacate(); }

    /// Finds or makes the instance. Until it exists, only the main thread may ask.
    static T& Instance() {
        if (!_instance) {
            T* found = Engine::Scenes().FindFirst<T>();
            const auto name = std::string("_Persistent.").append(ShortTypeName(T::TypeName));
            _instance = found ? found : &Engine::SceneObject::Create(name).template Add<T>();
        }
        return static_cast<T&>(*_instance.load());
    }

    static void Initialize() { Instance(); }

    [[nodiscard]] bool IsInstance() const { return _instance == this; }

protected:
    void OnCreated() override {
        if (_instance && !IsInstance()) {
            Detail::LogSingleton(T::TypeName, "Found a duplicate on", *this);
            return NotifyInstanceRepeated();
        }
        Detail::LogSingleton(T::TypeName, "Woke on", *this);
        if (!_instance.exchange(this)) {
            Owner().KeepAcrossScenes();
        }
    }

    void OnDestroyed() override {
        if (Vacate()) {
            Detail::LogSingleton(T::TypeName, "Destroyed on", *this);
        }
    }

    virtual void NotifyInstanceRepeated() {
        Detail::LogSingleton(T::TypeName, "Removing the duplicate on", *this);
        Destroy();
    }

private:
    bool Vacate() {
        auto* self = this;
        return _instance.compare_exchange_strong(self, nullptr);
    }

    static inline std::atomic<SingletonBehavior*> _instance = nullptr;
};

}  // namespace Korvath::Common
