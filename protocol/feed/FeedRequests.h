#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ClientContentExtensions.h"
#include "protocol/Feed_generated.h"
#include "protocol/FlatBufferBuilderPool.h"

namespace ql {

namespace feed_fbs = fbs::networking::socket::feed;

// Finishes `builder` with the feed service's ClientContent around `request`,
// tagged with the request's member of the client union, and wraps the bytes
// in a Feed envelope. A table that is no member does not compile.
template <class Request>
ClientRequest WrapFeedRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = feed_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != feed_fbs::AnyClientContent::NONE, "not a message of the feed service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// A comment and the post it belongs to. The comment requests order the two
// ids differently, so they take them together rather than one after the
// other.
struct CommentKey {
    std::string_view PostId;
    std::string_view CommentId;
};

// One uploaded file of a media post: the key its upload link gave it and
// its MIME type.
struct PostMedia {
    std::string FileKey;
    std::string MediaType;
};

// A media post as the post screen hands it over. Each part the post does
// not come from stays empty and is left off the wire.
struct MediaPost {
    // In the order of the media; at least one.
    std::vector<PostMedia> Media;
    std::optional<std::string> Caption;
    // A post made from a room photo: the room as its address names it (by
    // id, or by code name; by its owner names neither) and the users seen in
    // the photo.
    bool FromRoomPhoto = false;
    std::optional<std::string> RoomId;
    std::optional<std::string> RoomCodeName;
    std::vector<std::string> VisibleUserIds;
    // A post made from a closet image: the outfit, and its pet if it has one.
    flatbuffers::Offset<fbs::clothing::ClothingEntityList> Clothes;
    flatbuffers::Offset<fbs::character::CharacterEntity> Pet;
    // A post made from a world's page.
    std::optional<std::string> WorldId;
};

// One file to ask an upload address for.
struct UploadFile {
    uint32_t MediaSize = 0;
    std::string MediaType;
    uint32_t ThumbnailSize = 0;
};

enum class UploadContext { Posts, Rooms };

// The feed requests whose fields follow rules beyond their tables: each
// writes its strings and vectors, then the request, and returns the
// request's offset in `builder`. Requests without such rules (GetPost,
// DeletePost, PromotePost, CreateComment, LikePost, FollowUser,
// RespondToFollowRequest, RemoveFollower, GetTaggedPosts, TranslateContent,
// GetAnnouncementList) are written with their generated Create functions.
class FeedRequests {
public:
    // ---- Timeline and posts ----------------------------------------------

    // The first page has no cursor and page 0.
    static flatbuffers::Offset<feed_fbs::GetTimelineRequest> TimelinePage(
        flatbuffers::FlatBufferBuilder& builder, std::optional<std::string_view> lastPostId, int32_t page);

    // `showDeleted` is the moderator's show-deleted-posts setting; on, the
    // default, it is not written.
    static flatbuffers::Offset<feed_fbs::GetPostsRequest> UserPostsPage(
        flatbuffers::FlatBufferBuilder& builder, std::string_view userId,
        std::optional<std::string_view> lastPostId, bool showDeleted);
    // A world's posts are asked for in the signed-in user's name.
    static flatbuffers::Offset<feed_fbs::GetPostsRequest> WorldPostsPage(
        flatbuffers::FlatBufferBuilder& builder, std::string_view signedInUserId, std::string_view worldId,
        std::optional<std::string_view> lastPostId, bool showDeleted);

    // The colour as the wire holds it: alpha, red, green, blue from the top
    // byte down, each component (0 to 1) times 255 truncated toward zero.
    // Components outside 0 to 1 are clamped, and NaN is 0.
    static int32_t Argb(float red, float green, float blue, float alpha);

    // A text post: its text, colour (0 for none) and the avatar's pose.
    static flatbuffers::Offset<feed_fbs::CreatePostRequestV2> TextPost(
        flatbuffers::FlatBufferBuilder& builder, std::string_view text, int32_t bgColor,
        flatbuffers::Offset<fbs::user::Pose> pose);
    // InApp for a room photo whatever its media, else Video when any media
    // is a video, else Photo.
    static fbs::feed::PostType MediaPostType(const MediaPost& post);
    // Throws ArgumentException, writing nothing, for a post without media.
    static flatbuffers::Offset<feed_fbs::CreatePostRequestV2> MediaPostRequest(
        flatbuffers::FlatBufferBuilder& builder, const MediaPost& post);

    // Edits repeat the post's current comment setting.
    static flatbuffers::Offset<feed_fbs::UpdatePostRequest> EditTextPost(
        flatbuffers::FlatBufferBuilder& builder, std::string_view postId, bool hideComments,
        std::string_view text, int32_t bgColor, flatbuffers::Offset<fbs::user::Pose> pose);
    static flatbuffers::Offset<feed_fbs::UpdatePostRequest> EditMediaPost(
        flatbuffers::FlatBufferBuilder& builder, std::string_view postId, bool hideComments,
        std::optional<std::string_view> caption);
    // Only the comment setting changes: no edit.
    static flatbuffers::Offset<feed_fbs::UpdatePostRequest> HideComments(
        flatbuffers::FlatBufferBuilder& builder, std::string_view postId, bool hide);

    // One entry per file, in order; nullopt, and nothing written, without
    // files.
    static std::optional<flatbuffers::Offset<feed_fbs::CreateUploadLinksRequest>> UploadLinks(
        flatbuffers::FlatBufferBuilder& builder, std::span<const UploadFile> files, UploadContext context);

    // ---- Comments, likes and hashtags ------------------------------------

    static flatbuffers::Offset<feed_fbs::GetCommentsRequest> CommentsPage(
        flatbuffers::FlatBufferBuilder& builder, std::string_view postId,
        std::optional<std::string_view> lastCommentId);
    static flatbuffers::Offset<feed_fbs::DeleteCommentRequest> DeleteComment(
        flatbuffers::FlatBufferBuilder& builder, const CommentKey& comment);
    static flatbuffers::Offset<feed_fbs::LikeCommentRequest> LikeComment(
        flatbuffers::FlatBufferBuilder& builder, const CommentKey& comment, bool liked);
    // The likers of the post, or of one of its comments.
    static flatbuffers::Offset<feed_fbs::GetLikesRequest> LikersPage(
        flatbuffers::FlatBufferBuilder& builder, std::string_view postId,
        std::optional<std::string_view> commentId, std::optional<std::string_view> lastUserId);
    // Never for rooms.
    static flatbuffers::Offset<feed_fbs::SearchTagsRequest> SearchTags(
        flatbuffers::FlatBufferBuilder& builder, std::string_view text, int32_t page);

    // ---- Follows, friends and user search --------------------------------

    static flatbuffers::Offset<feed_fbs::GetFollowsRequest> FollowersPage(
        flatbuffers::FlatBufferBuilder& builder, std::string_view userId,
        std::optional<std::string_view> lastUserId);
    static flatbuffers::Offset<feed_fbs::GetFollowsRequest> FollowingPage(
        flatbuffers::FlatBufferBuilder& builder, std::string_view userId,
        std::optional<std::string_view> lastUserId);
    // Friends are paged by an 8-bit index: pages 0 to 255.
    static flatbuffers::Offset<feed_fbs::GetFriendsRequest> FriendsPage(
        flatbuffers::FlatBufferBuilder& builder, std::string_view userId, uint8_t page);
    // The requests others sent to the signed-in user: ToOthers stays false.
    static flatbuffers::Offset<feed_fbs::GetFollowRequestsRequest> FollowRequestsPage(
        flatbuffers::FlatBufferBuilder& builder, std::optional<std::string_view> lastUserId);
    static flatbuffers::Offset<feed_fbs::SearchUsersRequest> SearchUsers(
        flatbuffers::FlatBufferBuilder& builder, std::string_view text, int32_t page);
    // Suggestions are a search with a present, empty text.
    static flatbuffers::Offset<feed_fbs::SearchUsersRequest> FollowSuggestions(
        flatbuffers::FlatBufferBuilder& builder, int32_t page);
};

}  // namespace ql
