#pragma once

#include <cassert>
#include <cstdint>
#include <ranges>
#include <type_traits>
#include <vector>

#include "native_memory/memory_utility.h"

namespace Korvath::NativeMemory {

namespace Detail {

template <typename Pointer, typename T>
concept PointerTo = std::is_convertible_v<std::remove_pointer_t<Pointer> (*)[], T (*)[]>;

/// A native container that is not a temporary, or a temporary that frees nothing when it goes, as handles do.
template <typename Container>
concept OutlivesExpression =
    std::is_lvalue_reference_v<Container> || std::is_trivially_destructible_v<std::remove_cvref_t<Container>>;

/// A range that is not a temporary, or a temporary whose elements outlive it, as those of views do.
template <typename Range>
concept RangeOutlivesExpression = std::is_lvalue_reference_v<Range> || std::ranges::borrowed_range<Range>;

[[nodiscard]] inline int HashOfBlock(const void* buffer, int length) {
    return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer)) * 397U) ^ length;
}

}  // namespace Detail

/// Walks a slice step by step, for code that cannot use a range-for.
template <typename T>
class Enumerator {
public:
    Enumerator(const T* buffer, int length) : _buffer(buffer), _length(length) {}

    bool MoveNext() { return ++_index < _length; }
    [[nodiscard]] T Current() const { return _buffer[_index]; }
    void Reset() { _index = -1; }

private:
    const T* _buffer;
    int _length;
    int _index = -1;
};

/// A view of elements that somebody else owns; `Slice<const T>` only reads. Bounds are checked by assertion.
///
/// It converts implicitly from other slices, from the native containers, and from `std::vector`, `std::array` and
/// `std::span`. A slice of a temporary that owns its elements lasts only as long as the expression that made it, as an
/// argument does; one kept beyond that is refused when the program is built.
template <typename T>
class Slice {
public:
    using value_type = std::remove_const_t<T>;

private:
    /// A temporary whose elements go with it, which only the constructors marked as bound to it take.
    template <typename Source>
    static constexpr bool IsTemporaryOwner =
        (requires {
            requires Detail::PointerTo<decltype(std::declval<const Source&>().GetPointer()), T>;
        } && !Detail::OutlivesExpression<Source>) || (requires {
            requires Detail::PointerTo<decltype(std::declval<Source&>().data()), T>;
        } && !Detail::RangeOutlivesExpression<Source>);

public:
    constexpr Slice() = default;
    constexpr Slice(T* buffer, int length) : _buffer(buffer), _length(length) {}
    Slice(Slice slice, int start, int length) : _buffer(slice._buffer + start), _length(length) {
        assert(start >= 0 && length >= 0 && start + length <= slice._length);
    }

    template <typename Container>
        requires Detail::PointerTo<decltype(std::declval<const Container&>().GetPointer()), T> &&
                     Detail::OutlivesExpression<Container>
    Slice(Container&& container) : _buffer(container.GetPointer()), _length(container.Length()) {}
    /// A temporary that owns its elements may be viewed while the expression that made it lasts, as an argument; a
    /// slice kept beyond that is refused when the program is built.
    template <typename Container>
        requires Detail::PointerTo<decltype(std::declval<const Container&>().GetPointer()), T> &&
                     (!Detail::OutlivesExpression<Container>)
    Slice(Container&& container [[clang::lifetimebound]])
        : _buffer(container.GetPointer()), _length(container.Length()) {}

    template <typename Range>
        requires Detail::PointerTo<decltype(std::declval<Range&>().data()), T> && Detail::RangeOutlivesExpression<Range>
    Slice(Range&& range) : _buffer(range.data()), _length(static_cast<int>(range.size())) {}
    template <typename Range>
        requires Detail::PointerTo<decltype(std::declval<Range&>().data()), T> &&
                     (!Detail::RangeOutlivesExpression<Range>)
    Slice(Range&& range [[clang::lifetimebound]]) : _buffer(range.data()), _length(static_cast<int>(range.size())) {}

    /// Assigned, such a temporary would be gone before the slice is next read.
    template <typename Source>
        requires IsTemporaryOwner<Source>
    Slice& operator=(Source&& source) = delete;

    [[nodiscard]] int Length() const { return _length; }
    [[nodiscard]] bool IsEmpty() const { return _length == 0; }
    [[nodiscard]] T* GetPointer() const { return _buffer; }
    [[nodiscard]] T* begin() const { return _buffer; }
    [[nodiscard]] T* end() const { return _buffer + _length; }
    [[nodiscard]] Enumerator<value_type> GetEnumerator() const { return {_buffer, _length}; }

    T& operator[](int index) const {
        assert(index >= 0 && index < _length);
        return _buffer[index];
    }
    [[nodiscard]] T& Last() const { return (*this)[_length - 1]; }

    [[nodiscard]] Slice Take(int count) const { return {*this, 0, count}; }
    [[nodiscard]] Slice TakeLast(int count) const { return {*this, _length - count, count}; }

    /// The same memory as elements of another type of the same size.
    template <Unmanaged TCast>
    [[nodiscard]] auto Reinterpret() const {
        static_assert(sizeof(TCast) == sizeof(T) && alignof(TCast) <= alignof(T));
        using Target = std::conditional_t<std::is_const_v<T>, const TCast, TCast>;
        return Slice<Target>(reinterpret_cast<Target*>(_buffer), _length);
    }

    /// Moves the tail down over `count` elements. The length stays: the owner shortens its own.
    void Erase(int index, int count) const {
        assert(index >= 0 && count >= 0 && index + count <= _length);
        MemoryUtility::MemMove(_buffer + index, _buffer + index + count, LayoutOf<T>.Bytes(_length - index - count));
    }

    void ClearMemory() const { MemoryUtility::MemClear(_buffer, LayoutOf<T>.Bytes(_length)); }

    void Set(const value_type& value) const {
        for (T& element : *this) {
            element = value;
        }
    }

    /// Fills this slice from the start of `source`, which may be longer and must not overlap it.
    void CopyFrom(Slice<const value_type> source) const {
        assert(source.Length() >= _length);
        MemoryUtility::MemCpy(_buffer, source.GetPointer(), LayoutOf<T>.Bytes(_length));
    }
    void CopyTo(Slice<value_type> target) const { target.Take(_length).CopyFrom(*this); }

    /// `target[i]` becomes the element at `indices[i]`.
    void Select(Slice<const int> indices, Slice<value_type> target) const {
        for (int i = 0; i < indices.Length(); ++i) {
            target[i] = (*this)[indices[i]];
        }
    }

    [[nodiscard]] std::vector<value_type> ToArray() const { return std::vector<value_type>(begin(), end()); }
    [[nodiscard]] int GetHashCode() const { return Detail::HashOfBlock(_buffer, _length); }

private:
    T* _buffer = nullptr;
    int _length = 0;
};

/// One variable as a batch of one.
template <typename T>
[[nodiscard]] Slice<T> AsSlice(T& value) {
    return {&value, 1};
}

}  // namespace Korvath::NativeMemory
