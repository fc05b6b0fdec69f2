#pragma once

#include <map>

#include "common/singleton_behavior.h"

namespace Korvath::Common {

/// Runs what other threads hand over on the main thread, in the frame's late pass: actions first, then routines, each
/// in the order of arrival. A failure is logged and the rest go on.
class CoroutineManager final : public SingletonBehavior<CoroutineManager> {
public:
    static constexpr std::string_view TypeName = "CoroutineManager";

    /// Calls a coroutine function. It is not itself a coroutine, since its captures end when it returns.
    using Routine = std::function<Task<>()>;
    enum class Handle : std::uint64_t {};

    // Any thread. Once the engine has stopped, what is handed over is dropped.
    static void Dispatch(std::function<void()> action);
    static void StartCoroutineInMainThread(Routine routine);

    // Main thread only.
    Handle StartCoroutineRequest(Task<> routine);
    /// Runs what the routine makes. The routine is told apart by the object itself, as in `StopCoroutineRequest`.
    Handle StartCoroutineRequest(const Routine& routine);
    void StopCoroutineRequest(Handle handle);
    /// Stops all that were started from this very routine object.
    void StopCoroutineRequest(const Routine& routine);
    void StopAllCoroutinesRequest();

    /// It always outlives scene loads.
    void MakePersistent() {}

private:
    void OnCreated() override;
    void OnDestroyed() override;
    void OnLateUpdate() override;

    struct Running {
        Task<> Routine;
        /// Null for a task handed over as it is.
        const CoroutineManager::Routine* MadeBy;
    };

    Handle Start(Task<> routine, const Routine* madeBy);

    std::map<Handle, Running> _routines;
    std::uint64_t _startedCount = 0;
};

}  // namespace Korvath::Common
