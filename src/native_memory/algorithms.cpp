/*
 * Copies fixed-size rows as raw bytes, picking or placing them by flags or by lists of row
 * numbers. Filtering packs the flagged rows to the front, expanding opens gaps in place, and
 * gathering, scattering and transferring share one copy loop that differs only in how a step maps
 * to a source and a target row. The functions after these test, count and combine flags or shift
 * numbers. No state is kept between calls, and callers supply every buffer, with lengths and
 * positions in rows and `itemSize` in bytes.
 */
#include "native_memory/algorithms.h"

namespace Korvath::NativeMemory {
namespace {

/// The position of the first flag equal to `value` from `start` on, or `length`.
int Find(const bool* flags, int start, int length, bool value) {
    // An empty range must not reach `memchr`, which needs a valid pointer even for zero bytes.
    if (start == length) {
        return length;
    }
    const void* found = std::memchr(flags + start, value, static_cast<std::size_t>(length - start));
    return found != nullptr ? static_cast<int>(static_cast<const bool*>(found) - flags) : length;
}

void MoveItems(int itemSize, void* data, std::int64_t from, std::int64_t to, std::int64_t count) {
    auto* bytes = static_cast<std::byte*>(data);
    if (from != to) {
        MemoryUtility::MemMove(bytes + to * itemSize, bytes + from * itemSize, count * itemSize);
    }
}

/// The common row sizes are constants here, so that their copies are plain loads and stores.
template <typename From, typename To>
void CopyItems(int itemSize, int count, const void* source, From from, void* target, To to) {
    // `size` is either an `integral_constant`, known at compile time, or a plain run-time number.
    // `memcpy` requires that a source row and its target row do not overlap.
    const auto copy = [=](auto size) {
        for (int i = 0; i < count; ++i) {
            std::memcpy(static_cast<std::byte*>(target) + static_cast<std::size_t>(to(i)) * size,
                        static_cast<const std::byte*>(source) + static_cast<std::size_t>(from(i)) * size, size);
        }
    };
    switch (itemSize) {
        case 1: return copy(std::integral_constant<std::size_t, 1>{});
        case 4: return copy(std::integral_constant<std::size_t, 4>{});
        case 8: return copy(std::integral_constant<std::size_t, 8>{});
        case 12: return copy(std::integral_constant<std::size_t, 12>{});
        default: return copy(static_cast<std::size_t>(itemSize));
    }
}

constexpr auto InOrder = [](int i) { return i; };

auto Through(Slice<const int> indices) {
    return [indices](int i) { return indices[i]; };
}

}  // namespace

int Algorithms::Filter(int itemSize, int length, const void* source, const bool* filter, void* target) {
    const auto* from = static_cast<const std::byte*>(source);
    auto* to = static_cast<std::byte*>(target);
    int kept = 0;
    // A few words go one by one, each copied whether it is kept or not, where the search for stretches would cost a
    // call or two of its own for each.
    if (constexpr int MostCopiedOneByOne = 64; length <= MostCopiedOneByOne && itemSize == 4) {
        for (int i = 0; i < length; ++i) {
            // A dropped row leaves `kept` as it was, so the next row overwrites it: flags 1, 0, 1
            // over A, B, C end as A, C. A dropped last row is still written, so `target` needs
            // room for it past the kept ones.
            std::memmove(to + std::int64_t{kept} * 4, from + std::int64_t{i} * 4, 4);
            kept += BoolToInt::Convert(filter[i]);
        }
        return kept;
    }
    for (int start = Find(filter, 0, length, true); start < length;) {
        const int end = Find(filter, start, length, false);
        // Flags 0, 1, 1, 0, 1 move rows 1 and 2 to 0, then row 4 to 2. In place, a kept stretch at
        // the very start is already where it belongs.
        if (from + std::int64_t{start} * itemSize != to + std::int64_t{kept} * itemSize) {
            MemoryUtility::MemMove(to + std::int64_t{kept} * itemSize, from + std::int64_t{start} * itemSize,
                                   std::int64_t{end - start} * itemSize);
        }
        kept += end - start;
        start = Find(filter, end, length, true);
    }
    return kept;
}

// Works in place because `kept` never passes the row being read. Rows past the returned count hold
// leftovers.
int Algorithms::Reduce(int itemSize, int length, void* data, const bool* filter) {
    return Filter(itemSize, length, data, filter, data);
}

// `indices` are the gaps' positions in the expanded layout, strictly ascending, and `data` needs
// room for both lengths together. Working from the back keeps unmoved rows from being overwritten:
// A, B, C with gaps 1 and 3 moves C to 4, then B to 2. The gaps keep stale bytes.
void Algorithms::Expand(int itemSize, int dataLength, void* data, int indicesLength, const int* indices) {
    int end = dataLength + indicesLength;
    int unmoved = dataLength;
    // Rows before the first gap stay put, so the loop ends once only those remain.
    for (int k = indicesLength - 1; k >= 0 && unmoved > indices[0]; --k) {
        const int count = end - indices[k] - 1;
        unmoved -= count;
        MoveItems(itemSize, data, unmoved, indices[k] + 1, count);
        end = indices[k];
    }
}

void Algorithms::Gather(int itemSize, const void* source, Slice<const int> indices, void* target) {
    CopyItems(itemSize, indices.Length(), source, Through(indices), target, InOrder);
}

// With a repeated index the later row wins, and target rows not named keep their content.
void Algorithms::Scatter(int itemSize, const void* source, Slice<const int> indices, void* target) {
    CopyItems(itemSize, indices.Length(), source, InOrder, target, Through(indices));
}

// `targets` sets the count, so `sources` must be at least as long.
void Algorithms::Transfer(int itemSize, const void* source, Slice<const int> sources, void* target,
                          Slice<const int> targets) {
    CopyItems(itemSize, targets.Length(), source, Through(sources), target, Through(targets));
}

int CountTrue(Slice<const bool> filter) {
    int count = 0;
    for (const bool flag : filter) {
        count += BoolToInt::Convert(flag);
    }
    return count;
}

// False for an empty filter, since `Find` returns the length when nothing matches.
bool HasAnyFalse(Slice<const bool> filter) {
    return Find(filter.GetPointer(), 0, filter.Length(), false) != filter.Length();
}

bool HasAnyTrue(Slice<const bool> filter) {
    return Find(filter.GetPointer(), 0, filter.Length(), true) != filter.Length();
}

// Changes `filter` itself, and `otherFilter` must be at least as long.
Slice<bool> And(Slice<bool> filter, Slice<const bool> otherFilter) {
    for (int i = 0; i < filter.Length(); ++i) {
        filter[i] &= otherFilter[i];
    }
    return filter;
}

void Add(Slice<int> values, int value) {
    for (int& element : values) {
        // Unsigned addition wraps on overflow, where signed addition would be undefined.
        element = static_cast<int>(static_cast<unsigned>(element) + static_cast<unsigned>(value));
    }
}

}  // namespace Korvath::NativeMemory
