/*
 * Builds the feed service's request tables in a FlatBufferBuilder that belongs to the caller.
 * Strings and vectors are written first and the table that refers to them last, because
 * FlatBuffers does not allow one object to be started while a table is still open. What comes back
 * is an offset, meaningful only in the builder that produced it; WrapFeedRequest then finishes the
 * message around it. No state is kept between calls, and ids and paging cursors go out as given,
 * without a check.
 */
#include "protocol/feed/FeedRequests.h"

#include <algorithm>

#include "base/Exceptions.h"

namespace ql {

namespace {

using Builder = flatbuffers::FlatBufferBuilder;
using Strings = flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>>;

// The length is passed along because a string_view need not end in a NUL and may contain one.
flatbuffers::Offset<flatbuffers::String> Text(Builder& builder, std::string_view text) {
    return builder.CreateString(text.data(), text.size());
}

// Offset 0 makes the generated Create functions leave the field out, so nullopt becomes an absent
// field. An optional holding an empty string is still written, as a present string of length 0.
flatbuffers::Offset<flatbuffers::String> OptionalText(Builder& builder,
                                                      const std::optional<std::string_view>& text) {
    return text ? Text(builder, *text) : 0;
}

// For the strings a MediaPost owns: binding to them directly avoids a temporary optional of views.
flatbuffers::Offset<flatbuffers::String> OptionalText(Builder& builder,
                                                      const std::optional<std::string>& text) {
    return text ? Text(builder, *text) : 0;
}

// The strings have to be complete before the vector of their offsets is started, hence the local
// list. An empty span still gives a present vector of length 0, not offset 0.
Strings Ids(Builder& builder, std::span<const std::string> ids) {
    std::vector<flatbuffers::Offset<flatbuffers::String>> offsets;
    offsets.reserve(ids.size());
    for (const auto& id : ids)
        offsets.push_back(Text(builder, id));
    return builder.CreateVector(offsets);
}

// Common to the user and the world pages; the world id alone tells them apart. The parameters run
// world, then cursor, but the table takes cursor, then world. Both have the same type, so the
// compiler would not notice them being swapped.
flatbuffers::Offset<feed_fbs::GetPostsRequest> Posts(Builder& builder, std::string_view userId,
                                                     std::optional<std::string_view> worldId,
                                                     std::optional<std::string_view> lastPostId,
                                                     bool showDeleted) {
    const auto user = Text(builder, userId);
    const auto last = OptionalText(builder, lastPostId);
    const auto world = OptionalText(builder, worldId);
    return feed_fbs::CreateGetPostsRequest(builder, user, last, world, showDeleted);
}

// One table serves both directions: `followers` true asks for the users who follow `userId`, false
// for those `userId` follows.
flatbuffers::Offset<feed_fbs::GetFollowsRequest> Follows(Builder& builder, std::string_view userId,
                                                         std::optional<std::string_view> lastUserId,
                                                         bool followers) {
    const auto user = Text(builder, userId);
    const auto last = OptionalText(builder, lastUserId);
    return feed_fbs::CreateGetFollowsRequest(builder, user, last, followers);
}

// NaN counts as 0, so no cast ever sees a value outside the channel.
uint32_t Channel(float component) {
    // The test is negated on purpose: comparisons with NaN are false, so `component <= 0.0f` would
    // let NaN through to the cast, while this form returns 0 for it as for negatives.
    if (!(component > 0.0f))
        return 0;
    // Infinity ends here too. Just below 1 the result is still truncated: 0.999 gives 254.
    if (component >= 1.0f)
        return 255;
    // Truncates rather than rounds: 0.5 * 255 is 127.5 and becomes 127.
    return static_cast<uint32_t>(component * 255.0f);
}

}  // namespace

flatbuffers::Offset<feed_fbs::GetTimelineRequest> FeedRequests::TimelinePage(
    Builder& builder, std::optional<std::string_view> lastPostId, int32_t page) {
    const auto last = OptionalText(builder, lastPostId);
    return feed_fbs::CreateGetTimelineRequest(builder, last, page);
}

// Passing no world leaves that field off, which is what makes this a request for the user's own
// posts.
flatbuffers::Offset<feed_fbs::GetPostsRequest> FeedRequests::UserPostsPage(
    Builder& builder, std::string_view userId, std::optional<std::string_view> lastPostId, bool showDeleted) {
    return Posts(builder, userId, std::nullopt, lastPostId, showDeleted);
}

flatbuffers::Offset<feed_fbs::GetPostsRequest> FeedRequests::WorldPostsPage(
    Builder& builder, std::string_view signedInUserId, std::string_view worldId,
    std::optional<std::string_view> lastPostId, bool showDeleted) {
    return Posts(builder, signedInUserId, worldId, lastPostId, showDeleted);
}

int32_t FeedRequests::Argb(float red, float green, float blue, float alpha) {
    // Each channel is at most 255, so the shifted bytes cannot overlap. The work is done unsigned
    // because an alpha of 128 or more reaches the top bit. Red 1, green 0.5, blue 0, alpha 1 gives
    // 0xFFFF7F00.
    const uint32_t argb = Channel(alpha) << 24 | Channel(red) << 16 | Channel(green) << 8 | Channel(blue);
    // Keeps the same 32 bits, so colours with alpha of 128 or more come out negative: 0xFFFF7F00
    // is -33024. Code that compares or shifts the result has to allow for the sign.
    return static_cast<int32_t>(argb);
}

// The caption is written even when `text` is empty. `pose` must already be finished in this same
// builder. The zeros hold the places of the file keys, room, code name and clothes, which a text
// post does not have.
flatbuffers::Offset<feed_fbs::CreatePostRequestV2> FeedRequests::TextPost(
    Builder& builder, std::string_view text, int32_t bgColor, flatbuffers::Offset<fbs::user::Pose> pose) {
    const auto caption = Text(builder, text);
    return feed_fbs::CreateCreatePostRequestV2(builder, fbs::feed::PostType::Text, caption, 0, bgColor, 0, 0,
                                               0, pose);
}

// The room photo flag is tested first, so it wins even over a video. A list without media would
// come out as Photo; MediaPostRequest refuses such a post before it asks.
fbs::feed::PostType FeedRequests::MediaPostType(const MediaPost& post) {
    if (post.FromRoomPhoto)
        return fbs::feed::PostType::InApp;
    // One video among several photos is enough. The prefix match is case-sensitive: "video/mp4"
    // counts, "Video/mp4" does not.
    const bool anyVideo = std::any_of(post.Media.begin(), post.Media.end(), [](const PostMedia& media) {
        return std::string_view(media.MediaType).starts_with("video/");
    });
    return anyVideo ? fbs::feed::PostType::Video : fbs::feed::PostType::Photo;
}

// `Clothes` and `Pet` are offsets, so they must have been written to this same builder beforehand;
// left at 0, they are omitted.
flatbuffers::Offset<feed_fbs::CreatePostRequestV2> FeedRequests::MediaPostRequest(Builder& builder,
                                                                                  const MediaPost& post) {
    // Checked before the first write, so the builder is unchanged when this throws.
    if (post.Media.empty())
        throw base::ArgumentException("A media post needs at least one uploaded file.",
                                      base::Parameter{"post"});
    // The keys keep the order of the media; the MIME types are used only to choose the post type
    // and are not sent.
    std::vector<flatbuffers::Offset<flatbuffers::String>> keys;
    keys.reserve(post.Media.size());
    for (const auto& media : post.Media)
        keys.push_back(Text(builder, media.FileKey));
    const auto fileKeys = builder.CreateVector(keys);
    const auto caption = OptionalText(builder, post.Caption);
    flatbuffers::Offset<flatbuffers::String> room = 0;
    flatbuffers::Offset<flatbuffers::String> codeName = 0;
    Strings visible = 0;
    // Room details count only with the flag set: a RoomId filled in without it is ignored. With
    // it, the list of visible users is present even when nobody was in the photo.
    if (post.FromRoomPhoto) {
        room = OptionalText(builder, post.RoomId);
        codeName = OptionalText(builder, post.RoomCodeName);
        visible = Ids(builder, post.VisibleUserIds);
    }
    const auto world = OptionalText(builder, post.WorldId);
    // The arguments are positional and many are offsets or zeros, so a new field needs its place
    // checked here and in TextPost. The 0 after the file keys is the background colour, and the
    // one after the clothes is the pose.
    return feed_fbs::CreateCreatePostRequestV2(builder, MediaPostType(post), caption, fileKeys, 0, room,
                                               codeName, post.Clothes, 0, 0, visible, post.Pet, world);
}

// The text is not optional here: an empty one is sent as a present, empty caption, unlike the
// nullopt that EditMediaPost accepts.
flatbuffers::Offset<feed_fbs::UpdatePostRequest> FeedRequests::EditTextPost(
    Builder& builder, std::string_view postId, bool hideComments, std::string_view text, int32_t bgColor,
    flatbuffers::Offset<fbs::user::Pose> pose) {
    const auto post = Text(builder, postId);
    const auto caption = Text(builder, text);
    const auto edit = feed_fbs::CreatePostEdit(builder, caption, bgColor, pose);
    return feed_fbs::CreateUpdatePostRequest(builder, post, hideComments, edit);
}

flatbuffers::Offset<feed_fbs::UpdatePostRequest> FeedRequests::EditMediaPost(
    Builder& builder, std::string_view postId, bool hideComments, std::optional<std::string_view> caption) {
    const auto post = Text(builder, postId);
    const auto text = OptionalText(builder, caption);
    // With a nullopt caption the edit table is still written, only without its caption. That
    // differs from HideComments, which sends no edit table at all.
    const auto edit = feed_fbs::CreatePostEdit(builder, text);
    return feed_fbs::CreateUpdatePostRequest(builder, post, hideComments, edit);
}

flatbuffers::Offset<feed_fbs::UpdatePostRequest> FeedRequests::HideComments(Builder& builder,
                                                                            std::string_view postId,
                                                                            bool hide) {
    const auto post = Text(builder, postId);
    return feed_fbs::CreateUpdatePostRequest(builder, post, hide);
}

// The early return comes before any write, so a caller that gets nullopt can go on using the
// builder for something else.
std::optional<flatbuffers::Offset<feed_fbs::CreateUploadLinksRequest>> FeedRequests::UploadLinks(
    Builder& builder, std::span<const UploadFile> files, UploadContext context) {
    if (files.empty())
        return std::nullopt;
    const std::string_view contextName = context == UploadContext::Posts ? "posts" : "rooms";
    std::vector<flatbuffers::Offset<feed_fbs::UploadLinkRequest>> requests;
    requests.reserve(files.size());
    for (const auto& file : files) {
        // Both strings are written anew for each file, and each entry's table is finished before
        // the next file's strings begin. The vector follows only after the last entry.
        const auto type = Text(builder, file.MediaType);
        const auto purpose = Text(builder, contextName);
        requests.push_back(
            feed_fbs::CreateUploadLinkRequest(builder, file.MediaSize, type, file.ThumbnailSize, purpose));
    }
    const auto vector = builder.CreateVector(requests);
    return feed_fbs::CreateCreateUploadLinksRequest(builder, vector);
}

flatbuffers::Offset<feed_fbs::GetCommentsRequest> FeedRequests::CommentsPage(
    Builder& builder, std::string_view postId, std::optional<std::string_view> lastCommentId) {
    const auto post = Text(builder, postId);
    const auto last = OptionalText(builder, lastCommentId);
    return feed_fbs::CreateGetCommentsRequest(builder, post, last);
}

// This table takes the comment id first and LikeComment's takes the post id first. Both are string
// offsets, so a mix-up would compile and name the wrong objects.
flatbuffers::Offset<feed_fbs::DeleteCommentRequest> FeedRequests::DeleteComment(Builder& builder,
                                                                                const CommentKey& comment) {
    const auto commentId = Text(builder, comment.CommentId);
    const auto postId = Text(builder, comment.PostId);
    return feed_fbs::CreateDeleteCommentRequest(builder, commentId, postId);
}

flatbuffers::Offset<feed_fbs::LikeCommentRequest> FeedRequests::LikeComment(Builder& builder,
                                                                            const CommentKey& comment,
                                                                            bool liked) {
    const auto postId = Text(builder, comment.PostId);
    const auto commentId = Text(builder, comment.CommentId);
    return feed_fbs::CreateLikeCommentRequest(builder, postId, commentId, liked);
}

// Without `commentId` the field is absent and the request is about the post itself; the post id is
// sent in both cases.
flatbuffers::Offset<feed_fbs::GetLikesRequest> FeedRequests::LikersPage(
    Builder& builder, std::string_view postId, std::optional<std::string_view> commentId,
    std::optional<std::string_view> lastUserId) {
    const auto post = Text(builder, postId);
    const auto comment = OptionalText(builder, commentId);
    const auto last = OptionalText(builder, lastUserId);
    return feed_fbs::CreateGetLikesRequest(builder, post, comment, last);
}

flatbuffers::Offset<feed_fbs::SearchTagsRequest> FeedRequests::SearchTags(Builder& builder,
                                                                          std::string_view text,
                                                                          int32_t page) {
    const auto query = Text(builder, text);
    return feed_fbs::CreateSearchTagsRequest(builder, query, false, page);
}

flatbuffers::Offset<feed_fbs::GetFollowsRequest> FeedRequests::FollowersPage(
    Builder& builder, std::string_view userId, std::optional<std::string_view> lastUserId) {
    return Follows(builder, userId, lastUserId, true);
}

flatbuffers::Offset<feed_fbs::GetFollowsRequest> FeedRequests::FollowingPage(
    Builder& builder, std::string_view userId, std::optional<std::string_view> lastUserId) {
    return Follows(builder, userId, lastUserId, false);
}

// A wider page number is narrowed at the call, before this code sees it: 256 would arrive as 0 and
// ask for the first page again.
flatbuffers::Offset<feed_fbs::GetFriendsRequest> FeedRequests::FriendsPage(Builder& builder,
                                                                           std::string_view userId,
                                                                           uint8_t page) {
    const auto user = Text(builder, userId);
    return feed_fbs::CreateGetFriendsRequest(builder, user, page);
}

flatbuffers::Offset<feed_fbs::GetFollowRequestsRequest> FeedRequests::FollowRequestsPage(
    Builder& builder, std::optional<std::string_view> lastUserId) {
    const auto last = OptionalText(builder, lastUserId);
    return feed_fbs::CreateGetFollowRequestsRequest(builder, last, false);
}

flatbuffers::Offset<feed_fbs::SearchUsersRequest> FeedRequests::SearchUsers(Builder& builder,
                                                                            std::string_view text,
                                                                            int32_t page) {
    const auto query = Text(builder, text);
    return feed_fbs::CreateSearchUsersRequest(builder, query, page);
}

// Goes through SearchUsers, whose text is written with Text and not OptionalText, so the query
// field is present although empty.
flatbuffers::Offset<feed_fbs::SearchUsersRequest> FeedRequests::FollowSuggestions(Builder& builder,
                                                                                  int32_t page) {
    return SearchUsers(builder, std::string_view(), page);
}

}  // namespace ql
