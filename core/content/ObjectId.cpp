/*
 * Builds, parses, compares and writes 12-byte identifiers held as three 32-bit words. Most
 * construction ends in the same packing, and the text, byte and stream forms are conversions of
 * those words. Generation and the text constructor share one process-wide state: a fixed random
 * value, an atomic counter and a locked map of texts. The words are stored signed but shifted and
 * compared as unsigned, which keeps the numeric order equal to the byte order.
 */
#include "core/content/ObjectId.h"

#include "base/Hex.h"

#include <unistd.h>

#include <atomic>
#include <istream>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <unordered_map>

#include "base/Exceptions.h"

namespace ql {

namespace {

// Serves both as the largest three-byte value and as the mask that cuts the counter to 24 bits.
constexpr int32_t kMax24Bits = 0xFFFFFF;

// Class-wide state, created on first use.
struct Statics {
    // Written once during construction and only read afterwards, so it needs no lock.
    uint64_t random;
    std::atomic<int32_t> increment;
    std::mutex stringIdsMutex;
    std::unordered_map<std::string, ObjectId> stringIds;

    Statics() : random(DrawRandom()), increment(DrawIncrementStart()) {}

    // Seeds a generator with the clock, the host name and the process id, then joins two draws:
    // eight bits of the first become bits 32 to 39, and the second fills bits 0 to 30.
    static uint64_t DrawRandom() {
        const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
        char host[256] = {};
        // The last byte is held back and stays zero, so a host name that was cut short is still
        // terminated.
        gethostname(host, sizeof host - 1);
        const auto machineHash = static_cast<uint32_t>(std::hash<std::string>{}(host)) & 0xFFFFFF;
        // Keeps the low 16 bits of the process id: 70000 becomes 4464.
        const auto pid = static_cast<int32_t>(static_cast<int16_t>(getpid()));
        const auto seed = static_cast<uint32_t>(ticks) ^ machineHash ^ static_cast<uint32_t>(pid);
        std::mt19937 generator(seed);
        const uint32_t high = generator() & 0x7FFFFFFF;
        const uint32_t low = generator() & 0x7FFFFFFF;
        return (static_cast<uint64_t>(high & 0xFF) << 32) | low;
    }

    static int32_t DrawIncrementStart() {
        std::random_device device;
        return static_cast<int32_t>(device() & 0x7FFFFFFF);
    }
};

// A function-local static is initialized once even when several threads arrive together, and it is
// ready for callers that run during static initialization.
Statics& State() {
    static Statics state;
    return state;
}

// The bytes 00 00 01 02 give 258. Nothing is checked here: the caller guarantees four bytes from
// at.
uint32_t ReadBigEndian(std::span<const uint8_t> bytes, size_t at) {
    return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

// Rounds down, so half a second before 1970 becomes -1 and is refused instead of turning into 0.
// Seconds up to 4294967295 are accepted; those from 2147483648 on are stored as negative numbers,
// and CreationTime casts them back.
int32_t ToTimestamp(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    if (seconds < 0 || seconds > 0xFFFFFFFFll) {
        throw base::ArgumentOutOfRangeException(base::Parameter{"timestamp"});
    }
    return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

// Larger values would corrupt the packed words: machine would lose its top bits in the shift, and
// increment would spill into the process id byte.
void CheckFourParts(int32_t machine, int32_t increment) {
    if (machine < 0 || machine > kMax24Bits) {
        throw base::ArgumentOutOfRangeException(
            "The machine value must be between 0 and 16777215 (it must fit in 3 bytes).",
            base::Parameter{"machine"});
    }
    if (increment < 0 || increment > kMax24Bits) {
        throw base::ArgumentOutOfRangeException(
            "The increment value must be between 0 and 16777215 (it must fit in 3 bytes).",
            base::Parameter{"increment"});
    }
}

// Decodes hexadecimal with an implied leading zero for an odd length; false
// when a character is not a digit.
bool DecodeHex(std::string_view text, std::string& bytes) {
    bytes.clear();
    size_t i = 0;
    // The first digit stands alone as a byte: "abc" becomes 0A BC. The rest then has an even
    // length, which keeps text[i + 1] in range in the loop.
    if (text.size() % 2 == 1) {
        const int v = base::HexDigitValue(text[0]);
        if (v < 0)
            return false;
        bytes.push_back(static_cast<char>(v));
        i = 1;
    }
    for (; i < text.size(); i += 2) {
        const int hi = base::HexDigitValue(text[i]);
        const int lo = base::HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<char>((hi << 4) | lo));
    }
    return true;
}

// Callers must have checked that 12 bytes are available from index.
ObjectId FromBytes(std::span<const uint8_t> bytes, size_t index) {
    return ObjectId(static_cast<int32_t>(ReadBigEndian(bytes, index)),
                    static_cast<int32_t>(ReadBigEndian(bytes, index + 4)),
                    static_cast<int32_t>(ReadBigEndian(bytes, index + 8)));
}

}  // namespace

// 0x0000000500000007 gives B = 7 and C = 5.
ObjectId::ObjectId(uint64_t id)
    : _a(1),
      _b(static_cast<int32_t>(static_cast<uint32_t>(id))),
      _c(static_cast<int32_t>(static_cast<uint32_t>(id >> 32))) {}

// Adding as unsigned makes a large prefix wrap instead of overflowing: 2147483647 gives A =
// -2147483647. A prefix of -1 gives A = 1, the same id as the constructor without a prefix.
ObjectId::ObjectId(int32_t prefix, uint64_t id)
    : _a(static_cast<int32_t>(static_cast<uint32_t>(prefix) + 2u)),
      _b(static_cast<int32_t>(static_cast<uint32_t>(id))),
      _c(static_cast<int32_t>(static_cast<uint32_t>(id >> 32))) {}

ObjectId::ObjectId(std::optional<std::string_view> value) {
    if (!value || value->empty()) {
        return;
    }
    std::string bytes;
    // Digits after the first 12 bytes are ignored. 23 digits are enough, thanks to the implied
    // leading zero, while 22 give only 11 bytes and fall through to the map.
    if (DecodeHex(*value, bytes) && bytes.size() >= 12) {
        *this = FromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        return;
    }
    auto& state = State();
    // Held until the id is stored, so two threads with the same new text get the same id.
    // GenerateNewId does not take this lock, so calling it here cannot deadlock.
    std::lock_guard lock(state.stringIdsMutex);
    // The key is the exact text, so "Lobby" and "lobby" receive different ids.
    auto [it, inserted] = state.stringIds.try_emplace(std::string(*value));
    if (inserted) {
        it->second = GenerateNewId();
    }
    *this = it->second;
}

ObjectId::ObjectId(std::span<const uint8_t> bytes) {
    if (bytes.size() != 12) {
        throw base::ArgumentException("Byte array must be 12 bytes long", base::Parameter{"bytes"});
    }
    *this = FromBytes(bytes, 0);
}

ObjectId::ObjectId(std::span<const uint8_t> bytes, int32_t index) {
    // The size test comes before the subtraction, which would wrap below 12. A 16-byte span
    // accepts indexes 0 to 4.
    if (index < 0 || bytes.size() < 12 || static_cast<size_t>(index) > bytes.size() - 12) {
        throw base::IndexOutOfRangeException();
    }
    *this = FromBytes(bytes, static_cast<size_t>(index));
}

// A and B are the low and high halves of a 64-bit hash of the whole guid with seed 0; C is taken
// straight from guid bytes 0, 4, 8 and 12.
ObjectId::ObjectId(const base::Guid& guid) {
    const auto& b = guid.ToByteArray();
    const uint64_t h = HashBuilder::Create(0).AddGuid(guid).ToHash();
    _a = static_cast<int32_t>(static_cast<uint32_t>(h));
    _b = static_cast<int32_t>(static_cast<uint32_t>(h >> 32));
    _c = static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[4]) << 16) |
                              (static_cast<uint32_t>(b[8]) << 8) | b[12]);
}

// The process id straddles two words. Machine 0x123456, pid 0x789A and increment 0xBCDEF0 give B =
// 0x12345678 and C = 0x9ABCDEF0.
ObjectId::ObjectId(int32_t timestamp, int32_t machine, int16_t pid, int32_t increment) {
    CheckFourParts(machine, increment);
    // Without the unsigned copy, a negative pid would sign-extend over the machine bits.
    const auto upid = static_cast<uint16_t>(pid);
    _a = timestamp;
    _b = static_cast<int32_t>((static_cast<uint32_t>(machine) << 8) | (upid >> 8));
    _c = static_cast<int32_t>((static_cast<uint32_t>(upid & 0xFF) << 24) | static_cast<uint32_t>(increment));
}

ObjectId::ObjectId(std::chrono::system_clock::time_point time, int32_t machine, int16_t pid,
                   int32_t increment)
    : ObjectId(ToTimestamp(time), machine, pid, increment) {}

ObjectId ObjectId::GenerateNewId() {
    return GenerateNewId(std::chrono::system_clock::now());
}

ObjectId ObjectId::GenerateNewId(std::chrono::system_clock::time_point time) {
    return GenerateNewId(ToTimestamp(time));
}

ObjectId ObjectId::GenerateNewId(int32_t timestamp) {
    auto& state = State();
    // Relaxed order is enough, since the counter only has to hand out distinct numbers and
    // publishes no other data. After 0xFFFFFF the masked value returns to 0, so within one second
    // a value repeats only after 16,777,216 ids.
    const int32_t counter = (state.increment.fetch_add(1, std::memory_order_relaxed) + 1) & kMax24Bits;
    const uint64_t random = state.random;
    // The 40 random bits fill the places of machine and pid: 0xAA11223344 gives B = 0xAA112233 and
    // 0x44 as the top byte of C. For generated ids Machine and Pid therefore return parts of the
    // random value.
    return ObjectId(
        timestamp, static_cast<int32_t>(static_cast<uint32_t>(random >> 8)),
        static_cast<int32_t>((static_cast<uint32_t>(random & 0xFF) << 24) | static_cast<uint32_t>(counter)));
}

ObjectId ObjectId::GenerateFromGuid() {
    return ObjectId(base::Guid::NewGuid());
}

// Separates an absent text from a malformed one by exception type; the decoding itself is left to
// TryParse.
ObjectId ObjectId::Parse(std::optional<std::string_view> s) {
    if (!s) {
        throw base::ArgumentNullException("Value cannot be null.", base::Parameter{"s"});
    }
    ObjectId id;
    if (!TryParse(s, id)) {
        throw base::FormatException("'" + std::string(*s) + "' is not a valid 24 digit hex string.");
    }
    return id;
}

// Stricter than the text constructor: exactly 24 digits, with no generated id as a fallback. The
// output is set to Empty first, so that is what the caller holds after a failure.
bool ObjectId::TryParse(std::optional<std::string_view> s, ObjectId& objectId) {
    objectId = Empty;
    if (!s || s->size() != 24) {
        return false;
    }
    std::string bytes;
    if (!DecodeHex(*s, bytes)) {
        return false;
    }
    objectId = FromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    return true;
}

// Going through the constructor applies its range checks to machine and increment.
std::array<uint8_t, 12> ObjectId::Pack(int32_t timestamp, int32_t machine, int16_t pid, int32_t increment) {
    return ObjectId(timestamp, machine, pid, increment).ToByteArray();
}

void ObjectId::Unpack(std::span<const uint8_t> bytes, int32_t& timestamp, int32_t& machine, int16_t& pid,
                      int32_t& increment) {
    // Checked before any output is assigned, so the caller's variables keep their values when this
    // throws.
    if (bytes.size() != 12) {
        throw base::ArgumentOutOfRangeException("Byte array must be 12 bytes long.",
                                                base::Parameter{"bytes"});
    }
    const ObjectId id(bytes);
    timestamp = id.Timestamp();
    machine = id.Machine();
    pid = id.Pid();
    increment = id.Increment();
}

ObjectId ObjectId::Deserialize(std::istream& reader) {
    int32_t words[3];
    for (auto& word : words) {
        uint8_t b[4];
        // A short read throws, but the bytes already taken from the stream are not put back.
        if (!reader.read(reinterpret_cast<char*>(b), 4)) {
            throw base::IOException("Unable to read beyond the end of the stream.");
        }
        word =
            static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                 (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    return ObjectId(words[0], words[1], words[2]);
}

// Joins the low byte of B with the top byte of C: 0x12345678 and 0x9ABCDEF0 give 0x789A, which is
// 30874.
int16_t ObjectId::Pid() const {
    const auto b7 = static_cast<uint32_t>(_b) & 0xFF;
    const auto b8 = static_cast<uint32_t>(_c) >> 24;
    return static_cast<int16_t>(static_cast<uint16_t>((b7 << 8) | b8));
}

std::chrono::system_clock::time_point ObjectId::CreationTime() const {
    return std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<uint32_t>(_a)));
}

// Compares as unsigned, so a word of -1 (0xFFFFFFFF) sorts after 1. This matches the order of the
// byte form and of the lower-case text, and keeps timestamps beyond the signed range after the
// earlier ones.
int ObjectId::CompareTo(const ObjectId& other) const {
    const uint32_t mine[] = {static_cast<uint32_t>(_a), static_cast<uint32_t>(_b), static_cast<uint32_t>(_c)};
    const uint32_t theirs[] = {static_cast<uint32_t>(other._a), static_cast<uint32_t>(other._b),
                               static_cast<uint32_t>(other._c)};
    for (int i = 0; i < 3; ++i) {
        if (mine[i] != theirs[i]) {
            return mine[i] < theirs[i] ? -1 : 1;
        }
    }
    return 0;
}

// Unsigned arithmetic lets the products wrap without undefined behavior. Equal ids hash alike, as
// std::hash needs; Empty gives 17 * 37 * 37 * 37 = 861101.
int32_t ObjectId::GetHashCode() const {
    uint32_t hash = 17;
    hash = hash * 37 + static_cast<uint32_t>(_a);
    hash = hash * 37 + static_cast<uint32_t>(_b);
    hash = hash * 37 + static_cast<uint32_t>(_c);
    return static_cast<int32_t>(hash);
}

std::array<uint8_t, 12> ObjectId::ToByteArray() const {
    std::array<uint8_t, 12> bytes;
    ToByteArray(bytes, 0);
    return bytes;
}

void ObjectId::ToByteArray(std::span<uint8_t> destination, int32_t offset) const {
    if (offset < 0 || destination.size() < 12 || static_cast<size_t>(offset) > destination.size() - 12) {
        throw base::ArgumentException("Not enough room in destination buffer.", base::Parameter{"offset"});
    }
    const uint32_t words[] = {static_cast<uint32_t>(_a), static_cast<uint32_t>(_b),
                              static_cast<uint32_t>(_c)};
    size_t at = static_cast<size_t>(offset);
    for (uint32_t word : words) {
        // Highest byte first, the inverse of ReadBigEndian, so FromBytes restores the same words.
        for (int shift = 24; shift >= 0; shift -= 8) {
            destination[at++] = static_cast<uint8_t>(word >> shift);
        }
    }
}

// Always 24 lower-case digits with leading zeros kept (0x0A becomes "0a"), so TryParse accepts the
// result and returns the same id.
std::string ObjectId::ToString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(24, '0');
    const auto bytes = ToByteArray();
    for (size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

// A word of 1 goes out as 01 00 00 00, where ToByteArray gives 00 00 00 01, so only Deserialize
// reads this form back.
void ObjectId::Serialize(std::ostream& writer) const {
    for (int32_t word : {_a, _b, _c}) {
        const auto u = static_cast<uint32_t>(word);
        const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 24)};
        writer.write(b, 4);
    }
}

void ObjectId::AppendHash(HashBuilder& hashBuilder) const {
    hashBuilder.AddInt(_a).AddInt(_b).AddInt(_c);
}

ObjectId::operator uint32_t() const {
    const auto bytes = ToByteArray();
    const auto signExtended = [](uint8_t b) {
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
    };
    // A sign-extended byte of 0x80 or more sets all the bits above it, and the OR then hides the
    // bytes before it. Bytes 1, 2, 3 and 11 of 01 02 03 04 give 0x01020304, but 01 02 03 80 give
    // 0xFFFFFF80. Different ids can therefore share a number.
    return (static_cast<uint32_t>(bytes[1]) << 24) | (signExtended(bytes[2]) << 16) |
           (signExtended(bytes[3]) << 8) | signExtended(bytes[11]);
}

}  // namespace ql
