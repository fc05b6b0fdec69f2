#pragma once

#include <memory>

#include "backend/common/ensure.h"

namespace Korvath::Backend {

/// What a union view looks at: a snapshot, which its copies share, or a live entity, which must outlive it.
template <typename TSnapshot, typename TLive>
class SnapshotOrLive {
public:
    explicit SnapshotOrLive(TSnapshot snapshot) : _snapshot(std::make_shared<const TSnapshot>(std::move(snapshot))) {}
    explicit SnapshotOrLive(TLive& live) : _live(&live) {}

    [[nodiscard]] bool IsReadonly() const { return _live == nullptr; }
    [[nodiscard]] const TSnapshot& Snapshot() const { return *_snapshot; }
    [[nodiscard]] TLive& Live() const { return *_live; }

    /// The live entity. Over a snapshot it throws `OrvaneException` with that message.
    [[nodiscard]] TLive& Mutable(const char* refusal) const {
        if (IsReadonly()) {
            throw OrvaneException(refusal);
        }
        return *_live;
    }

private:
    std::shared_ptr<const TSnapshot> _snapshot;
    TLive* _live = nullptr;
};

}  // namespace Korvath::Backend
