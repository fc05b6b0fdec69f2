#pragma once

#include <functional>

namespace Korvath::Testing {

/// Waits for another thread to make the condition true, calling `meanwhile` between looks.
/// False after a time so long that only a fault explains it.
[[nodiscard]] bool Eventually(const std::function<bool()>& condition, const std::function<void()>& meanwhile = {});

}  // namespace Korvath::Testing
