#include "backend/common/codec.h"

#include <mutex>

#include <lz4.h>

#include "backend/common/ensure.h"
#include "platform/immortal.h"

namespace Korvath::Backend::Codec {
namespace {

/// One byte of a block stands for at most this many bytes of output.
constexpr std::size_t MaxExpansion = 255;

void EnsureIntact(bool condition) {
    if (!condition) {
        throw ArgumentException("LZ4 block is corrupted, or invalid length has been given.");
    }
}

}  // namespace

Bytes Encode(ByteView source) {
    if (source.empty()) {
        return {};
    }
    constexpr std::string_view TooLarge = "The data is too large for one LZ4 block.";
    Ensure::That(source.size() <= LZ4_MAX_INPUT_SIZE, "source", TooLarge);

    static Immortal<std::mutex> mutex;
    static Immortal<std::vector<char>> buffer(MaxBlockSize);
    const std::scoped_lock lock(*mutex);
    const int size =
        LZ4_compress_default(AsText(source).data(), buffer->data(), static_cast<int>(source.size()), MaxBlockSize);
    Ensure::That(size > 0, "source", TooLarge);
    return {buffer->begin(), buffer->begin() + size};
}

Bytes Decode(ByteView source, int uncompressedSize) {
    if (uncompressedSize == 0) {
        return {};
    }
    EnsureIntact(uncompressedSize > 0 && source.size() <= LZ4_MAX_INPUT_SIZE &&
                 static_cast<std::size_t>(uncompressedSize) <= source.size() * MaxExpansion);
    Bytes output(uncompressedSize);
    EnsureIntact(LZ4_decompress_safe(AsText(source).data(), reinterpret_cast<char*>(output.data()),
                                     static_cast<int>(source.size()), uncompressedSize) == uncompressedSize);
    return output;
}

}  // namespace Korvath::Backend::Codec
