#pragma once

#include <string_view>

#include "ecs/algorithms/merge.h"

namespace Korvath::Ecs {

/// Where the rows of a list of entities lie in their table. Mostly they are one run of neighbours, and then `Start`
/// is the first of them; else it is -1.
struct RowPositions {
    Slice<const int> Positions;
    int Start = -1;

    /// A run when they are strictly ascending and just as far apart at the ends as they are many.
    [[nodiscard]] static RowPositions Of(Slice<const int> ascending) {
        const int count = ascending.Length();
        const bool isRun = count == 0 || ascending[count - 1] - ascending[0] == count - 1;
        return {ascending, isRun ? (count == 0 ? 0 : ascending[0]) : -1};
    }

    [[nodiscard]] bool IsRun() const { return Start >= 0; }
};

/// The rows of one table, always parallel to the keys that the table manager holds for it.
class ITableData {
public:
    ITableData() = default;
    ITableData(const ITableData&) = delete;
    ITableData& operator=(const ITableData&) = delete;
    virtual ~ITableData() = default;

    /// Gives entry i of the plan's batch a copy of the row that was at `sources[i]` before the merge.
    virtual void Copy(const Merge& merge, Slice<const int> sources) = 0;
    /// Drops the rows whose flag is false. They are gone even if it throws.
    virtual void Reduce(Slice<const bool> filter) = 0;
    /// Room for this many rows without growing.
    virtual void Reserve(int /*rows*/) {}
};

/// A tag has no rows: its keys are the whole table.
class TagTableData final : public ITableData {
public:
    explicit TagTableData(std::string_view tagName) : TagName(tagName) {}

    void Copy(const Merge&, Slice<const int>) override {}
    void Reduce(Slice<const bool>) override {}

    const std::string_view TagName;
};

/// Plain rows of one size, back to back.
class DenseTableData : public ITableData {
public:
    DenseTableData(NativeMemory::ElementLayout layout, Arena arena);
    ~DenseTableData() override;

    [[nodiscard]] NativeMemory::ElementLayout Layout() const { return _layout; }
    [[nodiscard]] void* RowAt(int position) const { return _rows.At(_layout, position); }

    /// Good until rows are added or dropped.
    template <typename T>
    [[nodiscard]] Slice<T> Rows() const {
        assert(sizeof(T) == static_cast<std::size_t>(_layout.Size));
        return {static_cast<T*>(_rows.Buffer), _rows.Length};
    }

    /// Copies the rows at the positions out, or overwrites them.
    void Select(Slice<const int> positions, void* rows) const;
    void Update(Slice<const int> positions, const void* rows);
    /// A run is one copy.
    void Select(RowPositions positions, void* rows) const;
    void Update(RowPositions positions, const void* rows);

    /// Overwrites and adds by the plan. `rows` is parallel to its batch and lies outside this table.
    void Insert(const Merge& merge, const void* rows);
    /// The same for rows in the order of the batch before it was sorted: entry i is `rows[order[i]]`.
    void Insert(const Merge& merge, const void* rows, Slice<const int> order);
    void Copy(const Merge& merge, Slice<const int> sources) override;
    void Reduce(Slice<const bool> filter) override;
    void Reserve(int rows) override;

protected:
    Arena _arena;

private:
    NativeMemory::ElementLayout _layout;
    NativeMemory::VectorData _rows;
};

}  // namespace Korvath::Ecs
