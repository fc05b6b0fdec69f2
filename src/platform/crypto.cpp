#include "platform/crypto.h"

#include <algorithm>
#include <array>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pthread.h>

#include "platform/errors.h"

namespace Korvath::Crypto {
namespace {

void Check(int result) {
    if (result != 1) {
        throw InvalidOperationException("The cryptography library failed.");
    }
}

/// The algorithm, looked up once: looking it up again for each digest cost more than digesting a short text.
const EVP_MD* Algorithm(Digest::Kind kind) {
    static const auto* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    static const auto* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    const auto* algorithm = kind == Digest::Kind::Md5 ? md5 : sha256;
    Check(algorithm != nullptr);
    return algorithm;
}

/// Secret bytes drawn a block at a time, each handed out once and wiped from the block as it is. A child process
/// draws its own rather than those that its parent may hand out too.
class RandomPool {
public:
    RandomPool() = default;
    RandomPool(const RandomPool&) = delete;
    RandomPool& operator=(const RandomPool&) = delete;
    ~RandomPool() { Empty(); }

    void Take(std::uint8_t* into, std::size_t count) {
        while (count > 0) {
            if (_next == _block.size()) {
                Check(RAND_bytes(_block.data(), static_cast<int>(_block.size())));
                _next = 0;
            }
            const auto taken = std::min(count, _block.size() - _next);
            std::copy_n(_block.begin() + static_cast<std::ptrdiff_t>(_next), taken, into);
            OPENSSL_cleanse(_block.data() + _next, taken);
            _next += taken;
            into += taken;
            count -= taken;
        }
    }

    void Empty() {
        OPENSSL_cleanse(_block.data(), _block.size());
        _next = _block.size();
    }

private:
    std::array<std::uint8_t, 1024> _block{};
    std::size_t _next = _block.size();
};

thread_local RandomPool Pool;

}  // namespace

Digest::Digest(Kind kind) : _context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    Check(_context && EVP_DigestInit_ex(_context.get(), Algorithm(kind), nullptr));
}

Digest& Digest::Append(ByteView block) {
    Check(EVP_DigestUpdate(_context.get(), block.data(), block.size()));
    return *this;
}

Bytes Digest::Finish() {
    Bytes digest(EVP_MD_CTX_get_size(_context.get()));
    Check(EVP_DigestFinal_ex(_context.get(), digest.data(), nullptr));
    return digest;
}

Bytes Md5(ByteView data) {
    return Digest(Digest::Kind::Md5).Append(data).Finish();
}

Bytes Sha256(ByteView data) {
    return Digest(Digest::Kind::Sha256).Append(data).Finish();
}

Bytes SecureRandomBytes(int count) {
    // Only the thread that forks lives on in the child.
    static const int forgetsInChild = pthread_atfork(nullptr, nullptr, [] { Pool.Empty(); });
    (void)forgetsInChild;
    Bytes bytes(count);
    Pool.Take(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace Korvath::Crypto
