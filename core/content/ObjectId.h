#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Guid.h"
#include "core/HashBuilder.h"

namespace ql {

// The client's 12-byte identifier, held as three 32-bit words A, B and C
// (the byte form is the three words big-endian, A first). Generated ids have
// the BSON layout: creation second, a 40-bit per-process random value and a
// 24-bit counter, so they sort by creation second first.
//
// A plain value. Generation and the text constructor may be called from any
// thread: the counter is atomic, the random value is fixed at first use, and
// the map that remembers the ids given to non-hexadecimal texts is guarded by
// a lock (it lives, and grows, for the whole process).
class ObjectId {
public:
    static const ObjectId Empty;

    constexpr ObjectId() = default;
    constexpr ObjectId(int32_t a, int32_t b, int32_t c) : _a(a), _b(b), _c(c) {}
    // A = 1, B and C the low and high halves of the number.
    explicit ObjectId(uint64_t id);
    // A = prefix + 2, B and C the low and high halves of the number.
    ObjectId(int32_t prefix, uint64_t id);
    // Absent or empty: Empty. Hexadecimal of at least 12 bytes: its first 12
    // bytes. Anything else: a generated id, the same for the same text for the
    // rest of the process.
    explicit ObjectId(std::optional<std::string_view> value);
    explicit ObjectId(std::span<const uint8_t> bytes);
    ObjectId(std::span<const uint8_t> bytes, int32_t index);
    explicit ObjectId(const base::Guid& guid);
    ObjectId(int32_t timestamp, int32_t machine, int16_t pid, int32_t increment);
    ObjectId(std::chrono::system_clock::time_point time, int32_t machine, int16_t pid, int32_t increment);

    static ObjectId GenerateNewId();
    static ObjectId GenerateNewId(std::chrono::system_clock::time_point time);
    static ObjectId GenerateNewId(int32_t timestamp);
    static ObjectId GenerateFromGuid();
    static ObjectId Parse(std::optional<std::string_view> s);
    static bool TryParse(std::optional<std::string_view> s, ObjectId& objectId);
    static std::array<uint8_t, 12> Pack(int32_t timestamp, int32_t machine, int16_t pid, int32_t increment);
    static void Unpack(std::span<const uint8_t> bytes, int32_t& timestamp, int32_t& machine, int16_t& pid,
                       int32_t& increment);
    // Reads the little-endian form that Serialize writes.
    static ObjectId Deserialize(std::istream& reader);

    int32_t A() const { return _a; }
    int32_t B() const { return _b; }
    int32_t C() const { return _c; }

    bool IsEmpty() const { return *this == Empty; }
    int32_t Timestamp() const { return _a; }
    int32_t Machine() const { return static_cast<int32_t>(static_cast<uint32_t>(_b) >> 8); }
    int16_t Pid() const;
    int32_t Increment() const { return _c & 0xFFFFFF; }
    std::chrono::system_clock::time_point CreationTime() const;

    int CompareTo(const ObjectId& other) const;
    bool Equals(const ObjectId& other) const { return *this == other; }
    int32_t GetHashCode() const;

    std::array<uint8_t, 12> ToByteArray() const;
    void ToByteArray(std::span<uint8_t> destination, int32_t offset) const;
    std::string ToString() const;
    // The three words little-endian, 12 bytes; differs from the byte form.
    void Serialize(std::ostream& writer) const;
    void AppendHash(HashBuilder& hashBuilder) const;

    operator std::string() const { return ToString(); }
    // The voice-chat number: byte 1 unsigned, bytes 2, 3 and 11 sign-extended.
    explicit operator uint32_t() const;

    friend constexpr bool operator==(const ObjectId&, const ObjectId&) = default;
    friend std::strong_ordering operator<=>(const ObjectId& x, const ObjectId& y) {
        return x.CompareTo(y) <=> 0;
    }
    friend constexpr ObjectId operator^(const ObjectId& x, const ObjectId& y) {
        return ObjectId(x._a ^ y._a, x._b ^ y._b, x._c ^ y._c);
    }

private:
    int32_t _a = 0;
    int32_t _b = 0;
    int32_t _c = 0;
};

inline constexpr ObjectId ObjectId::Empty{};

// Feeds an id into a hash: A, then B, then C.
inline void AddObjectId(HashBuilder& hashBuilder, const ObjectId& id) {
    id.AppendHash(hashBuilder);
}

}  // namespace ql

template <>
struct std::hash<ql::ObjectId> {
    size_t operator()(const ql::ObjectId& id) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(id.GetHashCode()));
    }
};
