/*
 * Checks the feed's requests and answers at the level of their bytes. The first tests fix the
 * union tags and which response type belongs to which request. Request tests run a FeedRequests
 * writer into a builder, mostly through Written(), which wraps the result as a client message,
 * opens it again and has flatc turn the content into JSON to compare. Their case tables hold
 * functions rather than results, so a request is built when its row runs. Answer tests open
 * fixtures and read them through FeedAnswers, which hands over the needed field or throws a
 * ProtocolException naming what is missing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/feed/FeedAnswers.h"
#include "protocol/feed/FeedRequests.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
using R = FeedRequests;

// The sizes count NONE at tag 0. With 37 distinct tags from 0 and a highest tag of 36, no number
// between can be free; the same reasoning gives 39 and 38 for the server side.
TEST(FeedServiceUnionTest, ClientTagsRun1To36AndServerTags1To38WithoutGaps) {
    const auto client = test::UnionMembers(&feed_fbs::EnumNameAnyClientContent);
    const auto server = test::UnionMembers(&feed_fbs::EnumNameAnyServerContent);
    ASSERT_EQ(client.size(), 37u);
    ASSERT_EQ(server.size(), 39u);
    EXPECT_EQ(client.at(0), "NONE");
    EXPECT_EQ(server.at(0), "NONE");
    EXPECT_EQ(client.rbegin()->first, 36);
    EXPECT_EQ(server.rbegin()->first, 38);
    // Rows where the two directions part around the three server events.
    const std::tuple<int, const char*, int, const char*> rows[] = {
        {1, "GetTimelineRequest", 1, "GetTimelineResponse"},
        {15, "GetPostRequest", 15, "GetPostResponse"},
        {16, "SearchRoomsRequest", 16, "UserFollowedEvent"},
        {17, "SearchUsersRequest", 18, "SearchUsersResponse"},
        {25, "GetFollowRequestsRequest", 26, "GetFollowRequestsResponse"},
        {26, "PromotePostRequest", 27, "UserRequestedFollowEvent"},
        {28, "GetRepostsRequest", 31, "NewFeedNotificationEvent"},
        {29, "CreateUploadLinksRequest", 32, "CreateUploadLinksResponse"},
        {30, "CreatePostRequestV2", 5, "CreatePostResponse"},
        {36, "TranslateContentRequest", 38, "TranslateContentResponse"},
    };
    for (const auto& [clientTag, clientName, serverTag, serverName] : rows) {
        EXPECT_EQ(client.at(clientTag), clientName);
        EXPECT_EQ(server.at(serverTag), serverName);
    }
}

// Records a pair and checks nothing itself. FeedAnswer<Request> is resolved at compile time, so a
// request without a mapped answer does not build. The generated traits give NONE for a type
// outside the union, so an answer that is not a server member would appear as NONE in the
// comparison.
template <class Request>
void ExpectAnswer(std::map<std::string, std::string>& pairs) {
    const auto request = feed_fbs::AnyClientContentTraits<Request>::enum_value;
    const auto answer = feed_fbs::AnyServerContentTraits<FeedAnswer<Request>>::enum_value;
    pairs[feed_fbs::EnumNameAnyClientContent(request)] = feed_fbs::EnumNameAnyServerContent(answer);
}

// The fold runs ExpectAnswer for each type in the list and gathers the names in one map, where a
// request listed twice would collapse into one entry.
template <class... Requests>
std::map<std::string, std::string> AnswerPairs() {
    std::map<std::string, std::string> pairs;
    (ExpectAnswer<Requests>(pairs), ...);
    return pairs;
}

// Every request waits for its stem's response; the second form of post
// creation waits for the first form's.
TEST(FeedServiceUnionTest, EveryRequestWaitsForItsStemsResponse) {
    using namespace feed_fbs;
    const auto pairs =
        AnswerPairs<GetTimelineRequest, GetCommentsRequest, GetPostsRequest, CreateCommentRequest,
                    CreatePostRequest, DeletePostRequest, DeleteCommentRequest, LikePostRequest,
                    LikeCommentRequest, FollowUserRequest, GetFollowsRequest, GetActiveRoomsRequest,
                    GetBatchFollowRequest, GetFriendsRequest, GetPostRequest, SearchRoomsRequest,
                    SearchUsersRequest, SearchTagsRequest, UploadMediaRequest, GetExplorePostsRequest,
                    CreateRepostRequest, GetTaggedPostsRequest, ReportFeedContentRequest,
                    RespondToFollowRequestRequest, GetFollowRequestsRequest, PromotePostRequest,
                    GetLikesRequest, GetRepostsRequest, CreateUploadLinksRequest, CreatePostRequestV2,
                    UpdatePostRequest, GetDesignContestRequest, GetContestSubmissionsRequest,
                    GetAnnouncementListRequest, RemoveFollowerRequest, TranslateContentRequest>();
    // 36 is the number of client tags without NONE, so the list above has to name the whole union.
    // A duplicate or an omission makes the count fall short.
    ASSERT_EQ(pairs.size(), 36u);
    for (const auto& [request, answer] : pairs) {
        std::string expected = request;
        // The stem's own "Request" (RespondToFollowRequest) stays.
        expected.replace(expected.rfind("Request"), 7, "Response");
        // The general replacement would give CreatePostResponseV2 here, a name the server side
        // does not use for this answer.
        if (request == "CreatePostRequestV2")
            expected = "CreatePostResponse";
        EXPECT_EQ(answer, expected) << request;
    }
}

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The writer and the wrapper share this one builder, because an offset has meaning only inside
    // the builder that produced it.
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = write(*builder);
    // Ownership of the builder moves into the wrapper, so it must not be used after this line. The
    // offset is a plain number and is passed along beside it.
    const ClientRequest request = WrapFeedRequest(std::move(builder), offset);
    // The service is stated twice, on the request object and inside the serialised message, and
    // both have to say Feed.
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Feed);
    const auto message =
        VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::Feed);
    // The message carries the feed content as a byte vector holding a FlatBuffer of its own, so it
    // is decoded separately with ClientContent as its root type. The span points into the
    // message's payload, and `request` keeps that alive until the return.
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Feed",
                                 "fbs.networking.socket.feed.ClientContent");
}

// Hides the request type behind std::function<Json()>, so one table can mix different requests.
// The type must be given explicitly, since a lambda does not let the compiler deduce it. The
// writer is copied into the returned function, but whatever that writer captured by reference must
// live until the row is run.
template <class Request>
std::function<Json()> Case(std::function<flatbuffers::Offset<Request>(B&)> write) {
    return [write] { return Written<Request>(write); };
}

// Builds the shape of a union in FlatBuffers JSON: the member's name under content_type and its
// fields under content. Fields left at their default are not written, so the expected objects list
// just what is on the wire.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// Writes into the caller's builder. Used as an argument, it finishes the pose before the receiving
// function runs, and so before the request's own table is opened.
flatbuffers::Offset<fbs::user::Pose> Wave(B& b) {
    return fbs::user::CreatePoseDirect(b, "wave");
}

// Paging is expressed by what is left out: a first page has no last id, and page 0 equals the
// field's default and is not written, which leaves an empty object. A world's posts still carry a
// user id, because GetPostsRequest cannot be built without one.
TEST(FeedRequestTest, TimelineAndPostPages) {
    using Posts = feed_fbs::GetPostsRequest;
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"first timeline page",
         Case<feed_fbs::GetTimelineRequest>([](B& b) { return R::TimelinePage(b, std::nullopt, 0); }),
         Member("GetTimelineRequest", Json::object())},
        {"third timeline page",
         Case<feed_fbs::GetTimelineRequest>([](B& b) { return R::TimelinePage(b, "p-9", 2); }),
         Member("GetTimelineRequest", {{"last_post_id", "p-9"}, {"page", 2}})},
        // Showing deleted posts is the default: slot 3 stays off the wire.
        {"user's posts, deleted shown",
         Case<Posts>([](B& b) { return R::UserPostsPage(b, "u-1", std::nullopt, true); }),
         Member("GetPostsRequest", {{"user_id", "u-1"}})},
        {"user's posts, deleted hidden",
         Case<Posts>([](B& b) { return R::UserPostsPage(b, "u-1", "p-3", false); }),
         Member("GetPostsRequest",
                {{"user_id", "u-1"}, {"last_post_id", "p-3"}, {"show_deleted_override", false}})},
        {"world's posts",
         Case<Posts>([](B& b) { return R::WorldPostsPage(b, "me", "w-1", std::nullopt, true); }),
         Member("GetPostsRequest", {{"user_id", "me"}, {"world_id", "w-1"}})},
        {"announcements", Case<feed_fbs::GetAnnouncementListRequest>([](B& b) {
             return feed_fbs::CreateGetAnnouncementListRequest(b);
         }),
         Member("GetAnnouncementListRequest", Json::object())},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

// The usual omission of defaults works the other way round for this field: its default is true, so
// false is the value that has to be present. This is checked on the table itself, not through the
// JSON.
TEST(FeedRequestTest, ShowDeletedOverrideFalseIsWrittenAsAZeroInSlot3) {
    B b;
    b.Finish(R::UserPostsPage(b, "u-1", std::nullopt, false));
    const auto* request = flatbuffers::GetRoot<feed_fbs::GetPostsRequest>(b.GetBufferPointer());
    ASSERT_TRUE(test::HasField(request, feed_fbs::GetPostsRequest::VT_SHOW_DELETED_OVERRIDE));
    EXPECT_EQ(*test::AddressOfField(request, feed_fbs::GetPostsRequest::VT_SHOW_DELETED_OVERRIDE), 0);
    // A vtable begins with two 16-bit sizes, then holds one 16-bit entry per slot. Slot 3 is
    // therefore found at 4 + 2 * 3 = 10.
    EXPECT_EQ(feed_fbs::GetPostsRequest::VT_SHOW_DELETED_OVERRIDE, 4 + 2 * 3);

    B defaulted;
    defaulted.Finish(R::UserPostsPage(defaulted, "u-1", std::nullopt, true));
    const auto* absent = flatbuffers::GetRoot<feed_fbs::GetPostsRequest>(defaulted.GetBufferPointer());
    EXPECT_FALSE(test::HasField(absent, feed_fbs::GetPostsRequest::VT_SHOW_DELETED_OVERRIDE));
    EXPECT_TRUE(absent->show_deleted_override()) << "an absent slot reads as its default, true";
}

// MediaPostRequest derives the post's type from its input. FromRoomPhoto gives InApp before the
// media types are looked at; otherwise a single video makes it Video, and media without one make
// it Photo. A text post shows no type in the JSON.
TEST(FeedRequestTest, PostsCarryOnlyTheFieldsOfTheirKind) {
    using Create = feed_fbs::CreatePostRequestV2;
    MediaPost photo;
    photo.Media = {{"f-1", "image/webp"}, {"f-2", "image/webp"}};
    photo.Caption = "beach";
    MediaPost mixed;
    // The video comes second on purpose: the type must be found by looking through the list, not
    // just at its first file.
    mixed.Media = {{"f-1", "image/webp"}, {"f-2", "video/mp4"}};
    MediaPost roomPhoto;
    roomPhoto.Media = {{"f-3", "video/mp4"}};
    roomPhoto.FromRoomPhoto = true;
    roomPhoto.RoomCodeName = "cafe";
    roomPhoto.VisibleUserIds = {"u-2", "u-3"};
    // Room fields belong to room photos alone; a world page's post names
    // its world.
    MediaPost fromWorld;
    // RoomId and VisibleUserIds are filled in although FromRoomPhoto stays false. Neither may turn
    // up in the expected JSON below, while world_id must.
    fromWorld.Media = {{"f-4", "image/webp"}};
    fromWorld.RoomId = "r-1";
    fromWorld.VisibleUserIds = {"u-9"};
    fromWorld.WorldId = "w-1";

    // The writers taken with [&] refer to the posts above, which stay in scope until the loop has
    // finished. R::Argb(1, 1, 1, 1) sets all 32 bits, which reads as -1 in the signed bg_color
    // field.
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"text", Case<Create>([](B& b) { return R::TextPost(b, "hi all", R::Argb(1, 1, 1, 1), Wave(b)); }),
         Member("CreatePostRequestV2",
                {{"caption", "hi all"}, {"bg_color", -1}, {"pose", {{"animation_id", "wave"}}}})},
        {"photo", Case<Create>([&](B& b) { return R::MediaPostRequest(b, photo); }),
         Member("CreatePostRequestV2",
                {{"type", "Photo"}, {"caption", "beach"}, {"file_keys", {"f-1", "f-2"}}})},
        {"a video among the media", Case<Create>([&](B& b) { return R::MediaPostRequest(b, mixed); }),
         Member("CreatePostRequestV2", {{"type", "Video"}, {"file_keys", {"f-1", "f-2"}}})},
        {"room photo, whatever its media",
         Case<Create>([&](B& b) { return R::MediaPostRequest(b, roomPhoto); }),
         Member("CreatePostRequestV2", {{"type", "InApp"},
                                        {"file_keys", {"f-3"}},
                                        {"room_code_name", "cafe"},
                                        {"visible_user_ids", {"u-2", "u-3"}}})},
        {"world page", Case<Create>([&](B& b) { return R::MediaPostRequest(b, fromWorld); }),
         Member("CreatePostRequestV2", {{"type", "Photo"}, {"file_keys", {"f-4"}}, {"world_id", "w-1"}})},
        {"closet image", Case<Create>([&](B& b) {
             // Built inside the lambda, unlike the other posts, because Clothes is an offset into
             // a builder and the builder exists only once the row runs.
             MediaPost closet;
             closet.Media = {{"f-5", "image/webp"}};
             const flatbuffers::Offset<fbs::clothing::ClothingEntity> worn[] = {
                 fbs::clothing::CreateClothingEntityDirect(b, "shirt")};
             closet.Clothes = fbs::clothing::CreateClothingEntityList(b, b.CreateVector(worn, 1));
             return R::MediaPostRequest(b, closet);
         }),
         Member("CreatePostRequestV2", {{"type", "Photo"},
                                        {"file_keys", {"f-5"}},
                                        {"clothes", {{"entities", {{{"descriptor_id", "shirt"}}}}}}})},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;

    // A post needs at least one file. The check comes before the first write, so the caller's
    // builder is left empty and can still be used.
    B b;
    EXPECT_THROW(R::MediaPostRequest(b, MediaPost{}), base::ArgumentException);
    EXPECT_EQ(b.GetSize(), 0u) << "nothing is written for a post without media";
}

// Arguments come as red, green, blue, alpha, while the packed value has alpha on top: (0, 0, 1,
// 0.5) gives 0x7F0000FF, as 0.5 x 255 = 127.5 is cut to 127. Values with an alpha of 0x80 or more
// exceed the positive int32 range and are cast from unsigned.
TEST(FeedRequestTest, ColoursPackAsArgbTruncatingEachChannel) {
    const std::tuple<float, float, float, float, int32_t> cases[] = {
        {1, 1, 1, 1, -1},
        {0, 0, 0, 0, 0},
        {1, 0, 0, 1, static_cast<int32_t>(0xFFFF0000u)},
        {0, 0, 1, 0.5f, 0x7F0000FF},
        // 0.999 x 255 is 254.7: truncated, not rounded.
        {0.999f, 0.5f, 0.2f, 1, static_cast<int32_t>(0xFFFE7F33u)},
        {2, -1, std::numeric_limits<float>::quiet_NaN(), 1, static_cast<int32_t>(0xFFFF0000u)},
    };
    // In the last row 2 is limited to 255, -1 to 0, and NaN counts as 0, which leaves opaque red.
    // Converting such floats to an integer unchecked would be undefined behaviour in C++, so they
    // have to be limited first.
    for (const auto& [r, g, b, a, argb] : cases)
        EXPECT_EQ(R::Argb(r, g, b, a), argb) << r << ' ' << g << ' ' << b << ' ' << a;
}

// An update states the comment setting along with the edit, so editing a post whose comments are
// hidden must pass true again. False is the default and stays off the wire, as in "comments back
// on", which carries just the post id. A background colour of 0 is dropped from the edit in the
// same way.
TEST(FeedRequestTest, EditsRepeatTheCommentSettingAndASwitchCarriesNoEdit) {
    using Update = feed_fbs::UpdatePostRequest;
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"comments only", Case<Update>([](B& b) { return R::HideComments(b, "p-1", true); }),
         Member("UpdatePostRequest", {{"post_id", "p-1"}, {"hide_comments", true}})},
        {"comments back on", Case<Update>([](B& b) { return R::HideComments(b, "p-1", false); }),
         Member("UpdatePostRequest", {{"post_id", "p-1"}})},
        {"text post", Case<Update>([](B& b) { return R::EditTextPost(b, "p-1", true, "new", 0, Wave(b)); }),
         Member("UpdatePostRequest", {{"post_id", "p-1"},
                                      {"hide_comments", true},
                                      {"edit", {{"caption", "new"}, {"pose", {{"animation_id", "wave"}}}}}})},
        {"media post", Case<Update>([](B& b) { return R::EditMediaPost(b, "p-2", false, "caption"); }),
         Member("UpdatePostRequest", {{"post_id", "p-2"}, {"edit", {{"caption", "caption"}}}})},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

// UploadLinks returns an optional offset, hence the dereference in the writers. The order of the
// requests matters because FeedAnswers::UploadLinks later matches the links to files by count and
// position.
TEST(FeedRequestTest, UploadLinksAskForEachFileInOrder) {
    // The members are size, media type and thumbnail size. The video's thumbnail size of 0 equals
    // the default, so the second expected entry has no thumbnail_size.
    const UploadFile files[] = {{1200, "image/webp", 300}, {90000, "video/mp4", 0}};
    EXPECT_EQ(Written<feed_fbs::CreateUploadLinksRequest>(
                  [&](B& b) { return *R::UploadLinks(b, files, UploadContext::Posts); }),
              Member("CreateUploadLinksRequest",
                     {{"requests",
                       {{{"media_size", 1200},
                         {"media_type", "image/webp"},
                         {"thumbnail_size", 300},
                         {"context", "posts"}},
                        {{"media_size", 90000}, {"media_type", "video/mp4"}, {"context", "posts"}}}}}));
    // Narrowing the span to one file shows that the writer follows the span's length, not the
    // array's.
    EXPECT_EQ(Written<feed_fbs::CreateUploadLinksRequest>(
                  [&](B& b) { return *R::UploadLinks(b, std::span(files, 1), UploadContext::Rooms); })
                  .at("content")
                  .at("requests")
                  .at(0)
                  .at("context"),
              "rooms");
    // Without files there is no request to send: the result is empty and the builder untouched,
    // where a post without media throws instead.
    B b;
    EXPECT_FALSE(R::UploadLinks(b, {}, UploadContext::Posts).has_value());
    EXPECT_EQ(b.GetSize(), 0u);
}

TEST(FeedRequestTest, CommentsLikesAndHashtags) {
    // The post's id comes first in a CommentKey and the comment's second.
    const CommentKey comment{"p-1", "c-7"};
    // One request type serves the likers of a post and of a comment; the presence of comment_id
    // tells them apart. Withdrawing a like is the same message as liking with its flag left at the
    // default false, so the JSON shows the two ids alone.
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"first comments page",
         Case<feed_fbs::GetCommentsRequest>([](B& b) { return R::CommentsPage(b, "p-1", std::nullopt); }),
         Member("GetCommentsRequest", {{"post_id", "p-1"}})},
        {"next comments page",
         Case<feed_fbs::GetCommentsRequest>([](B& b) { return R::CommentsPage(b, "p-1", "c-3"); }),
         Member("GetCommentsRequest", {{"post_id", "p-1"}, {"last_comment_id", "c-3"}})},
        {"post's likers", Case<feed_fbs::GetLikesRequest>([](B& b) {
             return R::LikersPage(b, "p-1", std::nullopt, std::nullopt);
         }),
         Member("GetLikesRequest", {{"post_id", "p-1"}})},
        {"comment's likers, next page",
         Case<feed_fbs::GetLikesRequest>([](B& b) { return R::LikersPage(b, "p-1", "c-7", "u-4"); }),
         Member("GetLikesRequest", {{"post_id", "p-1"}, {"comment_id", "c-7"}, {"last_user_id", "u-4"}})},
        {"like withdrawn",
         Case<feed_fbs::LikeCommentRequest>([&](B& b) { return R::LikeComment(b, comment, false); }),
         Member("LikeCommentRequest", {{"post_id", "p-1"}, {"comment_id", "c-7"}})},
        {"hashtag search", Case<feed_fbs::SearchTagsRequest>([](B& b) { return R::SearchTags(b, "sun", 1); }),
         Member("SearchTagsRequest", {{"text", "sun"}, {"page", 1}})},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

// flatc prints fields in slot order, so the table's bytes are looked at
// directly: which id sits in slot 0 is the whole point.
TEST(FeedRequestTest, DeletingACommentPutsItsIdFirstLikingPutsThePostsFirst) {
    const CommentKey comment{"p-1", "c-7"};
    B del;
    del.Finish(R::DeleteComment(del, comment));
    const auto* deleted = flatbuffers::GetRoot<flatbuffers::Table>(del.GetBufferPointer());
    // Reads by vtable position instead of by name: 4 is slot 0 and 6 is slot 1. Both ids are
    // strings, so swapping them would still verify and build, and just these positions reveal it.
    EXPECT_EQ(deleted->GetPointer<const flatbuffers::String*>(4 + 2 * 0)->str(), "c-7");
    EXPECT_EQ(deleted->GetPointer<const flatbuffers::String*>(4 + 2 * 1)->str(), "p-1");

    B like;
    like.Finish(R::LikeComment(like, comment, true));
    const auto* liked = flatbuffers::GetRoot<flatbuffers::Table>(like.GetBufferPointer());
    EXPECT_EQ(liked->GetPointer<const flatbuffers::String*>(4 + 2 * 0)->str(), "p-1");
    EXPECT_EQ(liked->GetPointer<const flatbuffers::String*>(4 + 2 * 1)->str(), "c-7");
    // Slot 2 holds the like flag as one byte. The fallback is 0, so reading 1 proves that the
    // field was written.
    EXPECT_EQ(liked->GetField<uint8_t>(4 + 2 * 2, 0), 1);
}

// Followers and followed users share GetFollowsRequest, and is_followers picks the direction: it
// is written for followers and left at false, hence absent, for the other list. Friends and
// searches page by number, the follow lists by the last user's id.
TEST(FeedRequestTest, FollowsFriendsAndUserSearch) {
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"followers",
         Case<feed_fbs::GetFollowsRequest>([](B& b) { return R::FollowersPage(b, "u-1", std::nullopt); }),
         Member("GetFollowsRequest", {{"user_id", "u-1"}, {"is_followers", true}})},
        {"following, next page",
         Case<feed_fbs::GetFollowsRequest>([](B& b) { return R::FollowingPage(b, "u-1", "u-8"); }),
         Member("GetFollowsRequest", {{"user_id", "u-1"}, {"last_user_id", "u-8"}})},
        {"last friends page",
         Case<feed_fbs::GetFriendsRequest>([](B& b) { return R::FriendsPage(b, "u-1", 255); }),
         Member("GetFriendsRequest", {{"user_id", "u-1"}, {"page", 255}})},
        {"first follow requests page", Case<feed_fbs::GetFollowRequestsRequest>([](B& b) {
             return R::FollowRequestsPage(b, std::nullopt);
         }),
         Member("GetFollowRequestsRequest", Json::object())},
        {"next follow requests page",
         Case<feed_fbs::GetFollowRequestsRequest>([](B& b) { return R::FollowRequestsPage(b, "u-3"); }),
         Member("GetFollowRequestsRequest", {{"last_user_id", "u-3"}})},
        {"search", Case<feed_fbs::SearchUsersRequest>([](B& b) { return R::SearchUsers(b, "ann", 0); }),
         Member("SearchUsersRequest", {{"text", "ann"}})},
        {"suggestions: a present, empty text",
         Case<feed_fbs::SearchUsersRequest>([](B& b) { return R::FollowSuggestions(b, 3); }),
         Member("SearchUsersRequest", {{"text", ""}, {"page", 3}})},
        // Unfollowing and withdrawing a pending request are the same message.
        {"unfollow", Case<feed_fbs::FollowUserRequest>([](B& b) {
             return feed_fbs::CreateFollowUserRequestDirect(b, "u-2", false);
         }),
         Member("FollowUserRequest", {{"user_id", "u-2"}})},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;

    // Page is one byte wide on the wire.
    using Friends = feed_fbs::GetFriendsRequest;
    // Fails at compile time if the schema widens or changes the page type, since 255 would then no
    // longer be the largest page.
    static_assert(std::is_same_v<decltype(std::declval<Friends>().page()), uint8_t>);
    B b;
    // 200 lies above 127, so a page handled as a signed byte on the way would come back as -56.
    b.Finish(R::FriendsPage(b, "u-1", 200));
    EXPECT_EQ(flatbuffers::GetRoot<Friends>(b.GetBufferPointer())->page(), 200);
}

// FlatBuffers checks required fields when a table is finished, and in this build a failed check
// surfaces as FlatBufferCheckException. Rows that pass one string fill the first required field
// and leave the second out, so the later field is checked on its own. A 0 in place of a string is
// a null offset and counts as left out.
TEST(FeedRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"comments without a post", [](B& b) { feed_fbs::CreateGetCommentsRequest(b); }},
        {"comment without text",
         [](B& b) { feed_fbs::CreateCreateCommentRequest(b, b.CreateString("p-1")); }},
        {"comment deleted without its post",
         [](B& b) { feed_fbs::CreateDeleteCommentRequest(b, b.CreateString("c-1")); }},
        {"comment liked without its id",
         [](B& b) { feed_fbs::CreateLikeCommentRequest(b, b.CreateString("p-1")); }},
        {"posts without a user", [](B& b) { feed_fbs::CreateGetPostsRequest(b); }},
        {"update without a post", [](B& b) { feed_fbs::CreateUpdatePostRequest(b); }},
        {"upload links without requests", [](B& b) { feed_fbs::CreateCreateUploadLinksRequest(b); }},
        {"upload link without a type", [](B& b) { feed_fbs::CreateUploadLinkRequest(b, 10); }},
        {"tagged posts without a tag", [](B& b) { feed_fbs::CreateGetTaggedPostsRequest(b); }},
        {"translation without a language",
         [](B& b) { feed_fbs::CreateTranslateContentRequest(b, b.CreateString("hi")); }},
        {"follow without a user", [](B& b) { feed_fbs::CreateFollowUserRequest(b, 0, true); }},
        {"friends without a user", [](B& b) { feed_fbs::CreateGetFriendsRequest(b); }},
        {"follower removed without a user", [](B& b) { feed_fbs::CreateRemoveFollowerRequest(b); }},
        {"follow request answered without a user",
         [](B& b) { feed_fbs::CreateRespondToFollowRequestRequest(b, 0, true); }},
    };
    for (const auto& [name, build] : missing) {
        // Each row gets its own builder, because an exception thrown while a table is being
        // finished leaves that builder in the middle of it.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
    // The feed's content table refuses to go out without a member.
    B b;
    EXPECT_THROW(feed_fbs::CreateClientContent(b), FlatBufferCheckException);
}

// ---- Answers ---------------------------------------------------------------

class FeedReadTest : public ::testing::Test {
protected:
    // Returns a reference that stays good for the rest of the test, because both the bytes and the
    // verified buffer are kept in members. A test may call this repeatedly: when _bytes grows, its
    // inner vectors are moved, and a move keeps their heap storage at the same address.
    const feed_fbs::ServerContent& Open(const char* fixture) {
        _bytes.push_back(test::LoadFixture(std::string(fixture) + ".bin"));
        _contents.push_back(VerifiedBuffer<feed_fbs::ServerContent>::Open(_bytes.back(), "Feed content"));
        return *_contents.back().Root();
    }

private:
    // Declared before _contents so that it is destroyed after it; members go in reverse order, and
    // the buffers opened over these bytes must not outlast them.
    std::vector<std::vector<uint8_t>> _bytes;
    std::vector<VerifiedBuffer<feed_fbs::ServerContent>> _contents;
};

// These readers return the field itself, not the response around it, so callers need no null check
// afterwards.
TEST_F(FeedReadTest, AnswersWithTheirFieldHandItOver) {
    EXPECT_EQ(FeedAnswers::Comment(*Open("feed_create_comment").content_as_CreateCommentResponse())
                  .content()
                  ->str(),
              "nice one");
    EXPECT_EQ(FeedAnswers::Post(*Open("feed_create_post").content_as_CreatePostResponse()).caption()->str(),
              "sunset");
    // The leading space and the final newline are part of the expected value: a translation is
    // handed over without trimming.
    EXPECT_EQ(FeedAnswers::Translation(*Open("feed_translation").content_as_TranslateContentResponse()),
              " Good morning\n");
}

TEST_F(FeedReadTest, AnswersMissingTheirFieldFailNamingIt) {
    // The reads are wrapped in functions so that they run inside the try block below, not while
    // the table is being filled. Post() is overloaded for creating and updating, and its message
    // has to name the response it was given.
    const std::tuple<const char*, std::function<void()>, const char*> cases[] = {
        {"feed_create_comment_empty",
         [&] { FeedAnswers::Comment(*Open("feed_create_comment_empty").content_as_CreateCommentResponse()); },
         "CreateCommentResponse has no Comment."},
        {"feed_create_post_empty",
         [&] { FeedAnswers::Post(*Open("feed_create_post_empty").content_as_CreatePostResponse()); },
         "CreatePostResponse has no Post."},
        {"feed_update_post_empty",
         [&] { FeedAnswers::Post(*Open("feed_update_post_empty").content_as_UpdatePostResponse()); },
         "UpdatePostResponse has no Post."},
        {"feed_translation_empty",
         [&] {
             FeedAnswers::Translation(*Open("feed_translation_empty").content_as_TranslateContentResponse());
         },
         "TranslateContentResponse has no Content."},
    };
    for (const auto& [fixture, read, message] : cases) {
        try {
            read();
            // Reached when the read returned normally. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << fixture << " was read";
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // Absent here means "there is no such post", which is no failure.
    EXPECT_EQ(Open("feed_get_post_none").content_as_GetPostResponse()->post(), nullptr);
}

// The caller passes the number of files it asked about, and the reader compares it with the number
// of links before handing them over. Links carry no reference to their file, so position is what
// pairs them.
TEST_F(FeedReadTest, UploadLinksMatchTheFilesOneForOne) {
    const auto& two = *Open("feed_upload_links_two").content_as_CreateUploadLinksResponse();
    const auto links = FeedAnswers::UploadLinks(two, 2);
    // ASSERT stops the test here on a wrong size, since links[1] would otherwise be read out of
    // bounds.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1]->url()->str(), "https://upload.example/f-2");
    EXPECT_EQ(links[1]->thumbnail_url()->str(), "https://upload.example/t-2");
    EXPECT_EQ(links[1]->file_key()->str(), "f-2");
    // Two links for one file, or for three: either would put a file at an
    // address made for another.
    const std::tuple<const char*, size_t, const char*> refused[] = {
        {"feed_upload_links_two", 1, "CreateUploadLinksResponse has 2 links, not 1."},
        {"feed_upload_links_two", 3, "CreateUploadLinksResponse has 2 links, not 3."},
        {"feed_upload_links_none", 1, "CreateUploadLinksResponse has 0 links, not 1."},
        {"feed_upload_links_no_key", 1, "UploadLink has no FileKey."},
        {"feed_upload_links_no_thumbnail", 1, "UploadLink has no ThumbnailUrl."},
    };
    for (const auto& [fixture, asked, message] : refused) {
        try {
            FeedAnswers::UploadLinks(*Open(fixture).content_as_CreateUploadLinksResponse(), asked);
            ADD_FAILURE() << fixture << " for " << asked;
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // Zero links for zero files is a match, not an error: the rule is equality of the counts, and
    // the same fixture is refused above when one file was asked for.
    EXPECT_TRUE(
        FeedAnswers::UploadLinks(*Open("feed_upload_links_none").content_as_CreateUploadLinksResponse(), 0)
            .empty());
}

}  // namespace
}  // namespace ql
