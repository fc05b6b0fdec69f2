#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace Korvath::Bindings {

[[noreturn]] void ThrowIndexOutOfRange();

/// Throws `IndexOutOfRangeException` for an index outside the array.
template <typename Array>
[[nodiscard]] auto& ElementAt(Array& array, int index) {
    if (static_cast<std::size_t>(index) >= array.size()) {
        ThrowIndexOutOfRange();
    }
    return array[index];
}

/// A view of part of an array. A shared array is kept alive by its views; a named vector is viewed where it stands and
/// must outlive them. Indexes are checked against the array, not against the view.
template <typename T>
class ArraySlice {
public:
    using Array = std::shared_ptr<const std::vector<T>>;

    ArraySlice() = default;
    ArraySlice(Array array, int offset, int length) : _array(std::move(array)), _offset(offset), _length(length) {}
    explicit ArraySlice(Array array) : _array(std::move(array)), _length(static_cast<int>(_array->size())) {}
    explicit ArraySlice(std::vector<T> items) : ArraySlice(std::make_shared<const std::vector<T>>(std::move(items))) {}

    [[nodiscard]] int Length() const { return _length; }
    [[nodiscard]] const T& operator[](int index) const {
        if (!_array) {
            ThrowIndexOutOfRange();
        }
        return ElementAt(*_array, _offset + index);
    }

    /// Drops the first `offset` elements.
    [[nodiscard]] ArraySlice Take(int offset) const { return GetSubSlice(offset, _length - offset); }
    [[nodiscard]] ArraySlice GetSubSlice(int offset, int length) const { return {_array, _offset + offset, length}; }
    [[nodiscard]] std::vector<T> ToArray() const { return {begin(), end()}; }

    /// The elements, borrowed. Throws `IndexOutOfRangeException` if the view reaches outside its array.
    [[nodiscard]] std::span<const T> Items() const {
        if (_length == 0) {
            return {};
        }
        if (!_array || _offset < 0 || _length < 0 || _length > std::ssize(*_array) - _offset) {
            ThrowIndexOutOfRange();
        }
        return {_array->data() + _offset, static_cast<std::size_t>(_length)};
    }
    [[nodiscard]] const T* begin() const { return Items().data(); }
    [[nodiscard]] const T* end() const { return begin() + _length; }

private:
    Array _array;
    int _offset = 0;
    int _length = 0;
};

inline namespace ArraySliceExtensions {

// A slice views its array in place and copies nothing: a shared array stays alive while it is viewed, a named vector
// must outlive its slices, and a temporary vector is moved into the slice.

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(std::shared_ptr<const std::vector<T>> array, int offset = 0) {
    return ArraySlice<T>(std::move(array)).Take(offset);
}

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(std::shared_ptr<const std::vector<T>> array, int offset, int length) {
    return ArraySlice<T>(std::move(array)).GetSubSlice(offset, length);
}

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(const std::shared_ptr<std::vector<T>>& array, int offset = 0) {
    return AsSlice(std::shared_ptr<const std::vector<T>>(array), offset);
}

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(const std::shared_ptr<std::vector<T>>& array, int offset, int length) {
    return AsSlice(std::shared_ptr<const std::vector<T>>(array), offset, length);
}

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(std::vector<T>&& array, int offset = 0) {
    return ArraySlice<T>(std::move(array)).Take(offset);
}

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(std::vector<T>&& array, int offset, int length) {
    return ArraySlice<T>(std::move(array)).GetSubSlice(offset, length);
}

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(const std::vector<T>& array, int offset = 0) {
    // Shares no ownership: the view points at the vector itself, so it follows the vector's elements.
    return AsSlice(std::shared_ptr<const std::vector<T>>(std::shared_ptr<const void>(), &array), offset);
}

template <typename T>
[[nodiscard]] ArraySlice<T> AsSlice(const std::vector<T>& array, int offset, int length) {
    return AsSlice(std::shared_ptr<const std::vector<T>>(std::shared_ptr<const void>(), &array), offset, length);
}

template <typename Array>
[[nodiscard]] auto TakeSlice(Array&& array, int length) {
    return AsSlice(std::forward<Array>(array), 0, length);
}

}  // namespace ArraySliceExtensions

/// An append-only vector that hands out views. A view keeps its elements when the vector grows, but not when it is
/// cleared.
template <typename T>
class ManagedVector {
public:
    explicit ManagedVector(int capacity) : _items(std::make_shared<std::vector<T>>(std::max(capacity, 1))) {}
    ManagedVector(const ManagedVector&) = delete;
    ManagedVector& operator=(const ManagedVector&) = delete;

    [[nodiscard]] int Length() const { return _length; }

    /// Room for this many elements in all. Views handed out before keep the storage they had.
    void Reserve(int capacity) {
        if (capacity > std::ssize(*_items)) {
            auto grown = std::make_shared<std::vector<T>>(capacity);
            std::ranges::copy(*_items, grown->begin());
            _items = std::move(grown);
        }
    }

    void Add(T value) {
        if (_length == std::ssize(*_items)) {
            auto grown = std::make_shared<std::vector<T>>(_items->size() * 2);
            std::ranges::copy(*_items, grown->begin());
            _items = std::move(grown);
        }
        (*_items)[_length++] = std::move(value);
    }

    void Clear() {
        std::fill_n(_items->begin(), _length, T{});
        _length = 0;
    }

    [[nodiscard]] ArraySlice<T> GetRange(int start, int count) const { return {_items, start, count}; }

private:
    std::shared_ptr<std::vector<T>> _items;
    int _length = 0;
};

}  // namespace Korvath::Bindings
