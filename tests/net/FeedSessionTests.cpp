// The feed service through the session against the loopback main server:
// requests go out under Feed (4) and are answered by (service, tag) with
// hand-written fixtures under Feed (5); each answer ends the request it
// names by id and member, error responses and answers without the field the
// client needs fail it, events reach their own signals, tags outside the
// union are not handled, and what our writers put on the wire reads back
// with flatc.
#include "base/Exceptions.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/UncaughtExceptions.h"
#include "protocol/ProtocolException.h"
#include "protocol/feed/FeedAnswers.h"
#include "protocol/feed/FeedRequests.h"
#include "tests/net/ServiceSessionTest.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// Takes the tag from the generated union traits, so the numbers in the schema are not repeated
// here. A type that is not in the client union gets NONE, that is 0, and no compile error.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(feed_fbs::AnyClientContentTraits<T>::enum_value);
}

// Puts the Feed service beside the content, because a tag alone does not tell the services apart:
// each has its own union that counts from the start.
MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::Feed, LoadFixture(std::string(fixture) + ".bin"));
}

// Content with any tag, for tags no fixture can name.
std::vector<std::uint8_t> ContentWithTag(std::uint8_t tag) {
    // The inner DeletePostResponse is built first, as no other object may be started while a table
    // is open. It is a valid table under any tag, so what the session makes of the frame depends
    // on the tag alone.
    B b;
    const auto member = feed_fbs::CreateDeletePostResponse(b);
    const auto start = b.StartTable();
    b.AddOffset(feed_fbs::ServerContent::VT_CONTENT, member.Union());
    // A tag of 0 equals the default given here and is not stored. The reader then finds no type
    // field and takes it as NONE, the same as an explicit 0.
    b.AddElement<std::uint8_t>(feed_fbs::ServerContent::VT_CONTENT_TYPE, tag, 0);
    b.Finish(flatbuffers::Offset<feed_fbs::ServerContent>(b.EndTable(start)));
    return Bytes(b);
}

class FeedSessionTest : public ServiceSessionTest<FeedAnswer> {
protected:
    // For tests that care only whether a request ended or what it sent. The fixed "answered" takes
    // the place of a value read from the answer. Request has to be named at the call, since it
    // cannot be deduced from a lambda passed as a std::function.
    template <class Request>
    std::shared_ptr<Outcome> SendUnread(std::function<flatbuffers::Offset<Request>(B&)> write) {
        return Send<Request>(write, [](const auto&) { return std::string("answered"); });
    }

    // The server keeps the envelope's payload: the ClientContent buffer.
    template <class Request>
    Json DecodedOnly() {
        // Expects exactly one frame of this request, so a test may send each type it decodes only
        // once.
        const auto frames = server->ReceivedOf(ClientServiceType::Feed, Tag<Request>());
        EXPECT_EQ(frames.size(), 1u);
        // ASSERT cannot be used in a function that returns a value, so the empty case is left by
        // hand. The null Json returned here equals none of the expected objects, and the caller's
        // comparison fails as well.
        if (frames.empty())
            return Json();
        EXPECT_TRUE(frames.at(0).id.has_value());
        return DecodeWithFlatc(frames.at(0).payload, "Feed", "fbs.networking.socket.feed.ClientContent");
    }
};

TEST_F(FeedSessionTest, EachAnswerEndsTheRequestItNames) {
    // Tag 30 asks, tag 5 answers.
    server->React(ClientServiceType::Feed, Tag<feed_fbs::CreatePostRequestV2>(), Answer("feed_create_post"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::GetFriendsRequest>(), Answer("feed_friends_page"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::FollowUserRequest>(), Answer("feed_follow_blocked"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::SearchUsersRequest>(), Answer("feed_suggestions"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::CreateUploadLinksRequest>(),
                  Answer("feed_upload_links_two"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::GetTimelineRequest>(), Answer("feed_timeline"));

    // Caption and announcement title are joined into one string, so a single comparison, "hello /
    // Gala", covers two separate parts of the answer.
    const auto timeline = Send<feed_fbs::GetTimelineRequest>(
        [](B& b) { return FeedRequests::TimelinePage(b, std::nullopt, 0); },
        [](const auto& answer) {
            return answer.posts()->Get(0)->caption()->str() + " / " +
                   answer.announcement_bar()->latest_title()->str();
        });
    const auto post = Send<feed_fbs::CreatePostRequestV2>(
        [](B& b) { return FeedRequests::TextPost(b, "sunset", 0, 0); },
        [](const auto& answer) { return FeedAnswers::Post(answer).id()->str(); });
    const auto friends =
        Send<feed_fbs::GetFriendsRequest>([](B& b) { return FeedRequests::FriendsPage(b, "u-1", 0); },
                                          [](const auto& answer) {
                                              return answer.friends()->Get(0)->user()->username()->str() +
                                                     (answer.has_more() ? " more" : " end");
                                          });
    // A blocked follow is still an answer: it arrives as an outcome value, "Blocked", with no
    // error on the request.
    const auto follow = Send<feed_fbs::FollowUserRequest>(
        [](B& b) { return feed_fbs::CreateFollowUserRequestDirect(b, "u-2", true); },
        [](const auto& answer) {
            return std::string(feed_fbs::EnumNameFollowOutcomeType(answer.outcome()));
        });
    // Suggestions travel as an ordinary SearchUsersRequest; what sets the answer apart is that its
    // users are in suggested.
    const auto suggestion = Send<feed_fbs::SearchUsersRequest>(
        [](B& b) { return FeedRequests::FollowSuggestions(b, 0); },
        [](const auto& answer) { return answer.suggested()->Get(0)->user()->user()->id()->str(); });
    // The number of files and the 2 given to FeedAnswers::UploadLinks belong together, since an
    // answer with another number of links is refused. at(1) then reads the second link, "f-2".
    const UploadFile files[] = {{10, "image/webp", 2}, {20, "image/webp", 3}};
    // The lambda copies the whole array. The star takes the offset out of what UploadLinks
    // returns, so this relies on it holding one for these files.
    const auto links = Send<feed_fbs::CreateUploadLinksRequest>(
        [files](B& b) { return *FeedRequests::UploadLinks(b, files, UploadContext::Posts); },
        [](const auto& answer) { return FeedAnswers::UploadLinks(answer, 2).at(1)->file_key()->str(); });
    // The list holds copies of the shared pointers to the same outcomes. All six requests are
    // already out, so the order of waiting need not be the order in which the answers come.
    for (const auto& outcome : {timeline, post, friends, follow, suggestion, links}) {
        Await(outcome);
        EXPECT_EQ(outcome->error, nullptr);
    }
    EXPECT_EQ(timeline->read, "hello / Gala");
    EXPECT_EQ(post->read, "65a000000000000000000030");
    EXPECT_EQ(friends->read, "dee more");
    EXPECT_EQ(follow->read, "Blocked");
    EXPECT_EQ(suggestion->read, "u-5");
    EXPECT_EQ(links->read, "f-2");
    // The create-post answer went to the waiting request, and once that has ended nobody is left
    // listening on its signal.
    EXPECT_FALSE(Signal<ServerMessage<feed_fbs::CreatePostResponse>>::HasListeners());
}

TEST_F(FeedSessionTest, ErrorsAnswersWithoutTheirFieldAndOtherMembersFailTheRequest) {
    // The GetPostRequest below ends only by timeout, so the limit is lowered before any request is
    // sent.
    session->SetRequestTimeout(400ms);
    MainServer::ErrorFields refused;
    refused.message = "Post is gone";
    server->React(ClientServiceType::Feed, Tag<feed_fbs::UpdatePostRequest>(),
                  MainServer::Reaction::Error(refused));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::CreateCommentRequest>(),
                  Answer("feed_create_comment_empty"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::CreateUploadLinksRequest>(),
                  Answer("feed_upload_links_two"));
    // The right id on a CreatePostResponse: not what GetPostRequest waits for.
    server->React(ClientServiceType::Feed, Tag<feed_fbs::GetPostRequest>(), Answer("feed_create_post"));

    // The refusal ends this request without a post to read, which is why read is still empty
    // below.
    const auto update = Send<feed_fbs::UpdatePostRequest>(
        [](B& b) { return FeedRequests::HideComments(b, "p-1", true); },
        [](const auto& answer) { return FeedAnswers::Post(answer).id()->str(); });
    const auto comment = Send<feed_fbs::CreateCommentRequest>(
        [](B& b) { return feed_fbs::CreateCreateCommentRequestDirect(b, "p-1", "nice"); },
        [](const auto& answer) { return FeedAnswers::Comment(answer).id()->str(); });
    // One file asked for, two links given: refused, nothing is uploaded.
    const UploadFile file[] = {{10, "image/webp", 2}};
    // The same two-link fixture that satisfied two files in the test above is held against a count
    // of 1 here. The reader throws before at(0), so no URL comes out of an answer that does not
    // fit.
    const auto links = Send<feed_fbs::CreateUploadLinksRequest>(
        [file](B& b) { return *FeedRequests::UploadLinks(b, file, UploadContext::Posts); },
        [](const auto& answer) { return FeedAnswers::UploadLinks(answer, 1).at(0)->url()->str(); });
    // The answer has the member of a created post. It does not end this request, and the outcome
    // is a cancellation after the 400 ms.
    const auto get = SendUnread<feed_fbs::GetPostRequest>(
        [](B& b) { return feed_fbs::CreateGetPostRequestDirect(b, "p-1"); });
    for (const auto& outcome : {update, comment, links, get})
        Await(outcome);

    EXPECT_NE(update->error, nullptr);
    EXPECT_EQ(update->read, "");
    // The type is checked before the message, so an error of some other kind fails the assertion
    // and does not crash on a null pointer.
    const auto* missingComment = As<ProtocolException>(comment->error);
    ASSERT_NE(missingComment, nullptr);
    EXPECT_EQ(missingComment->Message(), "CreateCommentResponse has no Comment.");
    const auto* wrongCount = As<ProtocolException>(links->error);
    ASSERT_NE(wrongCount, nullptr);
    EXPECT_EQ(wrongCount->Message(), "CreateUploadLinksResponse has 2 links, not 1.");
    EXPECT_EQ(links->read, "");
    EXPECT_NE(As<AsyncCancelException>(get->error), nullptr) << "another member with the same id times out";
    // Neither a refusal, an unusable answer nor a timeout closes the session.
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(FeedSessionTest, EventsReachTheirSignalsAndTagsOutsideTheUnionAreNotHandled) {
    std::vector<std::string> notHandled;
    UncaughtExceptionHandler<base::NotImplementedException> onNotHandled =
        [&notHandled](const base::NotImplementedException& e) {
            notHandled.push_back(e.Message());
            return true;
        };
    // The handler and both listeners hold references to locals of this test and must be gone
    // before it returns.
    UncaughtExceptions::AddHandler(onNotHandled);
    std::vector<std::string> notifications;
    SignalDelegate<ServerMessage<feed_fbs::NewFeedNotificationEvent>> onNotification(
        [&](const ServerMessage<feed_fbs::NewFeedNotificationEvent>& message) {
            const auto& event = *message.Content;
            // Puts the optional parts into words only when they are present. The expected
            // "CommentLike by bo, shown" therefore says two things: this notification has a toast
            // and it has no post.
            notifications.push_back(std::string(feed_fbs::EnumNameFeedNotificationType(event.type())) +
                                    " by " + event.sender()->username()->str() +
                                    (event.post() ? " on a post" : "") + (event.toast() ? ", shown" : ""));
        });
    Signal<ServerMessage<feed_fbs::NewFeedNotificationEvent>>::AddListener(onNotification);
    int followed = 0;
    SignalDelegate<ServerMessage<feed_fbs::UserFollowedEvent>> onFollowed(
        [&](const ServerMessage<feed_fbs::UserFollowedEvent>&) { ++followed; });
    Signal<ServerMessage<feed_fbs::UserFollowedEvent>>::AddListener(onFollowed);

    // Each frame outside the union is followed by one that is handled, which shows that the
    // session carries on after either. The last push is one the wait looks for, so tag 39 has been
    // met by the time the wait ends.
    server->Push(ServerServiceType::Feed, ContentWithTag(0));
    server->Push(ServerServiceType::Feed, LoadFixture("feed_notification.bin"));
    server->Push(ServerServiceType::Feed, ContentWithTag(39));
    server->Push(ServerServiceType::Feed, LoadFixture("feed_user_followed.bin"));
    // Two different signals are involved, so both counts are needed. The result is asserted only
    // after the removals, because a failed ASSERT would skip them.
    const bool arrived = RunUntil([&] { return notifications.size() == 1 && followed == 1; });

    Signal<ServerMessage<feed_fbs::UserFollowedEvent>>::RemoveListener(onFollowed);
    Signal<ServerMessage<feed_fbs::NewFeedNotificationEvent>>::RemoveListener(onNotification);
    UncaughtExceptions::RemoveHandler(onNotHandled);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(notifications, (std::vector<std::string>{"CommentLike by bo, shown"}));
    // A tag with a name is reported by that name and one without by its number: 0 gives Feed.NONE
    // and 39 gives Feed.39.
    EXPECT_EQ(notHandled, (std::vector<std::string>{"Server message 'Feed.NONE` not handled",
                                                    "Server message 'Feed.39` not handled"}));
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(FeedSessionTest, WhatTheWritersSendReadsBackWithFlatc) {
    server->React(ClientServiceType::Feed, Tag<feed_fbs::GetPostsRequest>(), Answer("feed_posts_page"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::DeleteCommentRequest>(),
                  Answer("feed_delete_comment"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::GetFollowRequestsRequest>(),
                  Answer("feed_follow_requests_page"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::SearchUsersRequest>(), Answer("feed_suggestions"));
    server->React(ClientServiceType::Feed, Tag<feed_fbs::CreatePostRequestV2>(), Answer("feed_create_post"));

    MediaPost media;
    // Only the key and the media type of the file are set. The type "Video" expected in the frame
    // below is not given anywhere here; the writer has to supply it.
    media.Media = {{"f-1", "video/mp4"}};
    media.Caption = "clip";
    // The elements of a braced list are evaluated from left to right, so the five requests are
    // sent in this order, and all of them before the loop waits for the first.
    const std::shared_ptr<Outcome> sent[] = {
        SendUnread<feed_fbs::GetPostsRequest>(
            [](B& b) { return FeedRequests::UserPostsPage(b, "u-1", std::nullopt, false); }),
        SendUnread<feed_fbs::DeleteCommentRequest>([](B& b) {
            return FeedRequests::DeleteComment(b, CommentKey{"p-1", "c-7"});
        }),
        SendUnread<feed_fbs::GetFollowRequestsRequest>(
            [](B& b) { return FeedRequests::FollowRequestsPage(b, std::nullopt); }),
        SendUnread<feed_fbs::SearchUsersRequest>([](B& b) { return FeedRequests::FollowSuggestions(b, 0); }),
        SendUnread<feed_fbs::CreatePostRequestV2>(
            [media](B& b) { return FeedRequests::MediaPostRequest(b, media); }),
    };
    for (const auto& outcome : sent) {
        Await(outcome);
        EXPECT_EQ(outcome->error, nullptr);
    }
    // show_deleted_override is on the wire although it is false, so the writer states it and does
    // not leave it to a default. The missing cursor, by contrast, leaves no field.
    EXPECT_EQ(DecodedOnly<feed_fbs::GetPostsRequest>(),
              (Json{{"content_type", "GetPostsRequest"},
                    {"content", {{"user_id", "u-1"}, {"show_deleted_override", false}}}}));
    // CommentKey takes the post first and the comment second, so swapped ids would show here. The
    // order of the keys in the JSON does not matter to the comparison.
    EXPECT_EQ(DecodedOnly<feed_fbs::DeleteCommentRequest>(),
              (Json{{"content_type", "DeleteCommentRequest"},
                    {"content", {{"comment_id", "c-7"}, {"post_id", "p-1"}}}}));
    // The first page: no cursor, and ToOthers false, its default.
    EXPECT_EQ(DecodedOnly<feed_fbs::GetFollowRequestsRequest>(),
              (Json{{"content_type", "GetFollowRequestsRequest"}, {"content", Json::object()}}));
    // Asking for suggestions means searching for an empty text, and that empty text is written,
    // not left out.
    EXPECT_EQ(DecodedOnly<feed_fbs::SearchUsersRequest>(),
              (Json{{"content_type", "SearchUsersRequest"}, {"content", {{"text", ""}}}}));
    // The inner braces around "f-1" make a JSON array of one key. The media type "video/mp4" is
    // not sent as such; it would show as an extra field in this comparison.
    EXPECT_EQ(DecodedOnly<feed_fbs::CreatePostRequestV2>(),
              (Json{{"content_type", "CreatePostRequestV2"},
                    {"content", {{"type", "Video"}, {"caption", "clip"}, {"file_keys", {"f-1"}}}}}));
}

}  // namespace
}  // namespace ql::test
