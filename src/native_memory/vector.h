#pragma once

#include <string_view>
#include <utility>

#include "native_memory/vector_data.h"

namespace Korvath::NativeMemory {

/// The typed operations of both vectors, which differ only in where `Header` keeps the `VectorData`.
///
/// Slices, pointers and references into a vector end when it grows past its capacity, so the items given to `Append`
/// and `Merge` must lie elsewhere.
template <Unmanaged T, typename Header>
class BasicVector {
public:
    [[nodiscard]] int Length() const { return Data().Length; }
    [[nodiscard]] int Capacity() const { return Data().Capacity; }
    /// The kind that the storage is allocated, regrown and freed with. It never changes.
    [[nodiscard]] NativeMemory::Allocator Allocator() const { return _allocator; }
    [[nodiscard]] T* GetPointer() const { return static_cast<T*>(Data().Buffer); }
    [[nodiscard]] T* begin() const { return GetPointer(); }
    [[nodiscard]] T* end() const { return GetPointer() + Length(); }
    T& operator[](int index) const { return Slice()[index]; }

    [[nodiscard]] NativeMemory::Slice<T> Slice() const { return {GetPointer(), Length()}; }
    [[nodiscard]] NativeMemory::Slice<T> Slice(int index) const { return Slice(index, Length() - index); }
    [[nodiscard]] NativeMemory::Slice<T> Slice(int index, int count) const { return {GetPointer() + index, count}; }

    /// New elements are uninitialised, here as in `Append(count)`, `InsertRange` and `Expand`.
    void Resize(std::int64_t newLength) { Data().Resize(LayoutOf<T>, newLength, _allocator); }
    void Reserve(std::int64_t capacity) { Data().Reserve(LayoutOf<T>, capacity, _allocator); }
    void Push(T value) { Append(1)[0] = value; }
    NativeMemory::Slice<T> Append(int count) {
        return {static_cast<T*>(Data().Append(LayoutOf<T>, count, _allocator)), count};
    }
    /// Returns the copies.
    NativeMemory::Slice<T> Append(NativeMemory::Slice<const T> items) {
        return {Append(items.GetPointer(), items.Length()), items.Length()};
    }
    /// Copies `count` elements from `items` and returns the first copy.
    T* Append(const void* items, int count) {
        T* copies = Append(count).GetPointer();
        MemoryUtility::MemCpy(copies, items, LayoutOf<T>.Bytes(count));
        return copies;
    }
    void Insert(int index, T value) { InsertRange(index, 1)[0] = value; }
    NativeMemory::Slice<T> InsertRange(int index, int count) {
        return {static_cast<T*>(Data().Insert(LayoutOf<T>, index, count, _allocator)), count};
    }

    /// Leaves a gap at each of the ascending final positions.
    void Expand(NativeMemory::Slice<const int> indices) { Data().Expand(LayoutOf<T>, indices, _allocator); }
    /// Inserts `values[sources[i]]` at the ascending final position `targets[i]`.
    void Merge(NativeMemory::Slice<const int> targets, NativeMemory::Slice<const int> sources,
               NativeMemory::Slice<const T> values) {
        Data().Merge(LayoutOf<T>, targets, sources, values.GetPointer(), _allocator);
    }

    /// Keeps the elements whose flag is true, in order.
    void Reduce(NativeMemory::Slice<const bool> filter) { Data().Reduce(LayoutOf<T>, filter); }
    void RemoveRange(int index, int count) { Data().Remove(LayoutOf<T>, index, count); }
    void Pop(int count) { Data().Pop(LayoutOf<T>, count); }
    void Clear() { Data().Clear(); }

protected:
    BasicVector() = default;
    BasicVector(Header header, NativeMemory::Allocator allocator) : _header(header), _allocator(allocator) {}

    Header _header{};
    NativeMemory::Allocator _allocator = NativeMemory::Allocator::Invalid;

private:
    const VectorData& Data() const { return const_cast<BasicVector*>(this)->Data(); }
    VectorData& Data() {
        if constexpr (std::is_pointer_v<Header>) {
            if (_header == nullptr) {
                VectorData::ThrowMissing();
            }
            return *_header;
        } else {
            return _header;
        }
    }
};

/// A handle to a growable vector: all copies share the elements, and exactly one of them is disposed.
/// Using that one afterwards, or a default handle, throws `MissingObjectException`.
template <Unmanaged T>
class Vector : public BasicVector<T, VectorData*> {
public:
    Vector() = default;
    Vector(VectorData* data, Allocator allocator) : BasicVector<T, VectorData*>(data, allocator) {}
    Vector(int capacity, Allocator allocator)
        : Vector(VectorData::Allocate(LayoutOf<T>, capacity, allocator), allocator) {}
    explicit Vector(Allocator allocator) : Vector(CollectionUtility::GetDefaultCapacity(), allocator) {}

    /// Whether this handle holds storage: false for a default handle and once this one was disposed.
    [[nodiscard]] bool IsCreated() const { return this->_header != nullptr; }
    /// Throws `MissingObjectException` for a handle without storage, as every other use does.
    void Dispose() {
        if (this->_header == nullptr) {
            VectorData::ThrowMissing();
        }
        VectorData::Free(std::exchange(this->_header, nullptr), this->_allocator);
    }
};

/// The one copy of a `Vector` that disposes it.
template <Unmanaged T>
class OwnedVector : public Vector<T> {
public:
    explicit OwnedVector(int capacity = CollectionUtility::GetDefaultCapacity(),
                         Allocator allocator = Allocator::Persistent)
        : Vector<T>(capacity, allocator) {}
    OwnedVector(const OwnedVector&) = delete;
    OwnedVector& operator=(const OwnedVector&) = delete;
    ~OwnedVector() {
        if (this->IsCreated()) {
            this->Dispose();
        }
    }
};

/// A growable vector that holds its header inline and owns its storage.
template <Unmanaged T>
class FixedVector : public BasicVector<T, VectorData> {
public:
    /// Allocates nothing until it grows.
    FixedVector() { this->_allocator = Allocator::Persistent; }
    FixedVector(int capacity, Allocator allocator) {
        this->_allocator = allocator;
        VectorData::AllocateData(this->_header, LayoutOf<T>, capacity, allocator);
    }
    FixedVector(FixedVector&& other) noexcept
        : BasicVector<T, VectorData>(std::exchange(other._header, {}), other._allocator) {}
    FixedVector& operator=(FixedVector&& other) noexcept {
        std::swap(this->_header, other._header);
        std::swap(this->_allocator, other._allocator);
        return *this;
    }
    ~FixedVector() { Dispose(); }

    void Dispose() { VectorData::FreeData(this->_header, this->_allocator); }
};

/// One vector of a `ChunkedVector`: the address of its header, which stays put while its storage moves.
struct Chunk {
    static constexpr std::string_view TypeName = "NativeMemory.Collections.Chunk";

    Chunk() = default;
    explicit Chunk(VectorData* data) : Data(data) {}

    VectorData* Data = nullptr;
};

/// A list of vectors that grow each on its own. A chunk's handle stays good while other chunks are added.
template <Unmanaged T>
class ChunkedVector {
public:
    explicit ChunkedVector(Allocator allocator = Allocator::Persistent)
        : _allocator(allocator), _chunks(CollectionUtility::GetDefaultCapacity(), allocator) {}
    ChunkedVector(ChunkedVector&&) noexcept = default;
    ChunkedVector& operator=(ChunkedVector&&) noexcept = default;
    ~ChunkedVector() { Dispose(); }

    Vector<T> AddChunk(int capacity) {
        auto* data = VectorData::Allocate(LayoutOf<T>, capacity, _allocator);
        try {
            _chunks.Push(Chunk(data));
        } catch (...) {
            VectorData::Free(data, _allocator);
            throw;
        }
        return {data, _allocator};
    }

    [[nodiscard]] int Count() const { return _chunks.Length(); }
    Vector<T> operator[](int index) const { return {_chunks[index].Data, _allocator}; }
    [[nodiscard]] Slice<T> GetChunkSlice(int index) const {
        const VectorData& data = *_chunks[index].Data;
        return {static_cast<T*>(data.Buffer), data.Length};
    }

    /// First chunk first, then the list.
    void Dispose() {
        for (const Chunk chunk : _chunks) {
            VectorData::Free(chunk.Data, _allocator);
        }
        _chunks.Dispose();
    }

private:
    Allocator _allocator;
    FixedVector<Chunk> _chunks;
};

}  // namespace Korvath::NativeMemory
