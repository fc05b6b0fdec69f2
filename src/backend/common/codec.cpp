#include "backend/common/codec.h"

#include <algorithm>
#include <cstring>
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

/// A size that the block cannot have is refused before anything is allocated.
void EnsureCanHold(ByteView source, int uncompressedSize) {
    EnsureIntact(uncompressedSize > 0 && source.size() <= LZ4_MAX_INPUT_SIZE &&
                 static_cast<std::size_t>(uncompressedSize) <= source.size() * MaxExpansion);
}

/// The first `size` bytes that `block` unpacks to, written to `output`, where LZ4's own partial unpacking takes a slow
/// path that costs about fifteen times the whole: the block is read sequence by sequence, each of its literals and
/// copies checked against what is left of the block and what is written, and the copies of a short distance made in
/// runs that double. False where the block holds fewer or is corrupt before them.
bool UnpackBeginning(ByteView block, std::uint8_t* output, std::size_t size) {
    const auto* input = block.data();
    const auto* const inputEnd = input + block.size();
    auto* written = output;
    auto* const end = output + size;
    // A length of 15 goes on in bytes that add up to 255 each, the last less. A long run of them, as a block of one
    // byte repeated holds, is read eight at a time.
    const auto length = [&](std::size_t first, std::size_t& value) {
        value = first;
        if (first != 15) {
            return true;
        }
        for (std::uint64_t eight = 0; inputEnd - input >= 8; input += 8, value += 8 * 255) {
            std::memcpy(&eight, input, 8);
            if (eight != ~std::uint64_t{0}) {
                break;
            }
        }
        for (;;) {
            if (input == inputEnd) {
                return false;
            }
            const auto more = *input++;
            value += more;
            if (more != 255) {
                return true;
            }
        }
    };
    while (written < end) {
        if (input == inputEnd) {
            return false;
        }
        const auto token = *input++;
        std::size_t literals = 0;
        if (!length(token >> 4, literals)) {
            return false;
        }
        // Literals that the block breaks off within still unpack as far as it goes, as LZ4's own unpacking has them.
        const auto taken =
            std::min({literals, static_cast<std::size_t>(end - written), static_cast<std::size_t>(inputEnd - input)});
        std::memcpy(written, input, taken);
        written += taken;
        if (written == end) {
            return true;
        }
        if (literals > static_cast<std::size_t>(inputEnd - input)) {
            return false;
        }
        input += literals;
        if (inputEnd - input < 2) {
            return false;
        }
        const std::size_t distance = input[0] | (std::size_t{input[1]} << 8);
        input += 2;
        std::size_t copied = 0;
        if (distance == 0 || distance > static_cast<std::size_t>(written - output) || !length(token & 15, copied)) {
            return false;
        }
        // The shortest copy is four bytes.
        copied = std::min(copied + 4, static_cast<std::size_t>(end - written));
        // What is copied repeats what lies `distance` before it, so the run written so far may be copied on whole.
        const auto* const from = written - distance;
        for (auto* const copyEnd = written + copied; written < copyEnd;) {
            const auto run =
                std::min(static_cast<std::size_t>(copyEnd - written), static_cast<std::size_t>(written - from));
            std::memcpy(written, from, run);
            written += run;
        }
    }
    return true;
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
    EnsureCanHold(source, uncompressedSize);
    Bytes output(uncompressedSize);
    EnsureIntact(LZ4_decompress_safe(AsText(source).data(), reinterpret_cast<char*>(output.data()),
                                     static_cast<int>(source.size()), uncompressedSize) == uncompressedSize);
    return output;
}

std::optional<Bytes> DecodeFirst(ByteView source, int size) {
    if (size <= 0 || source.size() > LZ4_MAX_INPUT_SIZE) {
        return std::nullopt;
    }
    Bytes first(static_cast<std::size_t>(size));
    return UnpackBeginning(source, first.data(), first.size()) ? std::optional(std::move(first)) : std::nullopt;
}

Unpacking::Unpacking(ByteView source, int uncompressedSize) : _source(source), _size(uncompressedSize) {
    if (uncompressedSize != 0) {
        EnsureCanHold(source, uncompressedSize);
    }
    _bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(uncompressedSize));
}

void Unpacking::UnpackFirst(int size) {
    EnsureIntact(size >= 0 && size <= _size);
    if (size <= _unpacked) {
        return;
    }
    auto* output = reinterpret_cast<char*>(_bytes.get());
    const auto* input = AsText(_source).data();
    const int sourceSize = static_cast<int>(_source.size());
    // Only the whole is held to the block's exact size; a beginning may be followed by anything.
    EnsureIntact(size == _size ? LZ4_decompress_safe(input, output, sourceSize, size) == size
                               : UnpackBeginning(_source, _bytes.get(), static_cast<std::size_t>(size)));
    _unpacked = size;
}

}  // namespace Korvath::Backend::Codec
