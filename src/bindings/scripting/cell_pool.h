#pragma once

#include <memory>
#include <vector>

#include "platform/immortal.h"

namespace Korvath::Bindings::Scripting {

/// The free cells of one kind of variable, shared by all evaluators, so that defining allocates nothing once warm.
template <typename Cell>
class CellPool {
public:
    /// The cell may still hold its last value. It belongs to its definition until `Dispose`.
    [[nodiscard]] static Cell& Retain() {
        auto& pool = *Pool();
        if (pool.Free.empty()) {
            ++pool.Made;
            return *new Cell;
        }
        auto* cell = pool.Free.back().release();
        pool.Free.pop_back();
        return *cell;
    }

    /// The disposer of a definition whose user data is the cell.
    static void Dispose(void* cell) { Pool()->Free.emplace_back(static_cast<Cell*>(cell)); }

    /// Makes cells until `count` of them are free, with room to take back every cell made, so that retaining and
    /// disposing up to `count` at once allocates nothing.
    static void Reserve(int count) {
        auto& pool = *Pool();
        const auto missing = static_cast<int>(count - std::ssize(pool.Free));
        if (missing <= 0) {
            return;
        }
        pool.Made += missing;
        pool.Free.reserve(static_cast<std::size_t>(pool.Made));
        for (int i = 0; i < missing; ++i) {
            pool.Free.push_back(std::make_unique<Cell>());
        }
    }

private:
    struct Cells {
        std::vector<std::unique_ptr<Cell>> Free;
        /// Those in use included.
        int Made = 0;
    };

    static Immortal<Cells>& Pool() {
        static Immortal<Cells> cells;
        return cells;
    }
};

}  // namespace Korvath::Bindings::Scripting
