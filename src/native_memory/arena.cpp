#include "native_memory/arena.h"

#include <algorithm>
#include <utility>

#include "native_memory/array.h"
#include "platform/errors.h"
#include "platform/unhandled.h"

#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KORVATH_POISON(address, size) __asan_poison_memory_region(address, static_cast<std::size_t>(size))
#define KORVATH_UNPOISON(address, size) __asan_unpoison_memory_region(address, static_cast<std::size_t>(size))
#else
#define KORVATH_POISON(address, size) ((void)(address), (void)(size))
#define KORVATH_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace Korvath::NativeMemory {
namespace {

constexpr std::int64_t MaxBlockSize = Arena::MaxBlockBytes;

}  // namespace

/// The state that all handles of one arena share. Pages behind the position are in use, those after it are spare.
/// A page starts at the largest alignment there is, so aligning an offset aligns the address.
struct ArenaData : ArenaCursor {
    using Page = Array<std::byte>;

    ArenaData(int minPageSize, Allocator allocator) : MinPageSize(minPageSize), Kind(allocator) {
        AddPage(minPageSize);
        PointAtPosition();
    }

    /// The cursor follows the page that the position lies in.
    void PointAtPosition() {
        PageStart = Pages[Position.PageIndex].GetPointer();
        PageLength = Pages[Position.PageIndex].Length();
    }

    void* AllocateBlock(int size, int align) {
        int offset = (Position.PageOffset + align - 1) & -align;
        if (std::int64_t{offset} + size >= Pages[Position.PageIndex].Length()) {
            MoveToPageOf(size);
            offset = 0;
        }
        Position.PageOffset = offset + size;
        std::byte* block = Pages[Position.PageIndex].GetPointer() + offset;
        KORVATH_UNPOISON(block, size);
        return block;
    }

    void Rollback(ArenaPosition target) {
        for (int index = target.PageIndex; index <= Position.PageIndex; ++index) {
            const int start = index == target.PageIndex ? target.PageOffset : 0;
            const int end = index == Position.PageIndex ? Position.PageOffset : Pages[index].Length();
            KORVATH_POISON(Pages[index].GetPointer() + start, end - start);
        }
        Position = target;
        PointAtPosition();
    }

    void MoveToPageOf(int size) {
        auto chosen = std::find_if(Pages.begin() + Position.PageIndex + 1, Pages.end(),
                                   [size](const Page& page) { return size <= page.Length(); });
        if (chosen == Pages.end()) {
            AddPage(std::max(MinPageSize, CollectionUtility::CeilPow2(size)));
            chosen = Pages.end() - 1;
        }
        // An empty current page becomes a spare one instead of lying unused between pages in use.
        Position.PageIndex += Position.PageOffset != 0 ? 1 : 0;
        std::swap(*chosen, Pages[Position.PageIndex]);
        PointAtPosition();
    }

    void Reserve(int bytes) {
        // A block never ends at the end of its page, but the largest one fills a page of its own.
        const auto wanted = static_cast<int>(std::min(std::int64_t{bytes} + 1, MaxBlockSize));
        const bool isSpare =
            std::any_of(Pages.begin() + std::min<std::ptrdiff_t>(Position.PageIndex + 1, std::ssize(Pages)),
                        Pages.end(), [wanted](const Page& page) { return wanted <= page.Length(); });
        if (!isSpare) {
            AddPage(std::max(MinPageSize, CollectionUtility::CeilPow2(wanted)));
        }
    }

    void AddPage(int size) {
        const Page& page = Pages.emplace_back(size, Kind);
        KORVATH_POISON(page.GetPointer(), size);
    }

    int MinPageSize;
    Allocator Kind;
    std::vector<Page> Pages;
};

namespace {

constexpr const char* RollbackBehind = "Arena rollback position behind actual position";

}  // namespace

ArenaScope::~ArenaScope() {
    if (_data == nullptr || _isDisposed) {
        return;
    }
    auto& data = static_cast<ArenaData&>(*_data);
    if (data.Position < _position) {
        // A scope that ended out of order, or after a `Clear`: the blocks of the scopes around it are gone already.
        assert(false && "Arena rollback position behind actual position");
        ReportUnhandled(std::make_exception_ptr(InvalidOperationException(RollbackBehind)));
        return;
    }
    data.Rollback(_position);
}

void ArenaScope::Dispose() {
    _isDisposed = true;
    if (_data == nullptr) {
        return;
    }
    auto& data = static_cast<ArenaData&>(*_data);
    if (data.Position < _position) {
        throw InvalidOperationException(RollbackBehind);
    }
    data.Rollback(_position);
}

Arena::Arena(int minPageSize, Allocator allocator) : _data(new ArenaData(minPageSize, allocator)) {}

void Arena::Dispose() {
    delete static_cast<ArenaData*>(std::exchange(_data, nullptr));
}

void Arena::Clear() const {
    State().Rollback({});
}

void Arena::Reserve(int bytes) const {
    if (bytes > MaxBlockSize) {
        throw ArgumentOutOfRangeException("An arena block holds 0 to 2^30 bytes", "bytes");
    }
    if (bytes > 0) {
        State().Reserve(bytes);
    }
}

int Arena::PagesCount() const {
    return static_cast<int>(State().Pages.size());
}

void Arena::ThrowMissing() {
    throw MissingObjectException("The arena is not allocated");
}

ArenaData& Arena::State() const {
    return static_cast<ArenaData&>(Cursor());
}

void* Arena::TakeBlock(ElementLayout layout, int count) const {
    if (count == 0) {
        return nullptr;
    }
    const auto size = layout.Bytes(count);
    if (size < 0 || size > MaxBlockSize) {
        throw ArgumentOutOfRangeException("An arena block holds 0 to 2^30 bytes", "count");
    }
    return State().AllocateBlock(static_cast<int>(size), layout.Alignment);
}

}  // namespace Korvath::NativeMemory
