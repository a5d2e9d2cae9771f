/*
 * Checks that malformed server data is answered with ProtocolException, and that unusual but valid
 * data still gets through. The tests damage a stored frame and hand it either to
 * ServerFrame::Read, which takes the gzip form, or to ServerFrame::FromInflated, which skips that
 * layer so that the damage reaches the message checks. ReadSessionFrame then follows the content
 * down to single fields, so that a bad offset would be touched.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ProtocolTestSupport.h"
#include "protocol/Gzip.h"
#include "protocol/OpenServerContent.h"
#include "protocol/ProtocolException.h"
#include "protocol/SessionSnapshot.h"

namespace ql {
namespace {

namespace system = fbs::networking::socket::system;

// Everything the client reads of a session frame; throws ProtocolException
// when something is malformed.
void ReadSessionFrame(ServerFrame frame) {
    const auto content = OpenServerContent<system::ServerContent>(frame, "System");
    // A flipped union tag can select another member; the accessor then returns null and there is
    // nothing further to read.
    const auto* event = content->content_as_SessionMetadataEvent();
    if (event == nullptr) {
        return;
    }
    const auto metadata = SessionSnapshot::Parse(*event);
    if (const auto* user = metadata.User->local_user()) {
        (void)user->username()->size();
    }
    if (const auto* clothing = metadata.Inventory->clothing()) {
        // Reading one field per item follows each element's own offset in the vector, not just the
        // vector's length.
        for (const auto* item : *clothing)
            (void)item->owned_amount();
    }
}

TEST(MalformedInputTest, EveryTruncationOfAFrameIsRefused) {
    const auto frame = test::LoadFixture("server_session.bin.gz");
    // The bound stops one byte short of the whole frame, which is valid and would not throw.
    // Length 0 covers an empty span.
    for (size_t length = 0; length < frame.size(); ++length) {
        EXPECT_THROW(ServerFrame::Read(std::span(frame.data(), length)), ProtocolException) << length;
    }
    const auto inflated = test::LoadFixture("server_session.bin");
    // Steps of 7 sample the lengths, and because 7 is odd the cuts fall on every remainder modulo
    // 4 and 8.
    for (size_t length = 0; length < inflated.size(); length += 7) {
        EXPECT_THROW(
            ServerFrame::FromInflated(std::vector<uint8_t>(inflated.begin(), inflated.begin() + length)),
            ProtocolException)
            << length;
    }
}

TEST(MalformedInputTest, BitFlipsAreRefusedOrReadSafely) {
    const auto frame = test::LoadFixture("server_session.bin.gz");
    const auto original = test::LoadFixture("server_session.bin");
    for (size_t i = 0; i < frame.size(); ++i) {
        // A fresh copy per round keeps the damage to exactly one bit. An exception of another type
        // escapes the catch and fails the test.
        auto flipped = frame;
        flipped[i] ^= 0x10;
        try {
            // The gzip check catches a flip in the data; one in the header's
            // time stamp or system byte changes nothing.
            EXPECT_EQ(Gzip::Decompress(flipped), original) << i;
        } catch (const ProtocolException&) {
        }
    }
    int refused = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        // The two masks change a byte by 1 and by 128, so offsets and lengths are hit by both a
        // small and a large error.
        for (uint8_t bit : {uint8_t{0x01}, uint8_t{0x80}}) {
            auto flipped = original;
            flipped[i] ^= bit;
            try {
                // A flip inside plain data, such as a letter of a name, leaves a valid message, so
                // returning normally is also a pass.
                ReadSessionFrame(ServerFrame::FromInflated(std::move(flipped)));
            } catch (const ProtocolException&) {
                ++refused;
            }
        }
    }
    // Without this the loop would also pass if nothing were ever refused.
    EXPECT_GT(refused, 0);
}

TEST(MalformedInputTest, NonGzipDataIsRefused) {
    const auto inflated = test::LoadFixture("server_session.bin");
    EXPECT_THROW(ServerFrame::Read(inflated), ProtocolException);
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_THROW(ServerFrame::Read(text), ProtocolException);
    EXPECT_THROW(ServerFrame::Read({}), ProtocolException);
    auto trailing = test::LoadFixture("server_session.bin.gz");
    trailing.push_back(0);
    EXPECT_THROW(ServerFrame::Read(trailing), ProtocolException);
    // A trailer that understates or overstates the inflated size.
    for (uint8_t stated : {uint8_t{0}, uint8_t{0xFF}}) {
        // Gzip ends with the inflated size in four bytes, low byte first, so these two set its low
        // 16 bits to 0 or 65535.
        auto lying = test::LoadFixture("server_session.bin.gz");
        lying[lying.size() - 4] = stated;
        lying[lying.size() - 3] = stated;
        EXPECT_THROW(ServerFrame::Read(lying), ProtocolException) << int{stated};
    }
}

TEST(MalformedInputTest, OversizedInflatedMessageIsRefused) {
    // This is 1,048,576 bytes, the number the error text below must name.
    const size_t cap = 1 << 20;
    const auto bomb = test::GzipWithZlib(std::vector<uint8_t>(2 * cap, 0));
    ASSERT_LT(bomb.size(), 16384u);  // a small frame, a large message
    try {
        Gzip::Decompress(bomb, cap);
        FAIL() << "no exception";
    } catch (const ProtocolException& e) {
        EXPECT_NE(std::string(e.what()).find("more than 1048576 bytes"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ServerFrame::Read(bomb, cap), ProtocolException);
    // The cap is inclusive: a message of exactly cap bytes passes, and lowering the cap by one
    // refuses the same data.
    const auto exact = test::GzipWithZlib(std::vector<uint8_t>(cap, 0));
    EXPECT_EQ(Gzip::Decompress(exact, cap).size(), cap);
    EXPECT_THROW(Gzip::Decompress(exact, cap - 1), ProtocolException);
}

TEST(MalformedInputTest, UnknownUnionTagIsRefusedNamingServiceAndTag) {
    auto bytes = test::LoadFixture("server_connection_info.bin");
    {
        // Find the content-type byte of the payload inside the envelope.
        const auto message = VerifiedBuffer<fbs::networking::socket::ServerMessage>::Open(bytes, "message");
        const auto* content = flatbuffers::GetRoot<system::ServerContent>(message->payload()->data());
        const auto* tag = test::AddressOfField(content, system::ServerContent::VT_CONTENT_TYPE);
        ASSERT_NE(tag, nullptr);
        // The subtraction needs the opened message to point into bytes itself; with a copy the
        // index would mean nothing.
        const auto at = static_cast<size_t>(tag - bytes.data());
        // Confirms that the byte found is the fixture's tag before it is overwritten.
        ASSERT_EQ(bytes[at], 4);
        bytes[at] = 9;
    }
    const auto frame = ServerFrame::FromInflated(bytes);
    try {
        OpenServerContent<system::ServerContent>(frame, "System");
        FAIL() << "no exception";
    } catch (const ProtocolException& e) {
        EXPECT_STREQ(e.what(), "Cannot handle System content of type 9.");
    }
}

TEST(MalformedInputTest, MissingPayloadOrNestedBufferIsRefused) {
    // The envelope is readable without a payload, so the sequence number is available and the
    // refusal comes later, on opening the content.
    const auto frame = ServerFrame::Read(test::LoadFixture("server_no_payload.bin.gz"));
    EXPECT_EQ(frame.Sequence(), 3u);
    EXPECT_THROW(OpenServerContent<system::ServerContent>(frame, "User"), ProtocolException);

    const auto bytes = test::LoadFixture("system_session_no_room.bin");
    const auto content = VerifiedBuffer<system::ServerContent>::Open(bytes, "content");
    // The buffer opens without complaint here; it is Parse that refuses the incomplete event.
    EXPECT_THROW(SessionSnapshot::Parse(*content->content_as_SessionMetadataEvent()), ProtocolException);
}

TEST(MalformedInputTest, MisalignedNestedBufferIsCopiedBeforeItIsRead) {
    const auto snapshot = test::LoadFixture("user_session_metadata.bin");
    // Storage of uint64_t starts on an 8-byte boundary, so adding one is sure to misalign it. The
    // division drops up to 7 bytes and the shift needs one more, which the two extra words cover.
    std::vector<uint64_t> storage(snapshot.size() / 8 + 2);
    // One byte off: every 4- and 8-byte field would be read misaligned.
    auto* shifted = reinterpret_cast<uint8_t*>(storage.data()) + 1;
    std::memcpy(shifted, snapshot.data(), snapshot.size());
    const auto opened =
        VerifiedBuffer<fbs::user::UserSessionMetadata>::Open(std::span(shifted, snapshot.size()), "snapshot");
    EXPECT_EQ(opened->local_user()->username()->str(), "ann");
}

}  // namespace
}  // namespace ql
