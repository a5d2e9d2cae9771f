/*
 * Connects raw feed payloads to typed signals. Open checks the bytes against the feed schema, and
 * the table maps the resulting content tag to the function that raises that member's signal.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Feed_generated.h"

namespace ql::detail {

namespace feed = fbs::networking::socket::feed;

namespace {

// Copies nothing: the returned pointers lead into data, so the buffer must outlive them. RoomId
// stays null if the schema's root has no room_id field.
OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<feed::ServerContent>(data, size, "A feed message");
}

}  // namespace

// constinit makes the build fail unless the table is a compile-time constant, so it is complete
// before dynamic initializers in other source files can read it.
constinit const ServiceDispatch kFeedDispatch = ServiceOf<
    feed::AnyServerContent, feed::AnyServerContentTraits, feed::GetTimelineResponse,
    feed::GetCommentsResponse, feed::GetPostsResponse, feed::CreateCommentResponse, feed::CreatePostResponse,
    feed::DeletePostResponse, feed::DeleteCommentResponse, feed::LikePostResponse, feed::LikeCommentResponse,
    feed::FollowUserResponse, feed::GetFollowsResponse, feed::GetActiveRoomsResponse,
    feed::GetBatchFollowResponse, feed::GetFriendsResponse, feed::GetPostResponse, feed::UserFollowedEvent,
    feed::SearchRoomsResponse, feed::SearchUsersResponse, feed::SearchTagsResponse, feed::UploadMediaResponse,
    feed::GetExplorePostsResponse, feed::CreateRepostResponse, feed::GetTaggedPostsResponse,
    feed::ReportFeedContentResponse, feed::RespondToFollowRequestResponse, feed::GetFollowRequestsResponse,
    feed::UserRequestedFollowEvent, feed::PromotePostResponse, feed::GetLikesResponse,
    feed::GetRepostsResponse, feed::NewFeedNotificationEvent, feed::CreateUploadLinksResponse,
    feed::UpdatePostResponse, feed::GetDesignContestResponse, feed::GetContestSubmissionsResponse,
    feed::GetAnnouncementListResponse, feed::RemoveFollowerResponse, feed::TranslateContentResponse>(&Open);

}  // namespace ql::detail
