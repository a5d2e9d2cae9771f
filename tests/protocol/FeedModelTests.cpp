/*
 * Pins the feed's FlatBuffers tables to their wire slots, then checks the values FeedModels
 * derives from them. FeedTables() describes the tables as rows of slot, accessor and default. The
 * parameterised suite walks those rows twice, once over a buffer built to match them and once over
 * a fixture with no fields. The remaining tests open fixtures through VerifiedBuffer or build a
 * small buffer in place, then pass its root to FeedModels. A root is a pointer into its buffer, so
 * the bytes or builder stay in scope until the last comparison.
 */
#include <gtest/gtest.h>

#include "ModelTables.h"
#include "ProtocolTestSupport.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/feed/FeedModels.h"

namespace ql {
namespace {

namespace feed = fbs::feed;
namespace announcements = fbs::feed::announcements;
using test::ModelTable;

// The number in a row is the field's position in the vtable, so it is part of the wire format and
// must not shift when a field is retired. Reserved rows hold the place of such positions: in Post,
// slot 19 is reserved and market_listings stays at 20. The quoted text in a scalar row is what the
// accessor gives when the field is absent. A table whose last entry is nullptr is read without a
// verification step.
std::vector<ModelTable> FeedTables() {
    using P = feed::Post;
    using C = feed::Comment;
    using L = feed::MarketAdListing;
    using A = announcements::Announcement;
    using B = announcements::AnnouncementBar;
    return {
        {"Post",
         {QL_STRING_ROW(P, 0, id),
          QL_SCALAR_ROW(P, 1, UInt8, type, "0"),
          QL_STRING_ROW(P, 2, caption),
          QL_TABLE_ROW(P, 3, Table, author),
          QL_TABLE_ROW(P, 4, Vector, comments),
          QL_SCALAR_ROW(P, 5, Bool, liked, "0"),
          QL_SCALAR_ROW(P, 6, Int32, num_comments, "0"),
          QL_SCALAR_ROW(P, 7, Int32, num_likes, "0"),
          QL_STRING_ROW(P, 8, text),
          QL_STRING_ROW(P, 9, media_url),
          QL_STRING_ROW(P, 10, thumbnail_url),
          QL_TABLE_ROW(P, 11, Table, room),
          QL_STRING_ROW(P, 12, original_post_id),
          QL_SCALAR_ROW(P, 13, Int32, num_reposts, "0"),
          QL_STRING_ROW(P, 14, original_author_name),
          QL_SCALAR_ROW(P, 15, Int32, bg_color, "0"),
          QL_STRING_ROW(P, 16, state_name),
          QL_SCALAR_ROW(P, 17, Int32, animation_frame_time, "0"),
          QL_TABLE_ROW(P, 18, Vector, clothes),
          QL_RESERVED_ROW(19),
          QL_TABLE_ROW(P, 20, Vector, market_listings),
          QL_TABLE_ROW(P, 21, Vector, carousel_media_urls),
          QL_SCALAR_ROW(P, 22, Bool, hide_comments, "0"),
          QL_TABLE_ROW(P, 23, Table, pose),
          QL_RESERVED_ROW(24),
          QL_SCALAR_ROW(P, 25, Bool, edited, "0"),
          QL_SCALAR_ROW(P, 26, Bool, is_pinned, "0"),
          QL_TABLE_ROW(P, 27, Table, pet),
          QL_SCALAR_ROW(P, 28, UInt8, state, "0"),
          QL_TABLE_ROW(P, 29, Table, world),
          QL_TABLE_ROW(P, 30, Table, world_review),
          QL_TABLE_ROW(P, 31, Table, ad_metadata),
          QL_STRING_ROW(P, 32, language)},
         nullptr},
        {"Comment",
         {QL_STRING_ROW(C, 0, id), QL_STRING_ROW(C, 1, content), QL_STRING_ROW(C, 2, author_id),
          QL_STRING_ROW(C, 3, author_name), QL_SCALAR_ROW(C, 4, Bool, liked, "0"),
          QL_SCALAR_ROW(C, 5, Int32, num_likes, "0"), QL_SCALAR_ROW(C, 6, Bool, is_pinned, "0"),
          QL_STRING_ROW(C, 7, language)},
         test::VerifyAs<C>},
        {"MarketAdListing",
         {QL_STRING_ROW(L, 0, id), QL_TABLE_ROW(L, 1, Table, seller), QL_TABLE_ROW(L, 2, Table, item),
          QL_SCALAR_ROW(L, 3, Int32, seconds_remaining, "0")},
         nullptr},
        {"SearchTagResult",
         {QL_STRING_ROW(feed::SearchTagResult, 0, name),
          QL_SCALAR_ROW(feed::SearchTagResult, 1, Int32, count, "0"),
          QL_STRING_ROW(feed::SearchTagResult, 2, thumbnail_url)},
         test::VerifyAs<feed::SearchTagResult>},
        {"UserSuggestion",
         {QL_TABLE_ROW(feed::UserSuggestion, 0, Table, user),
          QL_TABLE_ROW(feed::UserSuggestion, 1, Vector, posts)},
         test::VerifyAs<feed::UserSuggestion>},
        {"FeedSessionMetadata",
         {QL_RESERVED_ROW(0), QL_RESERVED_ROW(1), QL_RESERVED_ROW(2),
          QL_STRING_ROW(feed::FeedSessionMetadata, 3, whats_new_post_id)},
         test::VerifyAs<feed::FeedSessionMetadata>},
        {"Announcement",
         {QL_SCALAR_ROW(A, 0, UInt8, type, "0"), QL_STRING_ROW(A, 1, content_id), QL_STRING_ROW(A, 2, title),
          QL_STRING_ROW(A, 3, thumbnail_url), QL_SCALAR_ROW(A, 4, Int32, starts_in, "0"),
          QL_TABLE_ROW(A, 5, Table, ends_in), QL_SCALAR_ROW(A, 6, Bool, is_unread, "0")},
         test::VerifyAs<A>},
        {"AnnouncementBar",
         {QL_SCALAR_ROW(B, 0, UInt8, latest_type, "0"), QL_STRING_ROW(B, 1, latest_title),
          QL_SCALAR_ROW(B, 2, Int32, unread_count, "0")},
         test::VerifyAs<B>},
    };
}

// Carries no state of its own. The table under test arrives as the parameter, so each TEST_P below
// runs once per entry of FeedTables().
class FeedSlotTest : public ::testing::TestWithParam<ModelTable> {};

// The expected value is worked out from the row itself, so an accessor generated for a different
// slot than its row names gives a mismatch. The failure text names the table, slot and field,
// because one loop covers them all.
TEST_P(FeedSlotTest, EachFieldReadsItsSlot) {
    const auto& table = GetParam();
    const auto bytes = test::BuildAtSlots(table.Rows);
    // Verification uses EXPECT, so a buffer that fails it is still read below and the row
    // mismatches are reported as well.
    if (table.Verify) {
        EXPECT_TRUE(table.Verify(bytes));
    }
    // The root is taken as the untyped base Table because one loop serves different model types.
    // It points into `bytes`, which has to outlive it.
    const auto& root = *flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
    for (const auto& row : table.Rows) {
        // Rows without a reader, such as a reserved slot, have nothing to compare and are passed
        // over.
        if (row.Read) {
            EXPECT_EQ(row.Read(root), test::ExpectedAtSlot(row))
                << table.Name << " slot " << row.Slot << " " << row.Field;
        }
    }
}

// One fixture can stand for each of these models: a FlatBuffers accessor that finds no vtable
// entry for its slot returns the schema default, whatever the table's type. A changed default in
// the schema therefore shows up here as a difference from row.Absent.
TEST_P(FeedSlotTest, ATableWithNoFieldsReadsTheDefaults) {
    const auto& table = GetParam();
    const auto bytes = test::LoadFixture("model_no_fields.bin");
    if (table.Verify) {
        EXPECT_TRUE(table.Verify(bytes));
    }
    const auto& root = *flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
    for (const auto& row : table.Rows) {
        if (row.Read) {
            EXPECT_EQ(row.Read(root), row.Absent) << table.Name << " slot " << row.Slot << " " << row.Field;
        }
    }
}

// The generator turns the table's name into the test's suffix, for example
// Models/FeedSlotTest.EachFieldReadsItsSlot/Post. GoogleTest needs these suffixes to be unique and
// made of letters, digits and underscores, so a new table's Name must follow that.
INSTANTIATE_TEST_SUITE_P(Models, FeedSlotTest, ::testing::ValuesIn(FeedTables()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Reads one populated post through its nested tables. The chains dereference without null checks,
// so the fixture has to carry each table and vector element named here.
TEST(FeedModelTest, APostWithEveryFieldReadsThem) {
    const auto bytes = test::LoadFixture("feed_post_full.bin");
    const auto post = VerifiedBuffer<feed::Post>::Open(bytes, "Post");
    EXPECT_EQ(post->type(), feed::PostType::Photo);
    EXPECT_TRUE(post->author()->is_following());
    EXPECT_EQ(post->comments()->Get(0)->author_name()->str(), "bo");
    EXPECT_TRUE(post->comments()->Get(0)->is_pinned());
    EXPECT_EQ(post->num_likes(), 42);
    // Presence is enough for the room, and likewise for the world review below; their contents are
    // not compared.
    EXPECT_NE(post->room(), nullptr);
    EXPECT_EQ(post->num_reposts(), 7);
    EXPECT_EQ(post->clothes()->Get(0)->descriptor_id()->str(), "shirt");
    EXPECT_EQ(post->market_listings()->Get(0)->seller()->username()->str(), "cy");
    EXPECT_EQ(post->market_listings()->Get(0)->item()->id()->str(), "hat");
    EXPECT_EQ(post->pose()->animation_id()->str(), "wave");
    EXPECT_EQ(post->pet()->descriptor_id()->str(), "cat");
    EXPECT_EQ(post->state(), feed::PostState::Hidden);
    EXPECT_EQ(post->world()->icon_url()->str(), "https://cdn.example/w.png");
    EXPECT_NE(post->world_review(), nullptr);
    EXPECT_EQ(post->ad_metadata()->campaign_id()->str(), "c1");
    EXPECT_EQ(post->language()->str(), "en");
    // 0xFF0000FF: opaque blue.
    EXPECT_EQ(FeedModels::BackgroundColor(*post.Root()), (FeedModels::Argb{0xFF, 0x00, 0x00, 0xFF}));
    // The expected order is the post's own first URL, then the carousel in its stored order. The
    // comparison is by text, not by address, although the elements are views.
    const std::vector<std::string_view> media{"https://cdn.example/1.jpg", "https://cdn.example/2.jpg",
                                              "https://cdn.example/3.jpg"};
    EXPECT_EQ(FeedModels::Media(*post.Root()), media);

    const auto suggestion = VerifiedBuffer<feed::UserSuggestion>::Open(
        test::KeptFixture("feed_user_suggestion.bin"), "UserSuggestion");
    EXPECT_EQ(suggestion->user()->user()->username()->str(), "dee");
    EXPECT_EQ(suggestion->posts()->Get(0)->text()->str(), "hi");

    const auto tag =
        VerifiedBuffer<feed::SearchTagResult>::Open(test::KeptFixture("feed_search_tag.bin"), "Tag");
    EXPECT_EQ(tag->name()->str(), "sunset");
    EXPECT_EQ(tag->count(), 12);
    EXPECT_EQ(tag->thumbnail_url()->str(), "https://cdn.example/tag.jpg");
}

// An id's first eight hex digits are its creation time in Unix seconds, so 65a00000 followed by
// sixteen more digits gives 0x65a00000, or 1,704,984,576 seconds. CreatedAt is overloaded for
// posts and comments, and the two differ in which id forms they accept.
TEST(FeedModelTest, PostsAndCommentsWereMadeAtTheirIdsCreationTime) {
    using std::chrono::seconds;
    using std::chrono::system_clock;
    const auto made = std::optional(system_clock::time_point(seconds(0x65a00000)));
    struct Case {
        const char* id;
        std::optional<system_clock::time_point> post;
        std::optional<system_clock::time_point> comment;
    };
    // A post id may carry one leading "rating:", which is matched with its case and removed once.
    // A second prefix, a capital R, the word as a suffix, or nothing after the colon leaves no
    // time. A comment id accepts no prefix, so the second row has a time for the post but not for
    // the comment.
    const Case cases[] = {
        {"65a000000000000000000010", made, made},
        {"rating:65a000000000000000000010", made, std::nullopt},
        {"rating:", std::nullopt, std::nullopt},
        {"rating:rating:65a000000000000000000010", std::nullopt, std::nullopt},
        {"Rating:65a000000000000000000010", std::nullopt, std::nullopt},
        {"65a000000000000000000010:rating", std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder postBuilder;
        // The string is created while the arguments are evaluated, before CreatePost opens its
        // table, since FlatBuffers does not allow a string to be started inside one. A zero offset
        // leaves the id out, which is how the null row produces a post without an id.
        postBuilder.Finish(feed::CreatePost(postBuilder, c.id ? postBuilder.CreateString(c.id) : 0));
        EXPECT_EQ(FeedModels::CreatedAt(*flatbuffers::GetRoot<feed::Post>(postBuilder.GetBufferPointer())),
                  c.post)
            << (c.id ? c.id : "(none)");
        flatbuffers::FlatBufferBuilder commentBuilder;
        commentBuilder.Finish(
            feed::CreateComment(commentBuilder, c.id ? commentBuilder.CreateString(c.id) : 0));
        EXPECT_EQ(
            FeedModels::CreatedAt(*flatbuffers::GetRoot<feed::Comment>(commentBuilder.GetBufferPointer())),
            c.comment)
            << (c.id ? c.id : "(none)");
    }
}

// Builds a post with at most a background colour. FlatBuffers leaves out a scalar equal to its
// default, so passing 0 and passing nothing give a post without the field either way. Release()
// hands the memory to the returned DetachedBuffer, which stays valid after the builder is gone.
flatbuffers::DetachedBuffer PostWith(std::optional<int32_t> bgColor) {
    flatbuffers::FlatBufferBuilder builder;
    feed::PostBuilder post(builder);
    if (bgColor)
        post.add_bg_color(*bgColor);
    builder.Finish(post.Finish());
    return builder.Release();
}

TEST(FeedModelTest, ABackgroundOfZeroOrNoneIsNoColourAndTheTopByteIsAlpha) {
    using Argb = FeedModels::Argb;
    // Bytes run alpha, red, green, blue from the top: 0x80102030 splits into 0x80, 0x10, 0x20 and
    // 0x30. The whole value must be zero to mean no colour, so 0x00FFFFFF is still a colour
    // although its alpha is 0. The smallest int32 has just the sign bit set and must give alpha
    // 0x80, so the sign must not spread into the other bits.
    const std::pair<std::optional<int32_t>, std::optional<Argb>> cases[] = {
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {-1, Argb{0xFF, 0xFF, 0xFF, 0xFF}},
        {0x00FFFFFF, Argb{0x00, 0xFF, 0xFF, 0xFF}},
        {0x80102030, Argb{0x80, 0x10, 0x20, 0x30}},
        {1, Argb{0, 0, 0, 1}},
        {std::numeric_limits<int32_t>::min(), Argb{0x80, 0, 0, 0}},
    };
    for (const auto& [value, expected] : cases) {
        const auto buffer = PostWith(value);
        // The row without a value is labelled 12345 in the failure text, a number that none of the
        // other rows uses.
        EXPECT_EQ(FeedModels::BackgroundColor(*flatbuffers::GetRoot<feed::Post>(buffer.data())), expected)
            << value.value_or(12345);
    }
}

// The post's type decides first, then the first URL: without it the carousel is ignored too, so a
// missing first URL with "b" and "c" behind it gives an empty list rather than two entries.
TEST(FeedModelTest, MediaAreTheFirstUrlAndTheCarouselOfPhotoVideoAndRoomPostsOnly) {
    struct Case {
        feed::PostType type;
        const char* first;
        std::vector<std::string> carousel;
        std::vector<std::string_view> expected;
    };
    // InApp counts with Photo and Video as a type that shows media. The cast value 9 checks that a
    // type outside the listed cases yields no media instead of being treated as a photo.
    const Case cases[] = {
        {feed::PostType::Photo, "a", {"b", "c"}, {"a", "b", "c"}},
        {feed::PostType::Video, "a", {}, {"a"}},
        {feed::PostType::InApp, "a", {"b"}, {"a", "b"}},
        {feed::PostType::Photo, nullptr, {"b", "c"}, {}},
        {feed::PostType::Photo, "", {"b", "c"}, {}},
        {feed::PostType::Text, "a", {"b"}, {}},
        {feed::PostType::MarketAd, "a", {}, {}},
        {feed::PostType::FollowRecommendation, "a", {}, {}},
        {static_cast<feed::PostType>(9), "a", {}, {}},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        // Strings and vectors must be finished before PostBuilder opens the table below, because
        // FlatBuffers forbids nesting them. A zero offset passed to an add_ call writes nothing,
        // so a null first URL or an empty carousel becomes an absent field.
        const auto first = c.first ? builder.CreateString(c.first) : 0;
        const auto carousel = c.carousel.empty() ? 0 : builder.CreateVectorOfStrings(c.carousel);
        feed::PostBuilder post(builder);
        post.add_type(c.type);
        post.add_media_url(first);
        post.add_carousel_media_urls(carousel);
        builder.Finish(post.Finish());
        // Media returns views into the builder's buffer, so the builder must still be alive when
        // the lists are compared.
        EXPECT_EQ(FeedModels::Media(*flatbuffers::GetRoot<feed::Post>(builder.GetBufferPointer())),
                  c.expected)
            << static_cast<int>(c.type) << " " << (c.first ? c.first : "(none)");
    }
}

// ends_in is a table around an integer, which lets the wire tell "no end" from "ends now". EndsAt
// adds the seconds to the receipt time passed in, so the result does not depend on the clock when
// the test runs.
TEST(FeedModelTest, AnAnnouncementWithoutEndsInNeverEndsAndOneWithZeroEndsAtReceipt) {
    const auto received = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // The outer optional says whether the ends_in table is written, the inner one whether it holds
    // a value. The second row needs the spelled-out std::optional<int32_t>{}, since a bare nullopt
    // would empty the outer level. A negative value is not clamped: -30 gives a time thirty
    // seconds before receipt.
    const std::pair<std::optional<std::optional<int32_t>>,
                    std::optional<std::chrono::system_clock::time_point>>
        cases[] = {
            {std::nullopt, std::nullopt},
            {std::optional<int32_t>{}, received},
            {0, received},
            {120, received + std::chrono::minutes(2)},
            {-30, received - std::chrono::seconds(30)},
        };
    for (const auto& [endsIn, expected] : cases) {
        flatbuffers::FlatBufferBuilder builder;
        // Left null when there is no outer value, which makes CreateAnnouncement omit the ends_in
        // slot.
        flatbuffers::Offset<fbs::misc::NullableInt> nullable;
        if (endsIn) {
            // This nested table is finished before the announcement is begun, as FlatBuffers
            // requires. Without an inner value it is still written, but empty.
            fbs::misc::NullableIntBuilder value(builder);
            if (*endsIn)
                value.add_value(**endsIn);
            nullable = value.Finish();
        }
        // The three zeros are the null offsets for content_id, title and thumbnail_url. The 5 is
        // starts_in; none of the expected end times includes it, so a mix-up of the two fields
        // would show.
        builder.Finish(announcements::CreateAnnouncement(builder, announcements::AnnouncementType::Event, 0,
                                                         0, 0, 5, nullable));
        EXPECT_EQ(
            FeedModels::EndsAt(*flatbuffers::GetRoot<announcements::Announcement>(builder.GetBufferPointer()),
                               received),
            expected);
    }

    const auto full = VerifiedBuffer<announcements::Announcement>::Open(
        test::KeptFixture("feed_announcement_full.bin"), "Announcement");
    EXPECT_EQ(full->type(), announcements::AnnouncementType::Contest);
    EXPECT_EQ(full->starts_in(), 30);
    EXPECT_TRUE(full->is_unread());
    EXPECT_EQ(FeedModels::EndsAt(*full.Root(), received), received + std::chrono::seconds(120));
    // A listing's remaining seconds are a plain integer, so absent and zero cannot be told apart:
    // with no fields it reads 0 and the listing expires at the moment of receipt, where an
    // announcement without ends_in has no end.
    const auto none =
        VerifiedBuffer<feed::MarketAdListing>::Open(test::KeptFixture("model_no_fields.bin"), "x");
    EXPECT_EQ(FeedModels::ExpiresAt(*none.Root(), received), received);
}

// LatestAnnouncement takes a pointer so that a missing bar and a bar without its type can give
// different answers.
TEST(FeedModelTest, AnAbsentBarIsNoAnnouncementLikeTheTypeNone) {
    const auto bar = VerifiedBuffer<announcements::AnnouncementBar>::Open(
        test::KeptFixture("feed_announcement_bar.bin"), "AnnouncementBar");
    EXPECT_EQ(FeedModels::LatestAnnouncement(bar.Root()), announcements::AnnouncementType::Event);
    EXPECT_EQ(bar->latest_title()->str(), "Party");
    EXPECT_EQ(bar->unread_count(), 2);
    EXPECT_EQ(FeedModels::LatestAnnouncement(nullptr), announcements::AnnouncementType::None);
    // The type's first member is Post: a bar without its field is about a post.
    const auto empty =
        VerifiedBuffer<announcements::AnnouncementBar>::Open(test::KeptFixture("model_no_fields.bin"), "x");
    EXPECT_EQ(FeedModels::LatestAnnouncement(empty.Root()), announcements::AnnouncementType::Post);
}

// The id is returned when three things hold: the user has logged in before, the metadata names a
// post, and that post is not the one last presented.
TEST(FeedModelTest, WhatIsNewIsPresentedOnceToAReturningUser) {
    const auto named = VerifiedBuffer<feed::FeedSessionMetadata>::Open(
        test::KeptFixture("feed_session_metadata.bin"), "FeedSessionMetadata");
    const auto unnamed = VerifiedBuffer<feed::FeedSessionMetadata>::Open(
        test::KeptFixture("model_no_fields.bin"), "FeedSessionMetadata");
    constexpr std::string_view kId = "65a000000000000000000013";
    struct Case {
        const feed::FeedSessionMetadata* metadata;
        bool loggedInBefore;
        std::optional<std::string_view> lastPresented;
        std::optional<std::string_view> expected;
    };
    // With the same metadata, an older last id still yields kId, while a last id equal to kId
    // yields nothing. A first login yields nothing even though no id was presented before. The
    // pointers refer to `named` and `unnamed` above, which must outlive this table.
    const Case cases[] = {
        {named.Root(), true, std::nullopt, kId},
        {named.Root(), true, "65a000000000000000000001", kId},
        {named.Root(), true, kId, std::nullopt},
        {named.Root(), false, std::nullopt, std::nullopt},
        {unnamed.Root(), true, std::nullopt, std::nullopt},
        {unnamed.Root(), true, kId, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedModels::WhatsNewToPresent(*c.metadata, c.loggedInBefore, c.lastPresented), c.expected)
            << c.loggedInBefore << " " << c.lastPresented.value_or("(none)");

    flatbuffers::FlatBufferBuilder builder;
    // The single argument after the builder is whats_new_post_id, although it sits in slot 3: the
    // reserved slots before it take no parameter.
    builder.Finish(feed::CreateFeedSessionMetadata(builder, builder.CreateString("")));
    EXPECT_EQ(
        FeedModels::WhatsNewToPresent(
            *flatbuffers::GetRoot<feed::FeedSessionMetadata>(builder.GetBufferPointer()), true, std::nullopt),
        std::nullopt);
}

}  // namespace
}  // namespace ql
