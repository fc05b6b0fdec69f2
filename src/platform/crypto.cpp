#include "platform/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/errors.h"

namespace Korvath::Crypto {
namespace {

void Check(int result) {
    if (result != 1) {
        throw InvalidOperationException("The cryptography library failed.");
    }
}

}  // namespace

Digest::Digest(Kind kind) : _context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    Check(_context && EVP_DigestInit_ex(_context.get(), kind == Kind::Md5 ? EVP_md5() : EVP_sha256(), nullptr));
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
    Bytes bytes(count);
    Check(RAND_bytes(bytes.data(), count));
    return bytes;
}

}  // namespace Korvath::Crypto
