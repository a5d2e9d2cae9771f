#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "protocol/ProtocolException.h"

namespace ql {

// A FlatBuffers buffer from outside whose root table T has passed the
// verifier, so that every field read afterwards stays inside the buffer.
// Bytes that sit at an address unfit for the buffer's 8-byte scalars (nested
// buffers inside byte vectors are only 4-aligned) are copied into storage of
// its own; aligned bytes are used in place, so the caller keeps them alive
// for as long as Root() is used. Move-only; immutable once opened, so it may
// be read from any thread.
template <class T>
class VerifiedBuffer {
public:
    VerifiedBuffer() = default;
    VerifiedBuffer(VerifiedBuffer&&) noexcept = default;
    VerifiedBuffer& operator=(VerifiedBuffer&&) noexcept = default;

    // Throws ProtocolException naming `what` when the bytes do not hold a
    // valid buffer with a T at its root.
    static VerifiedBuffer Open(std::span<const uint8_t> bytes, const char* what) {
        VerifiedBuffer buffer;
        const uint8_t* data = bytes.data();
        if (reinterpret_cast<uintptr_t>(data) % alignof(flatbuffers::largest_scalar_t) != 0) {
            buffer._copy.reset(new uint64_t[(bytes.size() + 7) / 8]);
            std::memcpy(buffer._copy.get(), data, bytes.size());
            data = reinterpret_cast<const uint8_t*>(buffer._copy.get());
        }
        flatbuffers::Verifier verifier(data, bytes.size());
        if (bytes.size() < sizeof(flatbuffers::uoffset_t) || !verifier.VerifyBuffer<T>(nullptr)) {
            throw ProtocolException(std::string(what) + " is not a valid buffer (" +
                                    std::to_string(bytes.size()) + " bytes).");
        }
        buffer._root = flatbuffers::GetRoot<T>(data);
        return buffer;
    }

    // A nested buffer carried in a byte vector of a verified table.
    static VerifiedBuffer Open(const flatbuffers::Vector<uint8_t>* bytes, const char* what) {
        if (bytes == nullptr) {
            throw ProtocolException(std::string(what) + " is missing.");
        }
        return Open(std::span<const uint8_t>(bytes->data(), bytes->size()), what);
    }

    const T* Root() const { return _root; }
    const T* operator->() const { return _root; }
    explicit operator bool() const { return _root != nullptr; }

private:
    std::unique_ptr<uint64_t[]> _copy;
    const T* _root = nullptr;
};

}  // namespace ql
