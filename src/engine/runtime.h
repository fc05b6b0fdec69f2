#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/asset_root.h"
#include "engine/frame_time.h"
#include "engine/preference_store.h"
#include "engine/waits.h"
#include "platform/event.h"
#include "platform/main_thread.h"
#include "platform/type_name.h"

namespace Korvath::Engine {

/// The passes of a frame, in their order. Waiting tasks resume after `Update` and after `Draw`.
enum class Phase { Input, FixedUpdate, Update, Animation, LateUpdate, Draw, Destruction };

struct RuntimeSettings {
    /// Must outlive the runtime.
    const IClock* Clock = &SystemClock();
    std::filesystem::path AssetRoot = DefaultAssetRoot();
    /// Where the game may keep files.
    std::filesystem::path DataFolder;
    /// Empty to keep the preferences in memory.
    std::filesystem::path PreferencesFile;
};

/// The running engine: the frame loop, and the owner of every service that lives as long as the game.
/// There is one at a time. The thread that makes it is the main thread, and only that thread calls it.
class Runtime {
public:
    explicit Runtime(RuntimeSettings settings = {});
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    /// Raises `Stopping`, destroys the services, newest first, and drains the shared thread pool.
    ~Runtime();

    /// Throws `InvalidOperationException` when no engine is running.
    [[nodiscard]] static Runtime& Current();
    [[nodiscard]] static bool Exists();

    /// Runs one frame, with the time that the clock has moved since the last.
    void Step();

    /// A handler's failure is logged and the frame goes on.
    Subscription On(Phase phase, std::function<void()> handler);
    /// Raised at the start of destruction, while every service still stands.
    Event<>& Stopping() { return _stopping; }
    [[nodiscard]] bool IsStopping() const { return _isStopping; }

    /// Makes the one service of type `T`. Process-wide state kept this way ends with the engine, so tests start clean.
    template <typename T, typename... Args>
    T& Install(Args&&... args) {
        return *static_cast<T*>(AddService(KeyOf<T>(), std::make_shared<T>(std::forward<Args>(args)...)));
    }
    /// Null when not installed, and from the moment that its destruction begins.
    template <typename T>
    [[nodiscard]] T* Find() const {
        return static_cast<T*>(FindService(KeyOf<T>()));
    }
    /// Installs the service on first use.
    template <typename T>
    T& Get() {
        auto* service = Find<T>();
        return service ? *service : Install<T>();
    }

    [[nodiscard]] const RuntimeSettings& Settings() const { return _settings; }
    [[nodiscard]] const IClock& Clock() const { return *_settings.Clock; }
    [[nodiscard]] FrameTime& Time() { return _time; }
    [[nodiscard]] PreferenceStore& Preferences() { return _preferences; }
    [[nodiscard]] WaitQueue& Waits() { return _waits; }

private:
    struct Service {
        TypeKey Key;
        std::shared_ptr<void> Instance;
    };

    void Run(Phase phase);
    void* AddService(TypeKey key, std::shared_ptr<void> instance);
    [[nodiscard]] void* FindService(TypeKey key) const;

    RuntimeSettings _settings;
    MainThread _mainThread;
    Subscription _unhandledErrors;
    FrameTime _time;
    PreferenceStore _preferences;
    WaitQueue _waits;
    std::array<Event<>, static_cast<int>(Phase::Destruction) + 1> _phases;
    Event<> _stopping;
    bool _isStopping = false;
    std::vector<Service> _services;
};

}  // namespace Korvath::Engine
