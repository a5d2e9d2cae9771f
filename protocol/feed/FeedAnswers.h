#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "protocol/Feed_generated.h"

namespace ql {

namespace feed_fbs = fbs::networking::socket::feed;

// The server member that answers a feed request: the member of the same stem
// ending in "Response", except that CreatePostRequestV2 is answered by
// CreatePostResponse. The tags of a request and its answer part from tag 16
// on, so a request waits for this type under its own envelope id
// (Session::SendAsync<Request, FeedAnswer<Request>>).
template <class Request>
struct FeedAnswerOf;

template <class Request>
using FeedAnswer = typename FeedAnswerOf<Request>::type;

#define QL_FEED_ANSWER(Request, Response)    \
    template <>                              \
    struct FeedAnswerOf<feed_fbs::Request> { \
        using type = feed_fbs::Response;     \
    };
QL_FEED_ANSWER(GetTimelineRequest, GetTimelineResponse)
QL_FEED_ANSWER(GetCommentsRequest, GetCommentsResponse)
QL_FEED_ANSWER(GetPostsRequest, GetPostsResponse)
QL_FEED_ANSWER(CreateCommentRequest, CreateCommentResponse)
QL_FEED_ANSWER(CreatePostRequest, CreatePostResponse)
QL_FEED_ANSWER(DeletePostRequest, DeletePostResponse)
QL_FEED_ANSWER(DeleteCommentRequest, DeleteCommentResponse)
QL_FEED_ANSWER(LikePostRequest, LikePostResponse)
QL_FEED_ANSWER(LikeCommentRequest, LikeCommentResponse)
QL_FEED_ANSWER(FollowUserRequest, FollowUserResponse)
QL_FEED_ANSWER(GetFollowsRequest, GetFollowsResponse)
QL_FEED_ANSWER(GetActiveRoomsRequest, GetActiveRoomsResponse)
QL_FEED_ANSWER(GetBatchFollowRequest, GetBatchFollowResponse)
QL_FEED_ANSWER(GetFriendsRequest, GetFriendsResponse)
QL_FEED_ANSWER(GetPostRequest, GetPostResponse)
QL_FEED_ANSWER(SearchRoomsRequest, SearchRoomsResponse)
QL_FEED_ANSWER(SearchUsersRequest, SearchUsersResponse)
QL_FEED_ANSWER(SearchTagsRequest, SearchTagsResponse)
QL_FEED_ANSWER(UploadMediaRequest, UploadMediaResponse)
QL_FEED_ANSWER(GetExplorePostsRequest, GetExplorePostsResponse)
QL_FEED_ANSWER(CreateRepostRequest, CreateRepostResponse)
QL_FEED_ANSWER(GetTaggedPostsRequest, GetTaggedPostsResponse)
QL_FEED_ANSWER(ReportFeedContentRequest, ReportFeedContentResponse)
QL_FEED_ANSWER(RespondToFollowRequestRequest, RespondToFollowRequestResponse)
QL_FEED_ANSWER(GetFollowRequestsRequest, GetFollowRequestsResponse)
QL_FEED_ANSWER(PromotePostRequest, PromotePostResponse)
QL_FEED_ANSWER(GetLikesRequest, GetLikesResponse)
QL_FEED_ANSWER(GetRepostsRequest, GetRepostsResponse)
QL_FEED_ANSWER(CreateUploadLinksRequest, CreateUploadLinksResponse)
QL_FEED_ANSWER(CreatePostRequestV2, CreatePostResponse)
QL_FEED_ANSWER(UpdatePostRequest, UpdatePostResponse)
QL_FEED_ANSWER(GetDesignContestRequest, GetDesignContestResponse)
QL_FEED_ANSWER(GetContestSubmissionsRequest, GetContestSubmissionsResponse)
QL_FEED_ANSWER(GetAnnouncementListRequest, GetAnnouncementListResponse)
QL_FEED_ANSWER(RemoveFollowerRequest, RemoveFollowerResponse)
QL_FEED_ANSWER(TranslateContentRequest, TranslateContentResponse)
#undef QL_FEED_ANSWER

// Answers that mean nothing without one field. The server's table verifies
// without it (readers never check required fields), so each of these throws
// ProtocolException naming table and field, and the request fails as an
// error response would have failed it. Where the field may be absent
// (GetPostResponse: there is no such post; the bar of GetTimelineResponse,
// the parts of NewFeedNotificationEvent) the generated getter is read
// directly.
class FeedAnswers {
public:
    static const fbs::feed::Comment& Comment(const feed_fbs::CreateCommentResponse& answer);
    static const fbs::feed::Post& Post(const feed_fbs::CreatePostResponse& answer);
    static const fbs::feed::Post& Post(const feed_fbs::UpdatePostResponse& answer);
    static std::string_view Translation(const feed_fbs::TranslateContentResponse& answer);

    // The links of an upload answer, the n-th for the n-th file asked for.
    // An answer with another count is refused, so that no file is ever
    // uploaded to the address made for another; so is a link without its
    // address, its thumbnail's address or its file key.
    static std::vector<const feed_fbs::UploadLink*> UploadLinks(
        const feed_fbs::CreateUploadLinksResponse& answer, std::size_t asked);
};

}  // namespace ql
