/*
 * Checks a 12-byte id held as three 32-bit words, read through A(), B() and C(). The tests build
 * ids from numbers, text, raw bytes, a Guid and a running counter, then compare them with ids
 * built word by word, so the three-word constructor is the yardstick for most of the others. Two
 * behaviours depend on process-wide state: ids generated for non-hex text must stay the same on
 * repeated use, and newly generated ids must differ even across threads.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "core/content/ObjectId.h"

namespace ql {
namespace {

TEST(ObjectIdTest, StringFormAndHashCode) {
    const ObjectId id(1, 2, 3);
    EXPECT_EQ(id.ToString(), "000000010000000200000003");
    EXPECT_EQ(static_cast<std::string>(id), "000000010000000200000003");
    // Both expected hashes agree with ((17 * 37 + a) * 37 + b) * 37 + c. For the empty id that is
    // 17 * 37^3 = 861101; the words 1, 2, 3 add 1369 + 74 + 3, which gives 862547.
    EXPECT_EQ(id.GetHashCode(), 862547);
    EXPECT_EQ(ObjectId::Empty.GetHashCode(), 861101);
    EXPECT_EQ(ObjectId::Empty.ToString(), std::string(24, '0'));
    EXPECT_TRUE(ObjectId::Empty.IsEmpty());
    EXPECT_FALSE(id.IsEmpty());
    EXPECT_EQ(ObjectId(-1, 0, 0).ToString(), "ffffffff0000000000000000");
}

TEST(ObjectIdTest, NumericConstructors) {
    // The low half of the 64-bit number becomes B and the high half becomes C, so
    // 0x00000003'00000002 gives B = 2 and C = 3. Without a prefix, A is 1.
    EXPECT_EQ(ObjectId(uint64_t{0x0000000300000002}), ObjectId(1, 2, 3));
    // A is the prefix plus 2, so 5 gives 7. The same offset takes INT32_MAX past the end to
    // INT32_MIN + 1 below.
    EXPECT_EQ(ObjectId(5, uint64_t{0xAABBCCDD11223344}),
              ObjectId(7, static_cast<int32_t>(0x11223344), static_cast<int32_t>(0xAABBCCDD)));
    // The prefix wraps around in 32 bits.
    EXPECT_EQ(ObjectId(INT32_MAX, uint64_t{0}).A(), INT32_MIN + 1);
}

TEST(ObjectIdTest, TextConstructor) {
    const ObjectId lower(std::string_view("0123456789abcdef01234567"));
    EXPECT_EQ(ObjectId(std::string_view("0123456789ABCDEF01234567")), lower);
    EXPECT_EQ(ObjectId(std::string_view("0123456789ABCDEF01234567")).ToString(), "0123456789abcdef01234567");
    // Later bytes are ignored.
    EXPECT_EQ(ObjectId(std::string_view("0123456789abcdef01234567ff")), lower);
    // An odd count of digits has an implied leading zero.
    EXPECT_EQ(ObjectId(std::string_view("123456789abcdef01234567")).ToString(), "0123456789abcdef01234567");
    EXPECT_EQ(ObjectId(std::string_view("")), ObjectId::Empty);
    // Absent text and empty text both give the empty id here, whereas Parse throws for an absent
    // one.
    EXPECT_EQ(ObjectId(std::nullopt), ObjectId::Empty);
}

TEST(ObjectIdTest, NonHexTextsGetStableGeneratedIds) {
    // Each text fails to give 12 bytes of hex in its own way: too few digits, no hex at all, or
    // one bad last character. The constructor then makes up an id instead of throwing, and the
    // same text must get the same id again.
    for (const char* text :
         {"0123456789abcdef012345" /* 22 digits: 11 bytes */, "room-42", "0123456789abcdef0123456x"}) {
        const ObjectId first{std::string_view(text)};
        EXPECT_FALSE(first.IsEmpty()) << text;
        EXPECT_EQ(ObjectId(std::string_view(text)), first) << text;
    }
    EXPECT_NE(ObjectId(std::string_view("room-42")), ObjectId(std::string_view("room-43")));
}

TEST(ObjectIdTest, TextMapGivesOneIdToConcurrentFirstUses) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        // A new text per round makes each round a first use again; with one fixed text only round
        // 0 could show two threads creating different ids.
        const std::string text = "concurrent-text-" + std::to_string(round);
        std::vector<ObjectId> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop goes on changing t. Each thread
            // writes its own element of a vector that is never resized, so the writes need no
            // lock.
            threads.emplace_back([&, t] { seen[t] = ObjectId(std::string_view(text)); });
        }
        for (auto& thread : threads)
            thread.join();
        for (const auto& id : seen)
            EXPECT_EQ(id, seen[0]) << text;
    }
}

TEST(ObjectIdTest, ParseAndTryParse) {
    // Starts from a non-empty id so that the check after the failed parse proves the output was
    // reset, not merely left alone.
    ObjectId id(1, 1, 1);
    // TryParse is stricter than the text constructor: the same 23 digits are accepted there with
    // an implied leading zero.
    EXPECT_FALSE(ObjectId::TryParse("123456789abcdef01234567", id));  // 23 digits
    EXPECT_EQ(id, ObjectId::Empty);
    EXPECT_FALSE(ObjectId::TryParse("0123456789abcdef0123456g", id));
    EXPECT_FALSE(ObjectId::TryParse(std::nullopt, id));
    EXPECT_TRUE(ObjectId::TryParse("000000010000000200000003", id));
    EXPECT_EQ(id, ObjectId(1, 2, 3));

    EXPECT_EQ(ObjectId::Parse("000000010000000200000003"), ObjectId(1, 2, 3));
    try {
        ObjectId::Parse("xyz");
        // FAIL() records the failure and returns from the test; it does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "no exception";
    } catch (const base::FormatException& e) {
        EXPECT_STREQ(e.what(), "'xyz' is not a valid 24 digit hex string.");
    }
    EXPECT_THROW(ObjectId::Parse(std::nullopt), base::ArgumentNullException);
}

TEST(ObjectIdTest, OrderingIsUnsignedWordByWord) {
    // 0x80000000 is negative as an int32_t, so a signed comparison would put it below 0x7FFFFFFF.
    EXPECT_GT(ObjectId(static_cast<int32_t>(0x80000000), 0, 0), ObjectId(0x7FFFFFFF, 0, 0));
    EXPECT_LT(ObjectId(1, 2, 3), ObjectId(1, 2, 4));
    // B decides before C is looked at: 2 < 3 settles it, although -1 in C counts as 0xFFFFFFFF.
    EXPECT_LT(ObjectId(1, 2, -1), ObjectId(1, 3, 0));
    EXPECT_EQ(ObjectId(1, 2, 3).CompareTo(ObjectId(1, 2, 3)), 0);
    EXPECT_EQ(ObjectId(1, 2, 3) ^ ObjectId(1, 0, 3), ObjectId(0, 2, 0));
}

TEST(ObjectIdTest, GeneratedIdsInOneSecondDifferByCounter) {
    const auto first = ObjectId::GenerateNewId(1700000000);
    const auto second = ObjectId::GenerateNewId(1700000000);
    EXPECT_EQ(first.A(), 1700000000);
    EXPECT_EQ(second.A(), first.A());
    EXPECT_EQ(second.B(), first.B());
    // The counter sits in the low 24 bits of C. The mask removes it, leaving the top byte, which
    // has to match between the two ids just as B does.
    EXPECT_EQ(second.C() & ~0xFFFFFF, first.C() & ~0xFFFFFF);
    // The mask covers the wrap: after 0xFFFFFF the next counter value is 0. The check also relies
    // on no other id being generated between the two calls.
    EXPECT_EQ(second.Increment(), (first.Increment() + 1) & 0xFFFFFF);

    const auto now = std::chrono::system_clock::now();
    const auto id = ObjectId::GenerateNewId(now);
    // An id keeps whole seconds, so the fraction of now has to be dropped before comparing.
    EXPECT_EQ(id.CreationTime(), std::chrono::floor<std::chrono::seconds>(now));
    EXPECT_THROW(ObjectId::GenerateNewId(std::chrono::system_clock::time_point(std::chrono::seconds(-1))),
                 base::ArgumentOutOfRangeException);
}

TEST(ObjectIdTest, NewIdsAreDistinctAcrossThreads) {
    std::vector<std::vector<ObjectId>> perThread(4);
    std::vector<std::thread> threads;
    // The outer vector keeps its size while the threads run, so the captured references stay valid
    // and each thread appends to a list of its own.
    for (auto& ids : perThread) {
        threads.emplace_back([&ids] {
            for (int i = 0; i < 2000; ++i)
                ids.push_back(ObjectId::GenerateNewId());
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<ObjectId> all;
    for (const auto& ids : perThread)
        all.insert(ids.begin(), ids.end());
    // The set drops duplicates, so 4 * 2000 ids leave 8000 entries only if no two are equal.
    EXPECT_EQ(all.size(), 8000u);
}

TEST(ObjectIdTest, FourPartViewRoundTrips) {
    // The int16_t argument selects the four-part constructor. A negative pid shows that the sign
    // survives packing.
    const ObjectId id(100, 0xABCDEF, int16_t{-2}, 0x123456);
    EXPECT_EQ(id.Timestamp(), 100);
    EXPECT_EQ(id.Machine(), 0xABCDEF);
    EXPECT_EQ(id.Pid(), -2);
    EXPECT_EQ(id.Increment(), 0x123456);

    const auto packed = ObjectId::Pack(100, 0xABCDEF, -2, 0x123456);
    int32_t timestamp, machine, increment;
    int16_t pid;
    ObjectId::Unpack(packed, timestamp, machine, pid, increment);
    EXPECT_EQ(std::tie(timestamp, machine, pid, increment),
              std::make_tuple(100, 0xABCDEF, int16_t{-2}, 0x123456));

    try {
        // 0x1000000 is 16777216, one more than 24 bits can hold.
        ObjectId(0, 0x1000000, int16_t{0}, 0);
        FAIL() << "no exception";
    } catch (const base::ArgumentOutOfRangeException& e) {
        EXPECT_NE(std::string(e.what()).find("The machine value must be between 0 and 16777215"),
                  std::string::npos);
        EXPECT_EQ(e.ParamName(), "machine");
    }
    EXPECT_THROW(ObjectId::Pack(0, 0, 0, -1), base::ArgumentOutOfRangeException);
}

TEST(ObjectIdTest, ByteForms) {
    const std::array<uint8_t, 14> bytes = {0xEE, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                           0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0xEE};
    // The words are stored low byte first. Offset 1 skips the 0xEE filler and reads 12 of the 13
    // bytes left; offset 3 leaves 11, which is too few.
    EXPECT_EQ(ObjectId(std::span<const uint8_t>(bytes), 1), ObjectId(1, 2, 3));
    EXPECT_THROW(ObjectId(std::span<const uint8_t>(bytes), 3), base::IndexOutOfRangeException);
    // Without an offset the span must be exactly 12 bytes long, so these 14 are refused instead of
    // being cut short.
    EXPECT_THROW(ObjectId(std::span<const uint8_t>(bytes)), base::ArgumentException);

    std::array<uint8_t, 13> destination{};
    // Offset 1 fills the 13-byte buffer exactly to its end; offset 2 would need a fourteenth byte.
    ObjectId(1, 2, 3).ToByteArray(destination, 1);
    EXPECT_EQ(ObjectId(std::span<const uint8_t>(destination), 1), ObjectId(1, 2, 3));
    EXPECT_THROW(ObjectId(1, 2, 3).ToByteArray(destination, 2), base::ArgumentException);

    std::stringstream stream;
    ObjectId(1, 2, 3).Serialize(stream);
    const std::string written = stream.str();
    // The length is given explicitly because the text contains zero bytes, at the first of which a
    // plain C string would end.
    EXPECT_EQ(written, std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0", 12));
    EXPECT_EQ(ObjectId::Deserialize(stream), ObjectId(1, 2, 3));
    // The first read used up the 12 bytes, so this one meets the end of the stream.
    EXPECT_THROW(ObjectId::Deserialize(stream), base::IOException);
}

TEST(ObjectIdTest, VoiceNumberSignExtendsBytesTwoThreeAndEleven) {
    std::array<uint8_t, 12> bytes{};
    bytes[1] = 0x01;
    bytes[2] = 0x80;
    bytes[3] = 0x00;
    bytes[11] = 0x0A;
    // The four bytes are shifted into place and OR-ed together. 0x80 as a signed byte shifted by
    // 16 is 0xFF800000, which swallows the 0x01 of the top byte; 0x0A then fills the low end.
    EXPECT_EQ(static_cast<uint32_t>(ObjectId(std::span<const uint8_t>(bytes))), 0xFF80000Au);
    bytes[2] = 0x12;
    bytes[3] = 0x34;
    bytes[11] = 0x56;
    EXPECT_EQ(static_cast<uint32_t>(ObjectId(std::span<const uint8_t>(bytes))), 0x01123456u);
    bytes[11] = 0x90;
    // 0x90 widens to 0xFFFFFF90, and its set upper bits hide the other three bytes.
    EXPECT_EQ(static_cast<uint32_t>(ObjectId(std::span<const uint8_t>(bytes))), 0xFFFFFF90u);
}

TEST(ObjectIdTest, FromGuid) {
    std::array<uint8_t, 16> bytes;
    // Each byte holds its own index, so a result shows where it came from: C reads 00 04 08 0C,
    // the values of bytes 0, 4, 8 and 12.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const ObjectId id{base::Guid(std::span<const uint8_t, 16>(bytes))};
    // FNV-1a from 0 over the bytes 0..15, computed outside this code.
    EXPECT_EQ(static_cast<uint32_t>(id.A()), 0x062519C0u);
    EXPECT_EQ(static_cast<uint32_t>(id.B()), 0xB9047072u);
    EXPECT_EQ(id.C(), 0x0004080C);
    EXPECT_NE(ObjectId::GenerateFromGuid(), ObjectId::GenerateFromGuid());
}

TEST(ObjectIdTest, AppendsItsWordsToAHash) {
    auto viaId = HashBuilder::Create();
    AddObjectId(viaId, ObjectId(1, 2, 3));
    // The order of the words matters as well as their values: A, then B, then C, each added as an
    // int.
    EXPECT_EQ(viaId.ToHash(), HashBuilder::Create().AddInt(1).AddInt(2).AddInt(3).ToHash());
}

}  // namespace
}  // namespace ql
