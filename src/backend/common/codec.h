#pragma once

#include <memory>
#include <optional>

#include "platform/bytes.h"

// Raw LZ4 blocks. A block does not hold its uncompressed size: the caller carries that beside it.
namespace Korvath::Backend::Codec {

inline constexpr int MaxBlockSize = 2 * 1024 * 1024;

/// Empty input stays empty. Throws `ArgumentException` when the block would exceed `MaxBlockSize`.
[[nodiscard]] Bytes Encode(ByteView source);

/// Throws `ArgumentException` unless the whole source is one block of exactly that size. A size that the block cannot
/// have is refused before anything is allocated.
[[nodiscard]] Bytes Decode(ByteView source, int uncompressedSize);

/// The first `size` bytes that a block unpacks to, unpacking no further and taking no more memory, however large the
/// block says it is, as `Unpacking` unpacks a beginning; none where the block holds fewer or is corrupt before them.
[[nodiscard]] std::optional<Bytes> DecodeFirst(ByteView source, int size);

/// A block unpacked from its start only as far as a reader asks, into memory that is not filled first, so that a reader
/// that needs only its beginning pays for no more than that, however much more the block holds.
class Unpacking {
public:
    /// Throws `ArgumentException` for a size that the block cannot have, as `Decode` does, before anything is
    /// allocated.
    Unpacking(ByteView source, int uncompressedSize);

    /// Unpacks the first `size` bytes, those unpacked already again. Throws `ArgumentException` where the block holds
    /// fewer or is corrupt before them, and for the whole size, as `Decode` does, unless the whole source is one block
    /// of exactly that size.
    void UnpackFirst(int size);
    void UnpackWhole() { UnpackFirst(_size); }

    /// Where the whole block goes, of which only the first `UnpackedSize()` bytes are unpacked yet: the rest holds
    /// nothing to be read.
    [[nodiscard]] ByteView Block() const { return {_bytes.get(), static_cast<std::size_t>(_size)}; }
    [[nodiscard]] int UnpackedSize() const { return _unpacked; }
    [[nodiscard]] bool IsWhole() const { return _unpacked == _size; }

private:
    ByteView _source;
    int _size = 0;
    int _unpacked = 0;
    std::unique_ptr<std::uint8_t[]> _bytes;
};

}  // namespace Korvath::Backend::Codec
