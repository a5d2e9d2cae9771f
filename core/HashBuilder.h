#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Guid.h"

namespace ql {

// An incremental 64-bit FNV-1a hash. Text is folded one UTF-16 code unit at
// a time (the whole 16-bit unit XORed in), so identities made from text
// depend on this rule rather than on any byte encoding of the text. A plain
// value: copy it to fork a hash; not shared between threads.
class HashBuilder {
public:
    static constexpr uint64_t OffsetBasis = 0xCBF29CE484222325ull;
    static constexpr uint64_t FnvPrime = 0x100000001B3ull;

    static HashBuilder Create() { return HashBuilder(OffsetBasis); }
    static HashBuilder Create(uint64_t hash) { return HashBuilder(hash); }

    // The text is UTF-8; no text folds a single 0 unit, the empty text nothing.
    HashBuilder& AddString(std::optional<std::string_view> value);
    HashBuilder& AddBool(bool value) { return Fold(value ? 1u : 0u); }
    HashBuilder& AddByte(uint8_t value) { return Fold(value); }
    HashBuilder& AddInt(int32_t value) { return AddUInt(static_cast<uint32_t>(value)); }
    HashBuilder& AddUInt(uint32_t value);
    HashBuilder& AddULong(uint64_t value);
    HashBuilder& AddGuid(const base::Guid& guid);

    // Any 8-bit-per-channel colour with r, g, b and a members.
    template <class Color32>
    HashBuilder& AddColor(const Color32& color) {
        return AddByte(color.r).AddByte(color.g).AddByte(color.b).AddByte(color.a);
    }

    uint64_t ToHash() const { return _hash; }
    uint32_t ToHash32() const { return static_cast<uint32_t>(_hash) ^ static_cast<uint32_t>(_hash >> 32); }

    static uint64_t Hash(std::optional<std::string_view> value) { return Create().AddString(value).ToHash(); }
    static uint32_t Hash32(std::optional<std::string_view> value) {
        return Create().AddString(value).ToHash32();
    }

private:
    explicit HashBuilder(uint64_t hash) : _hash(hash) {}

    HashBuilder& Fold(uint32_t unit) {
        _hash = (_hash ^ unit) * FnvPrime;
        return *this;
    }

    uint64_t _hash;
};

}  // namespace ql
