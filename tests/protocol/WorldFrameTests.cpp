/*
 * Pins the byte layout of world frames in both directions. A frame starts with a 4-byte sequence
 * number and a 2-byte type, both little-endian, and the payload follows; a written game message
 * ends in sixteen zeros. The writer tests count frames from a fresh writer, since each frame it
 * makes takes the next number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/ProtocolException.h"
#include "protocol/WorldFrame.h"

namespace ql {
namespace {

uint32_t SequenceOf(const std::vector<uint8_t>& frame) {
    // The top byte is widened first, as shifting a promoted int by 24 would reach the sign bit.
    return frame[0] | (frame[1] << 8) | (frame[2] << 16) | (static_cast<uint32_t>(frame[3]) << 24);
}

uint16_t TypeOf(const std::vector<uint8_t>& frame) {
    return static_cast<uint16_t>(frame[4] | (frame[5] << 8));
}

TEST(WorldFrameWriterTest, AGameMessageIsHeaderPayloadAndSixteenZeros) {
    WorldFrameWriter writer;
    for (size_t size : {size_t{0}, size_t{1}, size_t{37}}) {
        std::vector<uint8_t> message(size);
        for (size_t i = 0; i < size; ++i)
            message[i] = static_cast<uint8_t>(0xA0 + i);
        const auto frame = writer.GameMessage(message);
        // 22 is 6 bytes of header plus 16 zeros, so an empty message still gives 22 bytes.
        ASSERT_EQ(frame.size(), size + 22) << size;
        EXPECT_EQ(TypeOf(frame), 1);
        EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 6, frame.begin() + 6 + size), message);
        EXPECT_EQ(std::vector<uint8_t>(frame.end() - 16, frame.end()), std::vector<uint8_t>(16, 0));
    }
}

TEST(WorldFrameWriterTest, EveryFrameTheLeaveFrameTooCountsFromOne) {
    WorldFrameWriter writer;
    const std::vector<uint8_t> message{1, 2, 3};
    // Asking for the next number does not use it up: the first frame below still gets 1.
    EXPECT_EQ(writer.NextSequence(), 1u);
    for (uint32_t expected = 1; expected <= 3; ++expected)
        EXPECT_EQ(SequenceOf(writer.GameMessage(message)), expected);
    // Fourth frame, type 2, and no zeros after the header.
    const auto leave = writer.Leave();
    EXPECT_EQ(leave, (std::vector<uint8_t>{4, 0, 0, 0, 2, 0}));
    EXPECT_EQ(writer.NextSequence(), 5u);
}

TEST(WorldFrameWriterTest, TheSequenceIsLittleEndianAcrossEveryByte) {
    WorldFrameWriter writer;
    const std::vector<uint8_t> message;
    // Uses up 1 to 511, so the next frame carries 512, which is 0x200.
    for (int i = 0; i < 0x1FF; ++i)
        writer.GameMessage(message);
    const auto frame = writer.GameMessage(message);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 4), (std::vector<uint8_t>{0x00, 0x02, 0, 0}));
}

TEST(ReceivedWorldFrameTest, TheTypeSaysWhatThePayloadIs) {
    struct Case {
        std::vector<uint8_t> frame;
        ReceivedWorldFrame::Kind kind;
        uint16_t type;
        std::vector<uint8_t> payload;
    };
    using K = ReceivedWorldFrame::Kind;
    // Type bytes 01 01 make 257, which a reader of the low byte alone would take for a game
    // message.
    const Case cases[] = {
        {{9, 9, 9, 9, 1, 0, 0xAA, 0xBB}, K::GameMessage, 1, {0xAA, 0xBB}},
        {{0, 0, 0, 0, 1, 0}, K::GameMessage, 1, {}},
        {{0, 0, 0, 0, 2, 0}, K::Kick, 2, {}},
        {{0, 0, 0, 0, 7, 0, 5}, K::Unknown, 7, {5}},
        {{0, 0, 0, 0, 0x01, 0x01}, K::Unknown, 257, {}},
        {{0, 0, 0, 0, 0, 0}, K::Unknown, 0, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto received = ReceivedWorldFrame::Read(c.frame);
        EXPECT_EQ(received.FrameKind, c.kind) << i;
        EXPECT_EQ(received.Type, c.type) << i;
        EXPECT_EQ(std::vector<uint8_t>(received.Payload.begin(), received.Payload.end()), c.payload) << i;
        // The payload points into the frame instead of being a copy, so the frame must outlive it.
        if (!c.payload.empty())
            EXPECT_EQ(received.Payload.data(), c.frame.data() + 6) << i;
    }
}

TEST(ReceivedWorldFrameTest, AFrameShorterThanItsHeaderIsRefused) {
    for (size_t size = 0; size < 6; ++size) {
        const std::vector<uint8_t> frame(size, 1);
        EXPECT_THROW(ReceivedWorldFrame::Read(frame), ProtocolException) << size;
    }
}

}  // namespace
}  // namespace ql
