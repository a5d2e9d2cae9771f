/*
 * Checks that one GzipInflater can serve message after message, and that a refusal, a change of
 * size or a move leaves nothing behind that alters the next result. Input is a stored fixture or
 * generated noise, and output is compared with the known original or with what the one-shot
 * Gzip::Decompress does. ErrorOf turns a refusal into its text, so the two paths can be compared
 * word for word.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/Gzip.h"
#include "protocol/ProtocolException.h"
#include "protocol/ServerFrame.h"

namespace ql {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Inflated(GzipInflater& inflater, const Bytes& gz) {
    const auto bytes = inflater.Inflate(gz);
    return Bytes(bytes.begin(), bytes.end());
}

// The message of the exception fn throws, or "" when it throws none.
std::string ErrorOf(const std::function<void()>& fn) {
    // Only ProtocolException becomes text; an exception of another type escapes and fails the
    // calling test.
    try {
        fn();
    } catch (const ProtocolException& e) {
        return e.what();
    }
    return "";
}

// Bytes that do not repeat, so that a byte left over from an earlier, larger
// message or a copy from the wrong place shows.
Bytes Noise(size_t size, uint32_t seed) {
    // The generator steps seed modulo 2^32 and keeps its top byte: from seed 0 the first step
    // gives 1013904223, so the first byte is 60. Equal arguments give equal bytes, which the
    // truncation test relies on when it calls this twice.
    Bytes bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

TEST(GzipInflaterTest, EveryRefusedMessageLeavesTheInflaterReadyForTheNext) {
    const Bytes good = test::LoadFixture("server_session.bin.gz");
    const Bytes original = test::LoadFixture("server_session.bin");
    const size_t cap = 1 << 16;

    Bytes trailing = good;
    trailing.push_back(0);
    Bytes corrupt = good;
    corrupt[good.size() / 2] ^= 0x10;
    // A gzip member ends in eight little-endian bytes, the CRC-32 and then the uncompressed size.
    // Index size - 4 is therefore the lowest byte of the size and size - 8 the lowest byte of the
    // CRC, so each flip damages one value alone.
    Bytes lyingTrailer = good;
    lyingTrailer[good.size() - 4] ^= 0x01;
    Bytes badCheck = good;
    badCheck[good.size() - 8] ^= 0x01;
    Bytes twoMembers = good;
    twoMembers.insert(twoMembers.end(), good.begin(), good.end());

    struct Case {
        const char* name;
        Bytes frame;
        const char* expected;  // part of the message
    };
    const std::vector<Case> cases = {
        {"not gzip", original, "not valid gzip: incorrect header check"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not valid gzip: incorrect header check"},
        {"empty", {}, "truncated"},
        {"header only", Bytes(good.begin(), good.begin() + 10), "truncated"},
        {"cut before the trailer", Bytes(good.begin(), good.end() - 8), "truncated"},
        {"cut in the trailer", Bytes(good.begin(), good.end() - 1), "truncated"},
        {"byte after the end", trailing, "1 bytes after the end of its stream"},
        {"second member", twoMembers, "bytes after the end of its stream"},
        {"flipped data bit", corrupt, "not valid gzip"},
        {"wrong stated size", lyingTrailer, "not valid gzip: incorrect length check"},
        {"wrong check value", badCheck, "not valid gzip: incorrect data check"},
        {"bomb", test::GzipWithZlib(Bytes(4 * cap, 0)), "inflates to more than 65536 bytes"},
    };

    // The same inflater runs through the whole list, so state left over from a refusal would show
    // in the good frame inflated right after it.
    GzipInflater inflater(cap);
    for (const auto& c : cases) {
        const std::string error = ErrorOf([&] { inflater.Inflate(c.frame); });
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        // The same refusal, word for word, as the one-shot gunzip gives.
        EXPECT_EQ(error, ErrorOf([&] { Gzip::Decompress(c.frame, cap); })) << c.name;
        EXPECT_EQ(Inflated(inflater, good), original) << "after " << c.name;
    }
}

TEST(GzipInflaterTest, EveryTruncationIsRefusedAndTheWholeFrameStillInflates) {
    const Bytes frame = test::GzipWithZlib(Noise(3000, 7));
    const Bytes original = Noise(3000, 7);
    GzipInflater inflater;
    // Lengths run from 0 to one byte short of the frame, so the cut falls in the header, the data
    // and the trailer in turn.
    for (size_t length = 0; length < frame.size(); ++length) {
        EXPECT_THROW(inflater.Inflate(std::span(frame.data(), length)), ProtocolException) << length;
        ASSERT_EQ(Inflated(inflater, frame), original) << "after a cut at " << length;
    }
}

TEST(GzipInflaterTest, MessagesOfChangingSizesReadExactlyTheirOwnBytes) {
    GzipInflater inflater;
    // Up and down across the buffer's growth, and one whose trailer
    // understates its size so that the buffer grows halfway through it.
    const std::vector<size_t> sizes = {0, 1, 200, 70000, 3, 4096, 1 << 20, 200, 0};
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The index is the seed, so the two 200-byte messages, at positions 2 and 7, differ and
        // stale output cannot pass for the new one.
        const Bytes original = Noise(sizes[i], static_cast<uint32_t>(i));
        EXPECT_EQ(Inflated(inflater, test::GzipWithZlib(original)), original) << sizes[i];
    }
    // Zeros compress far beyond what the trailer-based guess allows for.
    const Bytes zeros(5 << 20, 0);
    EXPECT_EQ(Inflated(inflater, test::GzipWithZlib(zeros)), zeros);
}

TEST(GzipInflaterTest, ItsCapHoldsAtExactlyTheCap) {
    const size_t cap = 1 << 20;
    const Bytes exact = test::GzipWithZlib(Bytes(cap, 0));
    GzipInflater atCap(cap);
    // The cap is inclusive: 1048576 bytes pass a cap of 1048576 and are refused by one of 1048575.
    GzipInflater belowCap(cap - 1);
    EXPECT_EQ(atCap.MaxInflatedSize(), cap);
    EXPECT_EQ(atCap.Inflate(exact).size(), cap);
    EXPECT_EQ(ErrorOf([&] { belowCap.Inflate(exact); }), "A gzip message inflates to more than 1048575 bytes.");
    const Bytes small = Noise(100, 3);
    EXPECT_EQ(Inflated(belowCap, test::GzipWithZlib(small)), small);
}

TEST(GzipInflaterTest, AFrameKeepsItsBytesWhenTheInflaterMovesOn) {
    GzipInflater inflater;
    const auto session = ServerFrame::Read(inflater, test::LoadFixture("server_session.bin.gz"));
    const auto error = ServerFrame::Read(inflater, test::LoadFixture("server_error.bin.gz"));
    // This fixture is not compressed, so the read throws. It sits between good reads to show that
    // a refusal does not disturb frames already handed out.
    EXPECT_THROW(ServerFrame::Read(inflater, test::LoadFixture("server_session.bin")), ProtocolException);
    const auto again = ServerFrame::Read(inflater, test::LoadFixture("server_keepalive.bin.gz"));

    // Each frame reads as the one-shot gunzip reads the same bytes.
    const auto expectSame = [](const ServerFrame& frame, const char* fixture) {
        const auto reference = ServerFrame::Read(test::LoadFixture(fixture));
        EXPECT_EQ(frame.Type(), reference.Type()) << fixture;
        EXPECT_EQ(frame.Id(), reference.Id()) << fixture;
        EXPECT_EQ(frame.Sequence(), reference.Sequence()) << fixture;
        EXPECT_EQ(frame.Handling(), reference.Handling()) << fixture;
    };
    expectSame(session, "server_session.bin.gz");
    expectSame(error, "server_error.bin.gz");
    expectSame(again, "server_keepalive.bin.gz");
}

TEST(GzipInflaterTest, AMovedInflaterGoesOnWhereTheOldOneStopped) {
    const Bytes original = Noise(5000, 11);
    const Bytes gz = test::GzipWithZlib(original);
    GzipInflater first;
    EXPECT_EQ(Inflated(first, gz), original);
    GzipInflater second(std::move(first));
    EXPECT_EQ(Inflated(second, gz), original);
    // The cap of 16 would refuse the 5000 bytes below, so the last check passes only if move
    // assignment also brings over the source's cap.
    GzipInflater third(16);
    third = std::move(second);
    EXPECT_EQ(third.MaxInflatedSize(), Gzip::DefaultMaxInflatedSize);
    EXPECT_EQ(Inflated(third, gz), original);
}

}  // namespace
}  // namespace ql
