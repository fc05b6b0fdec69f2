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
        if (FreeCells().empty()) {
            return *new Cell;
        }
        auto* cell = FreeCells().back().release();
        FreeCells().pop_back();
        return *cell;
    }

    /// The disposer of a definition whose user data is the cell.
    static void Dispose(void* cell) { FreeCells().emplace_back(static_cast<Cell*>(cell)); }

private:
    static std::vector<std::unique_ptr<Cell>>& FreeCells() {
        static Immortal<std::vector<std::unique_ptr<Cell>>> cells;
        return *cells;
    }
};

}  // namespace Korvath::Bindings::Scripting
