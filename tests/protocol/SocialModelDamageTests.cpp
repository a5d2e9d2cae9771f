/*
 * Checks that buffers holding social models are either refused on opening or can be read
 * throughout, even when damaged. Each table row pairs a stored fixture with its root type name and
 * a callable that opens bytes as the matching generated type. The parameterized suite runs three
 * tests per row: one on the intact bytes, one on every shorter prefix, and one on copies with a
 * single bit flipped. Opening comes first in each, and the field walk, driven by the root type
 * name, runs only on bytes that opening accepted.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ModelTables.h"
#include "ProtocolTestSupport.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

struct DamagedFixture {
    const char* Fixture;
    const char* RootType;
    // Signals refusal by throwing ProtocolException; a normal return means the bytes were
    // accepted.
    std::function<void(std::span<const uint8_t>)> Open;
};

// Hides T behind a common signature so that different root types fit in one vector. T and rootType
// must name the same table, since the compiler can't compare them.
template <class T>
DamagedFixture Fixture(const char* fixture, const char* rootType) {
    return {fixture, rootType,
            [](std::span<const uint8_t> bytes) { (void)VerifiedBuffer<T>::Open(bytes, "model"); }};
}

std::vector<DamagedFixture> Fixtures() {
    return {
        Fixture<fbs::inbox::Conversation>("inbox_conversation_full.bin", "fbs.inbox.Conversation"),
        Fixture<fbs::inbox::Gift>("inbox_gift_full.bin", "fbs.inbox.Gift"),
        Fixture<fbs::inbox::Trade>("inbox_trade_full.bin", "fbs.inbox.Trade"),
        Fixture<fbs::inbox::VoiceCall>("inbox_voice_call_full.bin", "fbs.inbox.VoiceCall"),
        Fixture<fbs::inbox::MessageMediaResponse>("inbox_media_response_full.bin",
                                                  "fbs.inbox.MessageMediaResponse"),
        Fixture<fbs::inbox::InAppNotification>("inbox_notification_full.bin", "fbs.inbox.InAppNotification"),
        Fixture<fbs::feed::Post>("feed_post_full.bin", "fbs.feed.Post"),
        Fixture<fbs::feed::UserSuggestion>("feed_user_suggestion.bin", "fbs.feed.UserSuggestion"),
        Fixture<fbs::feed::SearchTagResult>("feed_search_tag.bin", "fbs.feed.SearchTagResult"),
        Fixture<fbs::feed::announcements::Announcement>("feed_announcement_full.bin",
                                                        "fbs.feed.announcements.Announcement"),
        Fixture<fbs::feed::announcements::AnnouncementBar>("feed_announcement_bar.bin",
                                                           "fbs.feed.announcements.AnnouncementBar"),
        Fixture<fbs::feed::FeedSessionMetadata>("feed_session_metadata.bin", "fbs.feed.FeedSessionMetadata"),
    };
}

class SocialModelDamageTest : public ::testing::TestWithParam<DamagedFixture> {};

TEST_P(SocialModelDamageTest, TheIntactFixtureIsReadInFull) {
    const auto bytes = test::LoadFixture(GetParam().Fixture);
    GetParam().Open(bytes);
    EXPECT_GT(test::ReadEveryField(bytes, "Models", GetParam().RootType), 0u);
}

// flatc pads the last string it writes; a cut that drops only that padding
// leaves a whole buffer. Any cut into a byte the buffer uses is refused.
TEST_P(SocialModelDamageTest, EveryTruncationIntoTheDataIsRefused) {
    const auto bytes = test::LoadFixture(GetParam().Fixture);
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A copy of its own, so that the sanitizers see any read past its end.
        const std::vector<uint8_t> truncated(bytes.begin(),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(length));
        // Only ProtocolException counts as a refusal; another exception type escapes the loop and
        // fails the test.
        try {
            GetParam().Open(truncated);
        } catch (const ProtocolException&) {
            continue;
        }
        // If a 100-byte fixture ends in exactly two zero bytes, cuts at 98 and 99 may be accepted,
        // but a cut at 97 drops a nonzero byte and must throw.
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(length), bytes.end(),
                                [](uint8_t b) { return b == 0; }))
            << "cut at " << length << " of " << bytes.size() << " was accepted";
        test::ReadEveryField(truncated, "Models", GetParam().RootType);
    }
}

// A flipped bit is refused by the verifier or leaves a buffer that every
// field can be read from inside its bounds.
TEST_P(SocialModelDamageTest, BitFlipsAreRefusedOrReadSafely) {
    const auto bytes = test::LoadFixture(GetParam().Fixture);
    int refused = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t bit : {uint8_t{0x01}, uint8_t{0x20}, uint8_t{0x80}}) {
            // A fresh copy each time keeps flips from piling up, so each buffer differs from the
            // fixture in one bit.
            auto flipped = bytes;
            flipped[i] ^= bit;
            try {
                GetParam().Open(flipped);
            } catch (const ProtocolException&) {
                ++refused;
                continue;
            }
            test::ReadEveryField(flipped, "Models", GetParam().RootType);
        }
    }
    // Without this, a verifier that accepted every flip could still pass.
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SocialModelDamageTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension is cut: "inbox_gift_full.bin" becomes "inbox_gift_full".
                             // Names must also be unique, so a fixture file can be listed only
                             // once.
                             std::string name = info.param.Fixture;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace ql
