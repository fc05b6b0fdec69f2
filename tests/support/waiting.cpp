#include "support/waiting.h"

#include <chrono>
#include <thread>

namespace Korvath::Testing {

bool Eventually(const std::function<bool()>& condition, const std::function<void()>& meanwhile) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (meanwhile) {
            meanwhile();
        }
        std::this_thread::sleep_for(50us);
    }
    return true;
}

}  // namespace Korvath::Testing
