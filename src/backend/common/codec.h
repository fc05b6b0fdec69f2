#pragma once

#include "platform/bytes.h"

// Raw LZ4 blocks. A block does not hold its uncompressed size: the caller carries that beside it.
namespace Korvath::Backend::Codec {

inline constexpr int MaxBlockSize = 2 * 1024 * 1024;

/// Empty input stays empty. Throws `ArgumentException` when the block would exceed `MaxBlockSize`.
[[nodiscard]] Bytes Encode(ByteView source);

/// Throws `ArgumentException` unless the whole source is one block of exactly that size. A size that the block cannot
/// have is refused before anything is allocated.
[[nodiscard]] Bytes Decode(ByteView source, int uncompressedSize);

}  // namespace Korvath::Backend::Codec
