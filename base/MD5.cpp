/*
 * Computes MD5 digests through an OpenSSL context held behind a pointer. The constructor starts a
 * digest, Update feeds it and Final ends it and starts the next, so one object can hash several
 * inputs in turn.
 */
#include "base/MD5.h"

#include <openssl/evp.h>

#include "base/Exceptions.h"

namespace ql::base {

struct MD5::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(ctx); }
    void Init() {
        // A failed context allocation also shows up here, as a null ctx.
        if (!ctx || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1)
            throw InvalidOperationException("MD5 is not available.");
    }
};

MD5::MD5() : _impl(std::make_unique<Impl>()) {
    _impl->Init();
}
MD5::~MD5() = default;
MD5::MD5(MD5&&) noexcept = default;
MD5& MD5::operator=(MD5&&) noexcept = default;

void MD5::Update(std::span<const uint8_t> data) {
    Update(data.data(), data.size());
}

void MD5::Update(const void* data, size_t size) {
    if (size == 0)
        return;
    if (EVP_DigestUpdate(_impl->ctx, data, size) != 1)
        throw InvalidOperationException("MD5 update failed.");
}

std::array<uint8_t, 16> MD5::Final() {
    std::array<uint8_t, 16> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(_impl->ctx, digest.data(), &length) != 1 || length != digest.size())
        throw InvalidOperationException("MD5 final failed.");
    // Without this restart, an Update after Final would work on a finished context.
    _impl->Init();
    return digest;
}

std::array<uint8_t, 16> MD5::Hash(std::span<const uint8_t> data) {
    MD5 md5;
    md5.Update(data);
    return md5.Final();
}

}  // namespace ql::base
