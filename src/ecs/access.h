#pragma once

#include "ecs/tables/buffer.h"

namespace Korvath::Ecs {

/// The rows of a view's entities in place: a write through it changes the table.
/// Good until rows of that component are added or flushed, or the view is updated.
template <IComponentData T>
class ComponentAccess {
public:
    ComponentAccess(Slice<T> rows, Slice<const int> indirection)
        : _rows(rows.GetPointer()), _indirection(indirection.GetPointer()), _length(indirection.Length()) {}
    ComponentAccess(Slice<T> rows, RowPositions positions) : ComponentAccess(rows, positions.Positions) {
        _runStart = positions.Start;
    }

    [[nodiscard]] int Length() const { return _length; }
    T& operator[](int index) const {
        assert(index >= 0 && index < _length);
        return _rows[_indirection[index]];
    }

    /// Whether the rows are neighbours in their table, as they mostly are.
    [[nodiscard]] bool IsRun() const { return _runStart >= 0; }
    /// The rows of a run as one plain array, which a loop reads as fast as it can; empty if they are no run. A loop
    /// that serves both forms through `operator[]` pays a load per row, since the compiler does not split it in two.
    [[nodiscard]] Slice<T> Run() const { return IsRun() ? Slice<T>(_rows + _runStart, _length) : Slice<T>(); }

private:
    T* _rows;
    const int* _indirection;
    int _length;
    /// The position of the first row if they are a run, else -1.
    int _runStart = -1;
};

/// What a `BufferAccess` can do without knowing its items.
class BufferHandle {
public:
    BufferHandle() = default;
    BufferHandle(BufferComponentData data, Buffer& buffer) : _data(data), _buffer(&buffer) {}

    /// False for the default handle, whose other operations throw, and once the entity's row has been flushed, after
    /// which they act on whoever has the buffer now.
    [[nodiscard]] bool IsValid() const { return _buffer != nullptr && _buffer->IsCurrent(_data); }
    [[nodiscard]] int Length() const { return Pool().GetLength(_data.Index); }
    [[nodiscard]] bool IsEmpty() const { return Length() == 0; }

    void Clear() const { Pool().Clear(_data.Index); }
    /// New items are uninitialised.
    void Resize(int newSize) const { Pool().Resize(_data.Index, newSize); }
    void Erase(int start, int count) const { Pool().Erase(_data.Index, start, count); }

    /// The form that a component can store.
    [[nodiscard]] BufferComponentData Elide() const { return _data; }

    bool operator==(const BufferHandle& other) const { return _data == other._data; }
    [[nodiscard]] int GetHashCode() const {
        return static_cast<int>(static_cast<unsigned>(_data.Index) * 397U) ^ _data.Generation;
    }

protected:
    [[nodiscard]] Buffer& Pool() const {
        if (_buffer == nullptr) {
            ThrowNoBuffer();
        }
        return *_buffer;
    }

private:
    [[noreturn]] static void ThrowNoBuffer();

    BufferComponentData _data;
    Buffer* _buffer = nullptr;
};

/// A handle to one entity's list of items. It stays good while the list, or any other, grows.
template <IBufferItemData T>
class BufferAccess : public BufferHandle {
public:
    using BufferHandle::BufferHandle;

    /// The items in place. The slice ends as soon as ANY buffer of `T` grows or is created: a loop that pushes items
    /// of `T` meanwhile must read by index instead.
    [[nodiscard]] Slice<T> Items() const { return {static_cast<T*>(Pool().GetItems(Elide().Index)), Length()}; }
    /// A copy; write through `Items`.
    const T operator[](int index) const { return Items()[index]; }

    /// The items given to these may come from a buffer of `T`, even from this one.
    void Push(const T& item) const { Pool().Push(Elide().Index, &item, 1); }
    template <std::convertible_to<Slice<const T>> Batch>
    void Push(const Batch& items) const {
        const Slice<const T> slice = items;
        Pool().Push(Elide().Index, slice.GetPointer(), slice.Length());
    }
    void Reset(Slice<const T> newData) const {
        Clear();
        Push(newData);
    }
};

/// The buffers of a list of entities, good as long as the arena memory of its rows.
template <IBufferItemData T>
class ScopedBuffersIterator {
public:
    ScopedBuffersIterator(Buffer& buffer, Slice<const BufferComponentData> rows) : _buffer(&buffer), _rows(rows) {}

    [[nodiscard]] int Length() const { return _rows.Length(); }
    BufferAccess<T> operator[](int index) const { return {_rows[index], *_buffer}; }

private:
    Buffer* _buffer;
    Slice<const BufferComponentData> _rows;
};

}  // namespace Korvath::Ecs
