#pragma once

#include <memory>
#include <string>

#include "platform/bytes.h"

namespace Korvath::Engine {

enum class ThreadPriority { Low, BelowNormal, Normal, High };

/// Reads "file://<path>" or "jar:file://<archive>!/<entry>" in the background. Destroying it stops the read.
class UrlReader {
public:
    /// A read of less than normal priority yields the processor after every block.
    explicit UrlReader(std::string url, ThreadPriority priority = ThreadPriority::Normal);
    UrlReader(const UrlReader&) = delete;
    UrlReader& operator=(const UrlReader&) = delete;
    ~UrlReader();

    [[nodiscard]] bool IsDone() const;
    [[nodiscard]] float Progress() const;

    // Only once it is done.
    /// Empty on success.
    [[nodiscard]] const std::string& Error() const;
    [[nodiscard]] Bytes TakeBytes();

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace Korvath::Engine
