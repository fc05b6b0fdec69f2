#include "platform/main_thread.h"

#include <mutex>

#include "platform/errors.h"
#include "platform/immortal.h"
#include "platform/unhandled.h"

namespace Korvath {
namespace {

struct Mailbox {
    std::mutex Mutex;
    bool IsOpen = false;
    std::vector<std::function<void()>> Actions;

    /// Takes the action only if it can be delivered.
    bool TryPut(std::function<void()>& action) {
        const std::lock_guard lock(Mutex);
        if (IsOpen) {
            Actions.push_back(std::move(action));
        }
        return IsOpen;
    }

    std::vector<std::function<void()>> TakeAll(bool staysOpen) {
        const std::lock_guard lock(Mutex);
        IsOpen = staysOpen;
        return std::exchange(Actions, {});
    }
};

Mailbox& TheMailbox() {
    static Immortal<Mailbox> mailbox;
    return *mailbox;
}

thread_local bool isMainThread = false;

}  // namespace

MainThread::MainThread() {
    const std::lock_guard lock(TheMailbox().Mutex);
    if (std::exchange(TheMailbox().IsOpen, true)) {
        throw InvalidOperationException("There already is a main thread.");
    }
    isMainThread = true;
}

MainThread::~MainThread() {
    TheMailbox().TakeAll(false);
    isMainThread = false;
}

bool MainThread::IsCurrent() {
    return isMainThread;
}

bool MainThread::Post(std::function<void()> action) {
    return TheMailbox().TryPut(action);
}

void MainThread::Dispatch(std::function<void()> action) {
    if (isMainThread || !TheMailbox().TryPut(action)) {
        action();
    }
}

void MainThread::RunPending() {
    for (const auto& action : TheMailbox().TakeAll(true)) {
        RunGuarded(action);
    }
}

}  // namespace Korvath
