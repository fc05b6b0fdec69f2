#pragma once

#include <mutex>
#include <optional>

#include "common/invoke_safe.h"
#include "resources/resource_request.h"

namespace Korvath::Resources {

/// Gathers the progress and the failures of loads that get one answer between them. Any thread may use it.
class Batch {
public:
    Batch(std::size_t count, OnProgress progress) : _progress(std::move(progress)), _fractions(count), _left(count) {}

    /// Passes on the mean of all loads.
    void Report(std::size_t index, float fraction) {
        std::unique_lock lock(_mutex);
        _sum += static_cast<double>(fraction) - std::exchange(_fractions[index], fraction);
        const auto mean = static_cast<float>(_sum / static_cast<double>(_fractions.size()));
        lock.unlock();
        Common::InvokeSafe(_progress, mean);
    }

    /// Ends one load. The last is given the failures of all, in the order in which they came.
    [[nodiscard]] std::optional<std::vector<std::string>> Finish(std::optional<std::string> failure) {
        const std::lock_guard lock(_mutex);
        if (failure) {
            _failures.push_back(std::move(*failure));
        }
        return --_left == 0 ? std::optional(std::move(_failures)) : std::nullopt;
    }

private:
    const OnProgress _progress;
    std::mutex _mutex;
    std::vector<float> _fractions;
    double _sum = 0;
    std::size_t _left;
    std::vector<std::string> _failures;
};

/// Reports a step's progress as its share of the whole request's.
[[nodiscard]] inline OnProgress ProgressBand(const ResourceRequest& request, float start, float share) {
    return [report = request.Progress(), start, share](float fraction) {
        Common::InvokeSafe(report, start + fraction * share);
    };
}

}  // namespace Korvath::Resources
