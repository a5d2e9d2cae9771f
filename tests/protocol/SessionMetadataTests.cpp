// The session metadata with every service's part in it, and with one part
// missing or malformed.
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/SessionSnapshot.h"
#include "protocol/System_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

namespace system = fbs::networking::socket::system;

// Opens the content as the session event, parses it and checks at least one thing from each part.
// The ASSERT lines guard the pointers that the next lines follow, while EXPECT is used where
// nothing later depends on the result.
TEST(SessionMetadataPartsTest, EveryServicePartIsReadWithItsFields) {
    const auto bytes = test::LoadFixture("system_session_full.bin");
    const auto content = VerifiedBuffer<system::ServerContent>::Open(bytes, "content");
    const auto metadata = SessionSnapshot::Parse(*content->content_as_SessionMetadataEvent());

    ASSERT_TRUE(metadata.Crew);
    ASSERT_NE(metadata.Crew->crew(), nullptr);
    EXPECT_EQ(metadata.Crew->crew()->name()->str(), "Owls");
    EXPECT_EQ(metadata.Crew->rank(), fbs::crew::CrewRank::Founder);
    ASSERT_TRUE(metadata.Feed);
    EXPECT_EQ(metadata.Feed->whats_new_post_id()->str(), "65a000000000000000000013");
    ASSERT_TRUE(metadata.Event);
    ASSERT_NE(metadata.ActiveEvent, nullptr);
    // This compares addresses, not contents: ActiveEvent has to be the very table inside the Event
    // part.
    EXPECT_EQ(metadata.ActiveEvent, metadata.Event->event());
    EXPECT_EQ(metadata.ActiveEvent->event_id()->str(), "ev-7");
    EXPECT_TRUE(metadata.Inbox);
    EXPECT_TRUE(metadata.Room);
    ASSERT_TRUE(metadata.User);
    EXPECT_NE(metadata.User->local_user(), nullptr);
}

// The whole message is compared, so the part's name, the missing field and the byte count are all
// fixed here. Changing the wording of a refusal means changing this table.
TEST(SessionMetadataPartsTest, AMissingOrMalformedPartRefusesTheEventNamingIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"system_session_event_no_wallet.bin", "EventSessionMetadata is refused: Event has no EventWallet."},
        {"system_session_event_no_energy.bin", "EventSessionMetadata is refused: EventWallet has no Energy."},
        {"system_session_no_inbox.bin", "InboxSessionMetadata is missing."},
        {"system_session_bad_crew.bin", "CrewSessionMetadata is not a valid buffer (3 bytes)."},
        {"system_session_empty_feed.bin", "FeedSessionMetadata is not a valid buffer (0 bytes)."},
    };
    for (const auto& [fixture, message] : cases) {
        const auto bytes = test::LoadFixture(fixture);
        const auto content = VerifiedBuffer<system::ServerContent>::Open(bytes, "content");
        try {
            // The result is dropped because the call has to throw. An exception of another type is
            // not caught below and fails the test as well.
            SessionSnapshot::Parse(*content->content_as_SessionMetadataEvent());
            ADD_FAILURE() << fixture << ": no exception";
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.Message(), message) << fixture;
        }
    }
}

// Damages the full event in two ways, by cutting it short and by flipping one bit, and passes it
// through the same reader. A refusal must be a ProtocolException, since the reader catches nothing
// else.
TEST(SessionMetadataPartsTest, TruncatedOrFlippedEventsAreRefusedOrReadInBounds) {
    const auto bytes = test::LoadFixture("system_session_full.bin");
    // Every part is read as the session reads it: a copy of exactly the
    // damaged length, so that a read past it is caught.
    const auto read = [](const std::vector<uint8_t>& damaged) {
        try {
            const auto content = VerifiedBuffer<system::ServerContent>::Open(damaged, "content");
            const auto* event = content->content_as_SessionMetadataEvent();
            // Damage can change the union tag, and the accessor then gives null for the other
            // member. That counts as a refusal.
            if (event == nullptr)
                return false;
            const auto metadata = SessionSnapshot::Parse(*event);
            // A part can verify and still lack a field after a flip, because an absent field is
            // valid to the verifier. Hence the null checks, and str() then copies the whole string
            // so that its full length is touched.
            if (metadata.Crew->crew() != nullptr && metadata.Crew->crew()->name() != nullptr)
                (void)metadata.Crew->crew()->name()->str();
            if (metadata.ActiveEvent != nullptr && metadata.ActiveEvent->title() != nullptr)
                (void)metadata.ActiveEvent->title()->str();
            if (metadata.Feed->whats_new_post_id() != nullptr)
                (void)metadata.Feed->whats_new_post_id()->str();
            return true;
        } catch (const ProtocolException&) {
            return false;
        }
    };
    // Lengths run 0, 3, 6 and so on and stop short of the full size, so the undamaged event is
    // never tried here.
    for (size_t length = 0; length < bytes.size(); length += 3) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        if (!read(cut))
            continue;
        // Only the alignment padding after the last object may go.
        for (size_t i = length; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], 0) << "a truncation to " << length << " bytes was read";
    }
    int refused = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each round starts from a fresh copy, so just one byte is damaged at a time.
        auto flipped = bytes;
        // Inverts bit 6 of the byte: 0x00 becomes 0x40, and the letter A, 0x41, becomes 0x01.
        flipped[i] ^= 0x40;
        refused += read(flipped) ? 0 : 1;
    }
    // A flip inside a string or a number can leave a valid buffer, so not every flip has to be
    // refused. At least one must be, or the loop would prove nothing about refusals.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace ql
