#pragma once

#include <cassert>
#include <compare>
#include <cstddef>

#include "native_memory/algorithms.h"
#include "native_memory/reducer.h"
#include "native_memory/slice.h"

namespace Korvath::NativeMemory {

struct ArenaData;

/// Where an arena's next block is tried first.
struct ArenaPosition {
    int PageIndex = 0;
    int PageOffset = 0;

    auto operator<=>(const ArenaPosition&) const = default;
};

/// The part of an arena's shared state that a take reads: the position and the page that it lies in. A block that
/// fits that page is a pointer bump at the caller; everything else goes to the arena's own code.
struct ArenaCursor {
    ArenaPosition Position;
    std::byte* PageStart = nullptr;
    int PageLength = 0;
};

/// Gives back everything taken from an arena since the scope was entered. Scopes end innermost first.
class [[nodiscard]] ArenaScope {
public:
    ArenaScope() = default;
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;
    ~ArenaScope();

    /// Ends the scope early. Throws `InvalidOperationException` if the arena was already rolled back further.
    void Dispose();

private:
    friend class Arena;
    ArenaScope(ArenaCursor* data, ArenaPosition position) : _data(data), _position(position) {}

    ArenaCursor* _data = nullptr;
    ArenaPosition _position;
    bool _isDisposed = false;
};

/// Scratch memory in pages. Taking is a pointer bump; nothing is freed until a scope rolls back, and pages are kept.
///
/// This is a handle: copies share one position, and exactly one of them is disposed (see `OwnedArena`). A default
/// handle owns no pages: besides `Dispose` and empty takes, using it throws `MissingObjectException`.
class Arena {
public:
    static constexpr int DefaultMinPageSize = 256;
    /// The largest block, and so the most that `Reserve` takes.
    static constexpr int MaxBlockBytes = 1 << 30;

    Arena() = default;
    Arena(int minPageSize, Allocator allocator);
    explicit Arena(Allocator allocator) : Arena(DefaultMinPageSize, allocator) {}

    void Dispose();

    ArenaScope EnterScope() const { return {_data, Position()}; }
    /// Gives back every block.
    void Clear() const;
    /// Adds a spare page of at least this many bytes unless a spare one already holds them, so that the blocks that
    /// fill the current page and that one come without allocating. More than `MaxBlockBytes` throws
    /// `ArgumentOutOfRangeException`.
    void Reserve(int bytes) const;

    [[nodiscard]] ArenaPosition Position() const { return Cursor().Position; }
    [[nodiscard]] int PagesCount() const;

    /// The block is uninitialised and lives until the enclosing scope ends. A count of zero gives null.
    [[nodiscard]] void* TakeBytes(ElementLayout layout, int count) const {
        assert(layout.Alignment <= MemoryUtility::MaxAlignment);
        // Under the address sanitizer every block is unpoisoned by the arena's own code.
#if !defined(__has_feature) || !__has_feature(address_sanitizer)
        if (_data != nullptr && count > 0) {
            const std::int64_t size = layout.Bytes(count);
            const int offset = (_data->Position.PageOffset + layout.Alignment - 1) & -layout.Alignment;
            if (offset + size < _data->PageLength) {
                _data->Position.PageOffset = offset + static_cast<int>(size);
                return _data->PageStart + offset;
            }
        }
#endif
        return TakeBlock(layout, count);
    }

    template <Unmanaged T>
    [[nodiscard]] T* TakeRaw(int count) const {
        return static_cast<T*>(TakeBytes(LayoutOf<T>, count));
    }

    template <Unmanaged T>
    [[nodiscard]] Slice<T> Take(int count) const {
        return {TakeRaw<T>(count), count};
    }

    /// Every byte is zero.
    template <Unmanaged T>
    [[nodiscard]] Slice<T> TakeClean(int length) const {
        const auto block = Take<T>(length);
        block.ClearMemory();
        return block;
    }

    template <Unmanaged T>
    [[nodiscard]] Slice<T> TakeRepeated(int count, T value) const {
        const auto block = Take<T>(count);
        block.Set(value);
        return block;
    }

    template <Unmanaged T>
    [[nodiscard]] Slice<std::remove_const_t<T>> TakeCopy(Slice<T> slice) const {
        const auto block = Take<std::remove_const_t<T>>(slice.Length());
        block.CopyFrom(slice);
        return block;
    }

    /// Element i is `source[indices[i]]`.
    template <Unmanaged T>
    [[nodiscard]] Slice<std::remove_const_t<T>> TakeSelection(Slice<T> source, Slice<const int> indices) const {
        const auto block = Take<std::remove_const_t<T>>(indices.Length());
        source.Select(indices, block);
        return block;
    }

    /// The elements whose flag is true, in order.
    template <Unmanaged T>
    [[nodiscard]] Slice<std::remove_const_t<T>> TakeFiltered(Slice<T> source, Slice<const bool> filter) const {
        assert(filter.Length() >= source.Length());
        const auto block = Take<std::remove_const_t<T>>(source.Length());
        return block.Take(Algorithms::Filter(sizeof(T), source.Length(), source.GetPointer(), filter.GetPointer(),
                                             block.GetPointer()));
    }

    template <Unmanaged... Ts>
    [[nodiscard]] Reducer<Ts...> CreateReducer(int capacity) const {
        return Reducer<Ts...>{capacity, TakeRaw<Ts>(capacity)...};
    }

private:
    [[nodiscard]] ArenaCursor& Cursor() const {
        if (_data == nullptr) {
            ThrowMissing();
        }
        return *_data;
    }
    [[nodiscard]] ArenaData& State() const;
    [[noreturn]] static void ThrowMissing();
    /// A take that does not fit the page in use, or that fails.
    [[nodiscard]] void* TakeBlock(ElementLayout layout, int count) const;

    ArenaCursor* _data = nullptr;
};

/// The one copy of an `Arena` that disposes it.
class OwnedArena : public Arena {
public:
    explicit OwnedArena(Allocator allocator = Allocator::Persistent, int minPageSize = DefaultMinPageSize)
        : Arena(minPageSize, allocator) {}
    OwnedArena(const OwnedArena&) = delete;
    OwnedArena& operator=(const OwnedArena&) = delete;
    ~OwnedArena() { Dispose(); }
};

}  // namespace Korvath::NativeMemory
