#pragma once

#include <vector>

#include "ecs/algorithms/entity_collections.h"
#include "native_memory/vector.h"

namespace Korvath::Ecs {

/// The plan of merging an ascending batch into ascending keys, to be applied to every array parallel to the keys.
///
/// Each batch entry either updates a key or is added; an id that repeats in the batch becomes a repeated key. The plan
/// lives in the arena that it was made with.
class Merge {
public:
    Merge(EntityBatch target, EntityBatch source, Arena arena);

    /// Key positions before the merge, and the batch entries that update them.
    [[nodiscard]] Slice<const int> Updated() const { return _updated; }
    [[nodiscard]] Slice<const int> UpdatedSources() const { return _updatedSources; }
    /// The new batch entries, and their positions after the merge.
    [[nodiscard]] Slice<const int> Added() const {
        FillAppend();
        return _added;
    }
    [[nodiscard]] Slice<const int> AddedTargets() const {
        FillAppend();
        return _addedTargets;
    }

    [[nodiscard]] int UpdatedCount() const { return _updated.Length(); }
    [[nodiscard]] int AddedCount() const { return _added.Length(); }
    [[nodiscard]] int ResultLength() const { return _resultLength; }

    /// Turns a plan made for the keys from `offset` on into one for all keys.
    void AddOffset(int offset);

    /// Whether the whole batch goes behind the last key, as the entities of a spawn do.
    [[nodiscard]] bool IsAppend() const {
        return _appendAt >= 0 ||
               (UpdatedCount() == 0 && (AddedCount() == 0 || _addedTargets[0] == _resultLength - AddedCount()));
    }

    /// Overwrites the updated elements. It must run before the same array is expanded.
    void Update(int itemSize, void* result, const void* source) const {
        NativeMemory::Algorithms::Transfer(itemSize, source, _updatedSources, result, _updated);
    }

    /// Opens the gaps in an array that already has room for the result.
    void Expand(int itemSize, void* data) const {
        NativeMemory::Algorithms::Expand(itemSize, _resultLength - AddedCount(), data, AddedCount(),
                                         AddedTargets().GetPointer());
    }

    template <typename T>
    void Insert(NativeMemory::Vector<T> result, std::type_identity_t<Slice<const T>> source) const {
        if (IsAppend()) {
            result.Append(source);
        } else {
            result.Merge(AddedTargets(), Added(), source);
        }
    }

    template <typename T>
    void Insert(NativeMemory::Vector<T> result, std::type_identity_t<T> value) const {
        if (IsAppend()) {
            result.Append(AddedCount()).Set(value);
            return;
        }
        result.Expand(AddedTargets());
        for (const int position : AddedTargets()) {
            result[position] = value;
        }
    }

    /// Moves objects in, one per added entry, in the order of the plan.
    template <typename T>
    void InsertAdded(std::vector<T>& result, std::vector<T>& added) const {
        result.resize(static_cast<std::size_t>(_resultLength));
        for (int position = _resultLength - 1, k = AddedCount(); k > 0; --position) {
            result[position] = std::move(position == AddedTargets()[k - 1] ? added[--k] : result[position - k]);
        }
    }

private:
    /// A batch that goes behind every key has its positions written only when someone reads them.
    void FillAppend() const;

    Slice<int> _updated;
    Slice<int> _updatedSources;
    Slice<int> _added;
    Slice<int> _addedTargets;
    int _resultLength;
    /// Where an append whose positions are not written yet begins, else -1.
    mutable int _appendAt = -1;
};

}  // namespace Korvath::Ecs
