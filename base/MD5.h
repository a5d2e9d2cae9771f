#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace ql::base {

// An incremental MD5 digest (RFC 1321): feed blocks with Update, then take
// the 16 bytes with Final, after which the digest starts over. Not
// thread-safe; movable, not copyable.
class MD5 {
public:
    MD5();
    ~MD5();
    MD5(MD5&&) noexcept;
    MD5& operator=(MD5&&) noexcept;
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void Update(std::span<const uint8_t> data);
    void Update(const void* data, size_t size);
    std::array<uint8_t, 16> Final();

    static std::array<uint8_t, 16> Hash(std::span<const uint8_t> data);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace ql::base
