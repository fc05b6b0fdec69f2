/*
 * Test helpers for code that reports through callbacks. Answers hands out a callback that stores
 * responses under a mutex, and the test reads copies of them or waits for one by index.
 * ManualFileLoader stores the downloads it is asked for, with their callbacks, so the test decides
 * when each one progresses or ends.
 */
#pragma once

#include <mutex>
#include <vector>

#include <fmt/core.h>

#include "resources/content_sources.h"
#include "support/waiting.h"

namespace Korvath::Testing {

/// Collects what a callback is answered, from any thread.
template <typename Response = Resources::SimpleResponse>
class Answers {
public:
    [[nodiscard]] std::function<void(const Response&)> Callback() const {
        // Shares ownership of the state, so a callback that is called after the Answers object is
        // gone still has somewhere to write.
        return [state = _state](const Response& response) {
            const std::lock_guard lock(state->Mutex);
            state->All.push_back(response);
        };
    }

    [[nodiscard]] std::vector<Response> All() const {
        const std::lock_guard lock(_state->Mutex);
        return _state->All;
    }

    /// Waits for the answer of that number, calling `meanwhile` between looks.
    Response Wait(std::size_t index = 0, const std::function<void()>& meanwhile = {},
                  std::source_location where = std::source_location::current()) const {
        // Each look locks only inside All(), so `meanwhile` may itself trigger the callback
        // without a deadlock. The index counts from 0 but the message from 1: waiting for index 0
        // in vain reports "answer 1, but 0 came".
        WaitUntil([&] { return All().size() > index; }, meanwhile,
                  [&] { return fmt::format("answer {}, but {} came", index + 1, All().size()); }, where);
        return All()[index];
    }

private:
    struct State {
        std::mutex Mutex;
        std::vector<Response> All;
    };

    std::shared_ptr<State> _state = std::make_shared<State>();
};

/// A downloader whose downloads the test finishes by hand.
struct ManualFileLoader final : Resources::IFileLoader {
    struct Download {
        std::string Url;
        std::string Path;
        Resources::OnProgress Progress;
        Resources::OnResponse Respond;
    };

    void LoadFile(const std::string& url, const std::string& path, Resources::OnProgress progress,
                  Resources::OnResponse response) override {
        // Returns without calling either callback. Growth of the vector invalidates references to
        // earlier downloads.
        Downloads.push_back({url, path, std::move(progress), std::move(response)});
    }

    std::vector<Download> Downloads;
};

}  // namespace Korvath::Testing
