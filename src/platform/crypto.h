#pragma once

#include <memory>

#include "platform/bytes.h"

struct evp_md_ctx_st;

namespace Korvath::Crypto {

/// A digest of data that arrives in blocks.
class Digest {
public:
    enum class Kind { Md5, Sha256 };

    explicit Digest(Kind kind);

    Digest& Append(ByteView block);
    [[nodiscard]] Bytes Finish();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> _context;
};

[[nodiscard]] Bytes Md5(ByteView data);
[[nodiscard]] Bytes Sha256(ByteView data);

/// Bytes that are fit for a secret.
[[nodiscard]] Bytes SecureRandomBytes(int count);

}  // namespace Korvath::Crypto
