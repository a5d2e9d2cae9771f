// Request types become frames through ClientContentExtensions: every row of
// the service lists checked for its service byte and union tag, the frame's
// byte layout, and the failures that leave the caller's builder alone.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <typeindex>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "core/content/ObjectId.h"
#include "protocol/ClientContentExtensions.h"
#include "protocol/ClientEnvelope.h"
#include "protocol/Crew_generated.h"
#include "protocol/Events_generated.h"
#include "protocol/Feed_generated.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Inbox_generated.h"
#include "protocol/Room_generated.h"
#include "protocol/Shop_generated.h"
#include "protocol/System_generated.h"
#include "protocol/User_generated.h"
#include "protocol/World_generated.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientMessage;
using fbs::networking::socket::ClientServiceType;
namespace socket = fbs::networking::socket;
namespace user = fbs::networking::socket::user;
namespace system = fbs::networking::socket::system;
namespace feed = fbs::networking::socket::feed;
namespace inbox = fbs::networking::socket::inbox;
namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;
namespace shop = fbs::networking::socket::shop;
namespace crew = fbs::networking::socket::crew;
namespace events = fbs::networking::socket::events;
namespace world = fbs::networking::socket::world;

// A request table without fields, as the member tables are until their
// features fill them.
template <class T>
flatbuffers::Offset<T> EmptyTable(flatbuffers::FlatBufferBuilder& builder) {
    // StartTable is evaluated first as the argument and returns the start position, which EndTable
    // uses to close the table with no fields added. The offset that comes back is nonzero, so an
    // empty table still differs from offset 0, which means no table. Going through the raw builder
    // also skips the generated create functions, so one template serves every request type
    // whatever arguments its own create function takes.
    return flatbuffers::Offset<T>(builder.EndTable(builder.StartTable()));
}

// Carries the two results of one conversion out of a function that owns the builder. The builder
// handle is local to Convert and ConvertUnder, so its state after the call has to be recorded as a
// plain bool before the handle goes out of scope.
struct Converted {
    // Owns the payload bytes. The references that ReadFrame and ReadContent hand out point into
    // these bytes, so a test must keep the Converted, or a copy of its request, alive while it
    // reads the frame.
    ClientRequest Request;
    // True when the conversion left the caller's handle null, which is how a test sees that a
    // successful call has taken the builder over.
    bool BuilderReturned;
};

// Runs one successful conversion for a type whose service follows from the type alone. Every
// instantiation has the same signature, without parameters, so its address fits the function
// pointer in a table row and the test bodies need not be templates. The type is carried by the
// offset, which is what selects the service and the tag.
template <class T>
Converted Convert() {
    // The handle is a named variable because the conversion has to be able to change it. The null
    // check in the return statement below reads that same handle again.
    auto builder = FlatBufferBuilderPool::Get();
    // An offset has meaning only inside the builder that produced it, so the table is built in the
    // very builder that is then given to the conversion.
    const auto offset = EmptyTable<T>(*builder);
    auto request = ClientContentExtensions::ToClientRequest(offset, builder);
    // Braced initialisers are evaluated from left to right, so the request is moved out first and
    // the handle is then compared while it is still in scope.
    return {std::move(request), builder == nullptr};
}

// Counterpart of Convert for a request that can travel under more than one service, where the
// caller has to name the envelope. The envelope is a template parameter rather than a function
// argument so that the instantiation keeps the parameterless signature of a table row.
// LeaveCurrentRoomEvent needs this: the table lists it under Room with tag 2 and again under
// IsoRoom with tag 5.
template <class T, ClientServiceType Envelope>
Converted ConvertUnder() {
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = EmptyTable<T>(*builder);
    // The three-argument form takes the service between the offset and the handle. It accepts just
    // the services that the request type supports. The refusals, such as World for
    // LeaveCurrentRoomEvent, are checked in MissingFormsFailWithTheirMessages.
    auto request = ClientContentExtensions::ToClientRequest(offset, Envelope, builder);
    return {std::move(request), builder == nullptr};
}

// One expected mapping from a request type to its place on the wire. The type itself is hidden
// behind the function pointer, which lets rows of unrelated types sit in one array and be walked
// by a single loop.
struct RequestRow {
    // Address of a Convert or ConvertUnder instantiation. Each call takes a fresh handle from the
    // pool and builds a new empty table, so rows do not depend on one another or on their order.
    Converted (*Convert)();
    // The service expected both in the request object and in the frame. It need not match the
    // namespace of the type: world::LeaveRoomRequest goes out under Room, and room::VWChatEvent
    // under IsoRoom.
    ClientServiceType Service;
    // Expected union tag within the service, unique per service but repeated across services. It
    // is written out because it cannot be derived from the row's position: User goes from 42
    // straight to 100, and Shop has no row for 4 or 10. The tag is read from the frame as one
    // byte, so a value has to fit in 0 to 255; the highest here is 152.
    int Tag;
    // Label shown when a row fails. It carries a namespace prefix where the type lives outside the
    // service's own namespace, as in pin_EnablePinRequest for user::pin or room_SetIndicatorEvent
    // under IsoRoom. Those prefixes keep apart types that share a short name.
    const char* Member;
};

// The request types by service, in tag order.
const RequestRow kRequests[] = {
    {&Convert<user::GetUserProfileRequest>, ClientServiceType::User, 1, "GetUserProfileRequest"},
    {&Convert<user::SetUserOutfitRequest>, ClientServiceType::User, 2, "SetUserOutfitRequest"},
    {&Convert<user::UpdateProfileRequest>, ClientServiceType::User, 3, "UpdateProfileRequest"},
    {&Convert<user::GetActivitiesRequest>, ClientServiceType::User, 4, "GetActivitiesRequest"},
    {&Convert<user::BlockUserRequest>, ClientServiceType::User, 5, "BlockUserRequest"},
    {&Convert<user::SetPushTokenRequest>, ClientServiceType::User, 6, "SetPushTokenRequest"},
    {&Convert<user::GetOnlineFriendsRequest>, ClientServiceType::User, 7, "GetOnlineFriendsRequest"},
    {&Convert<user::SetPasswordRequest>, ClientServiceType::User, 8, "SetPasswordRequest"},
    {&Convert<user::SetSettingsRequest>, ClientServiceType::User, 9, "SetSettingsRequest"},
    {&Convert<user::GetRecentUsersRequest>, ClientServiceType::User, 10, "GetRecentUsersRequest"},
    {&Convert<user::GetBatchUsersRequest>, ClientServiceType::User, 11, "GetBatchUsersRequest"},
    {&Convert<user::AddStorefrontListingRequest>, ClientServiceType::User, 12, "AddStorefrontListingRequest"},
    {&Convert<user::BuyStorefrontListingSlotRequest>, ClientServiceType::User, 13,
     "BuyStorefrontListingSlotRequest"},
    {&Convert<user::RemoveStorefrontListingRequest>, ClientServiceType::User, 14,
     "RemoveStorefrontListingRequest"},
    {&Convert<user::GetStorefrontRequest>, ClientServiceType::User, 15, "GetStorefrontRequest"},
    {&Convert<user::ConnectFacebookRequest>, ClientServiceType::User, 16, "ConnectFacebookRequest"},
    {&Convert<user::ReportUserRequest>, ClientServiceType::User, 17, "ReportUserRequest"},
    {&Convert<user::ModerateUserRequest>, ClientServiceType::User, 18, "ModerateUserRequest"},
    {&Convert<user::GetModerationHistoryRequest>, ClientServiceType::User, 19, "GetModerationHistoryRequest"},
    {&Convert<user::AckInventoryChangeRequest>, ClientServiceType::User, 20, "AckInventoryChangeRequest"},
    {&Convert<user::GetDailyRewardRequest>, ClientServiceType::User, 21, "GetDailyRewardRequest"},
    {&Convert<user::AutocompleteUsersRequest>, ClientServiceType::User, 22, "AutocompleteUsersRequest"},
    {&Convert<user::AdvertiseStorefrontListingRequest>, ClientServiceType::User, 23,
     "AdvertiseStorefrontListingRequest"},
    {&Convert<user::StartTutorialRequest>, ClientServiceType::User, 24, "StartTutorialRequest"},
    {&Convert<user::FinishTutorialRequest>, ClientServiceType::User, 25, "FinishTutorialRequest"},
    {&Convert<user::ClaimQuestRequest>, ClientServiceType::User, 26, "ClaimQuestRequest"},
    {&Convert<user::NotifyQuestActionRequest>, ClientServiceType::User, 27, "NotifyQuestActionRequest"},
    {&Convert<user::NotifyDailyCampaignExpiredRequest>, ClientServiceType::User, 28,
     "NotifyDailyCampaignExpiredRequest"},
    {&Convert<user::AddSavedOutfitRequest>, ClientServiceType::User, 29, "AddSavedOutfitRequest"},
    {&Convert<user::GetSavedOutfitsRequest>, ClientServiceType::User, 30, "GetSavedOutfitsRequest"},
    {&Convert<user::RemoveSavedOutfitRequest>, ClientServiceType::User, 31, "RemoveSavedOutfitRequest"},
    {&Convert<user::AddRegistrationRequest>, ClientServiceType::User, 32, "AddRegistrationRequest"},
    {&Convert<user::RemoveRegistrationRequest>, ClientServiceType::User, 33, "RemoveRegistrationRequest"},
    {&Convert<user::SetPasswordRequestV2>, ClientServiceType::User, 34, "SetPasswordRequestV2"},
    {&Convert<user::GetActivitiesRequestV2>, ClientServiceType::User, 35, "GetActivitiesRequestV2"},
    {&Convert<user::ChangeUsernameRequest>, ClientServiceType::User, 36, "ChangeUsernameRequest"},
    {&Convert<user::GetChangeUsernameInfoRequest>, ClientServiceType::User, 37,
     "GetChangeUsernameInfoRequest"},
    {&Convert<user::CheckChangeUsernameRequest>, ClientServiceType::User, 38, "CheckChangeUsernameRequest"},
    {&Convert<user::pin::DisablePinRequest>, ClientServiceType::User, 39, "pin_DisablePinRequest"},
    {&Convert<user::pin::EnablePinRequest>, ClientServiceType::User, 40, "pin_EnablePinRequest"},
    {&Convert<user::pin::AuthPinRequest>, ClientServiceType::User, 41, "pin_AuthPinRequest"},
    {&Convert<user::pin::DisableLostPinRequest>, ClientServiceType::User, 42, "pin_DisableLostPinRequest"},
    {&Convert<user::GetMiniProfileRequest>, ClientServiceType::User, 100, "GetMiniProfileRequest"},
    {&Convert<user::SetBirthdayRequest>, ClientServiceType::User, 101, "SetBirthdayRequest"},
    {&Convert<user::AckWarningMessageRequest>, ClientServiceType::User, 102, "AckWarningMessageRequest"},
    {&Convert<user::tidepass::CollectTidePassRewardRequest>, ClientServiceType::User, 103,
     "tidepass_CollectTidePassRewardRequest"},
    {&Convert<user::tidepass::PurchaseTierRequest>, ClientServiceType::User, 104,
     "tidepass_PurchaseTierRequest"},
    {&Convert<user::CreateWebLoginTokenRequest>, ClientServiceType::User, 105, "CreateWebLoginTokenRequest"},
    {&Convert<user::SubmitNPSRequest>, ClientServiceType::User, 106, "SubmitNPSRequest"},
    {&Convert<user::SetObjectPinRequest>, ClientServiceType::User, 107, "SetObjectPinRequest"},
    {&Convert<user::GetCreatedItemsRequest>, ClientServiceType::User, 108, "GetCreatedItemsRequest"},
    {&Convert<user::GetUserCreationsRequest>, ClientServiceType::User, 109, "GetUserCreationsRequest"},
    {&Convert<user::SetProfileBackgroundRequest>, ClientServiceType::User, 110,
     "SetProfileBackgroundRequest"},
    {&Convert<user::GetInventoryRequest>, ClientServiceType::User, 111, "GetInventoryRequest"},
    {&Convert<user::SetAdIdentifiersRequest>, ClientServiceType::User, 112, "SetAdIdentifiersRequest"},
    {&Convert<user::GetUnseenIndicatorsRequest>, ClientServiceType::User, 113, "GetUnseenIndicatorsRequest"},
    {&Convert<user::SetQLPlusBadgeRequest>, ClientServiceType::User, 114, "SetQLPlusBadgeRequest"},
    {&Convert<user::UpdateSavedOutfitRequest>, ClientServiceType::User, 115, "UpdateSavedOutfitRequest"},
    {&Convert<user::GetAccountDeletionRequest>, ClientServiceType::User, 116, "GetAccountDeletionRequest"},
    {&Convert<user::CreateAccountDeletionRequest>, ClientServiceType::User, 117,
     "CreateAccountDeletionRequest"},
    {&Convert<user::UpdateAccountDeletionRequest>, ClientServiceType::User, 118,
     "UpdateAccountDeletionRequest"},
    {&Convert<user::GetNotificationSettingsRequest>, ClientServiceType::User, 119,
     "GetNotificationSettingsRequest"},
    {&Convert<user::SetNotificationSettingsRequest>, ClientServiceType::User, 120,
     "SetNotificationSettingsRequest"},
    {&Convert<user::ReplySurveyRequest>, ClientServiceType::User, 121, "ReplySurveyRequest"},
    {&Convert<user::GetPrivacySettingsRequest>, ClientServiceType::User, 122, "GetPrivacySettingsRequest"},
    {&Convert<user::UpdatePrivacySettingsRequest>, ClientServiceType::User, 123,
     "UpdatePrivacySettingsRequest"},
    {&Convert<user::DeleteContactsRequest>, ClientServiceType::User, 124, "DeleteContactsRequest"},
    {&Convert<user::UpdateContactsRequest>, ClientServiceType::User, 125, "UpdateContactsRequest"},
    {&Convert<user::FindFriendsRequest>, ClientServiceType::User, 126, "FindFriendsRequest"},
    {&Convert<user::RemoveFriendSuggestionRequest>, ClientServiceType::User, 127,
     "RemoveFriendSuggestionRequest"},
    {&Convert<user::SendVerificationCodeRequest>, ClientServiceType::User, 128,
     "SendVerificationCodeRequest"},
    {&Convert<user::VerifyPhoneNumberRequest>, ClientServiceType::User, 129, "VerifyPhoneNumberRequest"},
    {&Convert<user::GetPinnedObjectsRequest>, ClientServiceType::User, 130, "GetPinnedObjectsRequest"},
    {&Convert<user::GetHomeConfigurationRequest>, ClientServiceType::User, 131,
     "GetHomeConfigurationRequest"},
    {&Convert<user::UpdateCharacterInventoryRequest>, ClientServiceType::User, 132,
     "UpdateCharacterInventoryRequest"},
    {&Convert<user::SetContentNotificationRequest>, ClientServiceType::User, 133,
     "SetContentNotificationRequest"},
    {&Convert<user::ActivateCampaignRequest>, ClientServiceType::User, 134, "ActivateCampaignRequest"},
    {&Convert<user::ClaimQuestV2Request>, ClientServiceType::User, 135, "ClaimQuestV2Request"},
    {&Convert<user::UpdateGenderRequest>, ClientServiceType::User, 136, "UpdateGenderRequest"},
    {&Convert<user::UseContainerRequest>, ClientServiceType::User, 137, "UseContainerRequest"},
    {&Convert<user::GetVWWidgetsRequest>, ClientServiceType::User, 138, "GetVWWidgetsRequest"},
    {&Convert<user::GetCampaignInfoRequest>, ClientServiceType::User, 139, "GetCampaignInfoRequest"},
    {&Convert<user::GenerateVerifyAgeUrlRequest>, ClientServiceType::User, 140,
     "GenerateVerifyAgeUrlRequest"},
    {&Convert<user::GetUserAccountStatusRequest>, ClientServiceType::User, 141,
     "GetUserAccountStatusRequest"},
    {&Convert<user::GetBlockedUsersRequest>, ClientServiceType::User, 142, "GetBlockedUsersRequest"},
    {&Convert<user::SetObjectFavoriteRequest>, ClientServiceType::User, 143, "SetObjectFavoriteRequest"},
    {&Convert<user::GetDescriptorsRequest>, ClientServiceType::User, 144, "GetDescriptorsRequest"},
    {&Convert<user::streak::RestoreStreakRequest>, ClientServiceType::User, 145,
     "streak_RestoreStreakRequest"},
    {&Convert<user::RenameCharacterRequest>, ClientServiceType::User, 146, "RenameCharacterRequest"},
    {&Convert<user::invite::GetUserInvitesRequest>, ClientServiceType::User, 147,
     "invite_GetUserInvitesRequest"},
    {&Convert<user::invite::CreateInviteLinkRequest>, ClientServiceType::User, 148,
     "invite_CreateInviteLinkRequest"},
    {&Convert<user::invite::GetInviteStatusRequest>, ClientServiceType::User, 149,
     "invite_GetInviteStatusRequest"},
    {&Convert<user::invite::GetInviteGiftsRequest>, ClientServiceType::User, 150,
     "invite_GetInviteGiftsRequest"},
    {&Convert<user::invite::ClaimReferralRewardRequest>, ClientServiceType::User, 151,
     "invite_ClaimReferralRewardRequest"},
    {&Convert<user::SendVerificationEmailRequest>, ClientServiceType::User, 152,
     "SendVerificationEmailRequest"},
    {&Convert<system::SetSessionInfoEvent>, ClientServiceType::System, 1, "SetSessionInfoEvent"},
    {&Convert<system::UpdateClientMetadataAnswer>, ClientServiceType::System, 2,
     "UpdateClientMetadataAnswer"},
    {&Convert<world::ConnectWorldRequest>, ClientServiceType::World, 1, "ConnectWorldRequest"},
    {&Convert<world::GetWorldProfileRequest>, ClientServiceType::World, 2, "GetWorldProfileRequest"},
    {&Convert<world::SearchWorldsRequest>, ClientServiceType::World, 3, "SearchWorldsRequest"},
    {&Convert<world::GetFeaturedWorldsRequest>, ClientServiceType::World, 4, "GetFeaturedWorldsRequest"},
    {&Convert<world::GetFollowedWorldsRequest>, ClientServiceType::World, 5, "GetFollowedWorldsRequest"},
    {&Convert<world::GetWorldFollowersRequest>, ClientServiceType::World, 6, "GetWorldFollowersRequest"},
    {&Convert<world::FollowWorldRequest>, ClientServiceType::World, 7, "FollowWorldRequest"},
    {&Convert<world::LikeWorldRequest>, ClientServiceType::World, 8, "LikeWorldRequest"},
    {&Convert<world::ReviewWorldRequest>, ClientServiceType::World, 9, "ReviewWorldRequest"},
    {&Convert<world::EditWorldReviewRequest>, ClientServiceType::World, 10, "EditWorldReviewRequest"},
    {&Convert<world::GetWorldReviewsRequest>, ClientServiceType::World, 11, "GetWorldReviewsRequest"},
    {&Convert<world::GetWorldReleaseNotesRequest>, ClientServiceType::World, 12,
     "GetWorldReleaseNotesRequest"},
    {&Convert<world::GetFollowedWorldsRequestV2>, ClientServiceType::World, 13, "GetFollowedWorldsRequestV2"},
    {&Convert<world::CreateOwnedRoomRequest>, ClientServiceType::World, 14, "CreateOwnedRoomRequest"},
    {&Convert<world::UpdateOwnedRoomRequest>, ClientServiceType::World, 15, "UpdateOwnedRoomRequest"},
    {&Convert<world::RenewOwnedRoomRequest>, ClientServiceType::World, 16, "RenewOwnedRoomRequest"},
    {&Convert<world::CancelOwnedRoomRequest>, ClientServiceType::World, 17, "CancelOwnedRoomRequest"},
    {&Convert<world::DeleteOwnedRoomRequest>, ClientServiceType::World, 18, "DeleteOwnedRoomRequest"},
    {&Convert<world::BanUserRequest>, ClientServiceType::World, 19, "BanUserRequest"},
    {&Convert<world::UnbanUserRequest>, ClientServiceType::World, 20, "UnbanUserRequest"},
    {&Convert<world::GetWorldsRequest>, ClientServiceType::World, 21, "GetWorldsRequest"},
    {&Convert<world::GetBannedUsersRequest>, ClientServiceType::World, 22, "GetBannedUsersRequest"},
    {&Convert<feed::GetTimelineRequest>, ClientServiceType::Feed, 1, "GetTimelineRequest"},
    {&Convert<feed::GetCommentsRequest>, ClientServiceType::Feed, 2, "GetCommentsRequest"},
    {&Convert<feed::GetPostsRequest>, ClientServiceType::Feed, 3, "GetPostsRequest"},
    {&Convert<feed::CreateCommentRequest>, ClientServiceType::Feed, 4, "CreateCommentRequest"},
    {&Convert<feed::CreatePostRequest>, ClientServiceType::Feed, 5, "CreatePostRequest"},
    {&Convert<feed::DeletePostRequest>, ClientServiceType::Feed, 6, "DeletePostRequest"},
    {&Convert<feed::DeleteCommentRequest>, ClientServiceType::Feed, 7, "DeleteCommentRequest"},
    {&Convert<feed::LikePostRequest>, ClientServiceType::Feed, 8, "LikePostRequest"},
    {&Convert<feed::LikeCommentRequest>, ClientServiceType::Feed, 9, "LikeCommentRequest"},
    {&Convert<feed::FollowUserRequest>, ClientServiceType::Feed, 10, "FollowUserRequest"},
    {&Convert<feed::GetFollowsRequest>, ClientServiceType::Feed, 11, "GetFollowsRequest"},
    {&Convert<feed::GetActiveRoomsRequest>, ClientServiceType::Feed, 12, "GetActiveRoomsRequest"},
    {&Convert<feed::GetBatchFollowRequest>, ClientServiceType::Feed, 13, "GetBatchFollowRequest"},
    {&Convert<feed::GetFriendsRequest>, ClientServiceType::Feed, 14, "GetFriendsRequest"},
    {&Convert<feed::GetPostRequest>, ClientServiceType::Feed, 15, "GetPostRequest"},
    {&Convert<feed::SearchRoomsRequest>, ClientServiceType::Feed, 16, "SearchRoomsRequest"},
    {&Convert<feed::SearchUsersRequest>, ClientServiceType::Feed, 17, "SearchUsersRequest"},
    {&Convert<feed::SearchTagsRequest>, ClientServiceType::Feed, 18, "SearchTagsRequest"},
    {&Convert<feed::UploadMediaRequest>, ClientServiceType::Feed, 19, "UploadMediaRequest"},
    {&Convert<feed::GetExplorePostsRequest>, ClientServiceType::Feed, 20, "GetExplorePostsRequest"},
    {&Convert<feed::CreateRepostRequest>, ClientServiceType::Feed, 21, "CreateRepostRequest"},
    {&Convert<feed::GetTaggedPostsRequest>, ClientServiceType::Feed, 22, "GetTaggedPostsRequest"},
    {&Convert<feed::ReportFeedContentRequest>, ClientServiceType::Feed, 23, "ReportFeedContentRequest"},
    {&Convert<feed::RespondToFollowRequestRequest>, ClientServiceType::Feed, 24,
     "RespondToFollowRequestRequest"},
    {&Convert<feed::GetFollowRequestsRequest>, ClientServiceType::Feed, 25, "GetFollowRequestsRequest"},
    {&Convert<feed::PromotePostRequest>, ClientServiceType::Feed, 26, "PromotePostRequest"},
    {&Convert<feed::GetLikesRequest>, ClientServiceType::Feed, 27, "GetLikesRequest"},
    {&Convert<feed::GetRepostsRequest>, ClientServiceType::Feed, 28, "GetRepostsRequest"},
    {&Convert<feed::CreateUploadLinksRequest>, ClientServiceType::Feed, 29, "CreateUploadLinksRequest"},
    {&Convert<feed::CreatePostRequestV2>, ClientServiceType::Feed, 30, "CreatePostRequestV2"},
    {&Convert<feed::UpdatePostRequest>, ClientServiceType::Feed, 31, "UpdatePostRequest"},
    {&Convert<feed::GetDesignContestRequest>, ClientServiceType::Feed, 32, "GetDesignContestRequest"},
    {&Convert<feed::GetContestSubmissionsRequest>, ClientServiceType::Feed, 33,
     "GetContestSubmissionsRequest"},
    {&Convert<feed::GetAnnouncementListRequest>, ClientServiceType::Feed, 34, "GetAnnouncementListRequest"},
    {&Convert<feed::RemoveFollowerRequest>, ClientServiceType::Feed, 35, "RemoveFollowerRequest"},
    {&Convert<feed::TranslateContentRequest>, ClientServiceType::Feed, 36, "TranslateContentRequest"},
    {&Convert<inbox::ConversationUpdateRequest>, ClientServiceType::Inbox, 1, "ConversationUpdateRequest"},
    {&Convert<inbox::GetConversationsRequest>, ClientServiceType::Inbox, 2, "GetConversationsRequest"},
    {&Convert<inbox::GetMessagesRequest>, ClientServiceType::Inbox, 3, "GetMessagesRequest"},
    {&Convert<inbox::SendMessageRequest>, ClientServiceType::Inbox, 4, "SendMessageRequest"},
    {&Convert<inbox::CreateConversationRequest>, ClientServiceType::Inbox, 5, "CreateConversationRequest"},
    {&Convert<inbox::DeleteConversationRequest>, ClientServiceType::Inbox, 6, "DeleteConversationRequest"},
    {&Convert<inbox::FindConversationRequest>, ClientServiceType::Inbox, 7, "FindConversationRequest"},
    {&Convert<inbox::GetConversationRequest>, ClientServiceType::Inbox, 8, "GetConversationRequest"},
    {&Convert<inbox::LeaveConversationRequest>, ClientServiceType::Inbox, 9, "LeaveConversationRequest"},
    {&Convert<inbox::TypingIndicatorEvent>, ClientServiceType::Inbox, 10, "TypingIndicatorEvent"},
    {&Convert<inbox::JoinConversationRequest>, ClientServiceType::Inbox, 11, "JoinConversationRequest"},
    {&Convert<inbox::GetTradeRequest>, ClientServiceType::Inbox, 12, "GetTradeRequest"},
    {&Convert<inbox::SetTradeOfferRequest>, ClientServiceType::Inbox, 13, "SetTradeOfferRequest"},
    {&Convert<inbox::SetTraderStateRequest>, ClientServiceType::Inbox, 14, "SetTraderStateRequest"},
    {&Convert<inbox::StartTradeRequest>, ClientServiceType::Inbox, 15, "StartTradeRequest"},
    {&Convert<inbox::CancelTradeRequest>, ClientServiceType::Inbox, 16, "CancelTradeRequest"},
    {&Convert<inbox::ClearGiftRequest>, ClientServiceType::Inbox, 17, "ClearGiftRequest"},
    {&Convert<inbox::GetGiftsRequest>, ClientServiceType::Inbox, 18, "GetGiftsRequest"},
    {&Convert<inbox::RedeemGiftRequest>, ClientServiceType::Inbox, 19, "RedeemGiftRequest"},
    {&Convert<inbox::GetGiftsRequestV2>, ClientServiceType::Inbox, 20, "GetGiftsRequestV2"},
    {&Convert<inbox::SearchConversationsRequest>, ClientServiceType::Inbox, 21, "SearchConversationsRequest"},
    {&Convert<inbox::GetConversationsRequestV2>, ClientServiceType::Inbox, 22, "GetConversationsRequestV2"},
    {&Convert<inbox::MarkAllReadRequest>, ClientServiceType::Inbox, 23, "MarkAllReadRequest"},
    {&Convert<inbox::BatchDeleteConversationsRequest>, ClientServiceType::Inbox, 24,
     "BatchDeleteConversationsRequest"},
    {&Convert<inbox::SetPushTokenRequestV2>, ClientServiceType::Inbox, 25, "SetPushTokenRequestV2"},
    {&Convert<inbox::DeleteMessageRequest>, ClientServiceType::Inbox, 26, "DeleteMessageRequest"},
    {&Convert<inbox::UpdateMessageRequest>, ClientServiceType::Inbox, 27, "UpdateMessageRequest"},
    {&Convert<inbox::CreateVoiceCallRequest>, ClientServiceType::Inbox, 28, "CreateVoiceCallRequest"},
    {&Convert<inbox::GetVoiceCallRequest>, ClientServiceType::Inbox, 29, "GetVoiceCallRequest"},
    {&Convert<inbox::JoinVoiceCallRequest>, ClientServiceType::Inbox, 30, "JoinVoiceCallRequest"},
    {&Convert<inbox::LeaveVoiceCallRequest>, ClientServiceType::Inbox, 31, "LeaveVoiceCallRequest"},
    {&Convert<inbox::InviteVoiceCallUsersRequest>, ClientServiceType::Inbox, 32,
     "InviteVoiceCallUsersRequest"},
    {&Convert<inbox::SearchInviteVoiceCallUsersRequest>, ClientServiceType::Inbox, 33,
     "SearchInviteVoiceCallUsersRequest"},
    {&Convert<inbox::UpdateVoiceCallMuteStatusRequest>, ClientServiceType::Inbox, 34,
     "UpdateVoiceCallMuteStatusRequest"},
    {&Convert<inbox::PinMessageRequest>, ClientServiceType::Inbox, 35, "PinMessageRequest"},
    {&Convert<inbox::GetPinnedMessagesRequest>, ClientServiceType::Inbox, 36, "GetPinnedMessagesRequest"},
    {&Convert<inbox::CreateMessageMediaRequest>, ClientServiceType::Inbox, 37, "CreateMessageMediaRequest"},
    {&Convert<inbox::RedeemUnclaimedGiftsRequest>, ClientServiceType::Inbox, 38,
     "RedeemUnclaimedGiftsRequest"},
    {&Convert<inbox::SetMessageReactionRequest>, ClientServiceType::Inbox, 39, "SetMessageReactionRequest"},
    {&Convert<inbox::GetMessageReactionsRequest>, ClientServiceType::Inbox, 40, "GetMessageReactionsRequest"},
    {&Convert<inbox::ExchangeGiftRequest>, ClientServiceType::Inbox, 41, "ExchangeGiftRequest"},
    {&Convert<inbox::ProcessQueuedRewardsRequest>, ClientServiceType::Inbox, 42,
     "ProcessQueuedRewardsRequest"},
    {&Convert<room::ConnectRoomRequest>, ClientServiceType::Room, 1, "ConnectRoomRequest"},
    {&ConvertUnder<room::LeaveCurrentRoomEvent, ClientServiceType::Room>, ClientServiceType::Room, 2,
     "LeaveCurrentRoomEvent"},
    {&Convert<socket::KeepAliveEvent>, ClientServiceType::Room, 3, "socket_KeepAliveEvent"},
    {&Convert<room::InviteUsersRequest>, ClientServiceType::Room, 4, "InviteUsersRequest"},
    {&Convert<room::AvatarEmoteEvent>, ClientServiceType::Room, 5, "AvatarEmoteEvent"},
    {&Convert<room::CreateRoomRequest>, ClientServiceType::Room, 6, "CreateRoomRequest"},
    {&Convert<room::UpdateRoomProfileRequest>, ClientServiceType::Room, 7, "UpdateRoomProfileRequest"},
    {&Convert<room::GetRoomProfileRequest>, ClientServiceType::Room, 8, "GetRoomProfileRequest"},
    {&Convert<room::SendKarmaRequest>, ClientServiceType::Room, 9, "SendKarmaRequest"},
    {&Convert<room::GetBannedUsersRequest>, ClientServiceType::Room, 10, "GetBannedUsersRequest"},
    {&Convert<room::DeleteRoomRequest>, ClientServiceType::Room, 11, "DeleteRoomRequest"},
    {&Convert<room::SetIdleAnimationRequest>, ClientServiceType::Room, 12, "SetIdleAnimationRequest"},
    {&Convert<room::SendReactionRequest>, ClientServiceType::Room, 13, "SendReactionRequest"},
    {&Convert<room::BoostRoomRequest>, ClientServiceType::Room, 14, "BoostRoomRequest"},
    {&Convert<room::voice::AcceptSpeakerRequest>, ClientServiceType::Room, 15, "voice_AcceptSpeakerRequest"},
    {&Convert<room::voice::AddVoiceTimeRequest>, ClientServiceType::Room, 16, "voice_AddVoiceTimeRequest"},
    {&Convert<room::voice::InviteSpeakerRequest>, ClientServiceType::Room, 17, "voice_InviteSpeakerRequest"},
    {&Convert<room::voice::RemoveSpeakerRequest>, ClientServiceType::Room, 18, "voice_RemoveSpeakerRequest"},
    {&Convert<room::voice::ChangeMuteStatusRequest>, ClientServiceType::Room, 19,
     "voice_ChangeMuteStatusRequest"},
    {&Convert<room::voice::EndVoiceTimeRequest>, ClientServiceType::Room, 20, "voice_EndVoiceTimeRequest"},
    {&Convert<room::CancelQuickChatRoomJoinRequest>, ClientServiceType::Room, 21,
     "CancelQuickChatRoomJoinRequest"},
    {&Convert<room::JoinQuickChatRoomRequest>, ClientServiceType::Room, 22, "JoinQuickChatRoomRequest"},
    {&Convert<room::SendTipRequest>, ClientServiceType::Room, 23, "SendTipRequest"},
    {&Convert<room::tip_jar::GetRecentTipsRequest>, ClientServiceType::Room, 24,
     "tip_jar_GetRecentTipsRequest"},
    {&Convert<room::tip_jar::GetTopTippersRequest>, ClientServiceType::Room, 25,
     "tip_jar_GetTopTippersRequest"},
    {&Convert<room::tip_jar::ClaimTipJarRequest>, ClientServiceType::Room, 26, "tip_jar_ClaimTipJarRequest"},
    {&Convert<room::tip_jar::GetTipJarRequest>, ClientServiceType::Room, 27, "tip_jar_GetTipJarRequest"},
    {&Convert<room::tip_jar::DeleteRecentTipMessageRequest>, ClientServiceType::Room, 28,
     "tip_jar_DeleteRecentTipMessageRequest"},
    {&Convert<room::SendChannelMessageRequest>, ClientServiceType::Room, 29, "SendChannelMessageRequest"},
    {&Convert<world::LeaveRoomRequest>, ClientServiceType::Room, 30, "world_LeaveRoomRequest"},
    {&Convert<room::SendEmojiReactionRequest>, ClientServiceType::Room, 31, "SendEmojiReactionRequest"},
    {&Convert<room::GetDirectoryRequest>, ClientServiceType::Room, 32, "GetDirectoryRequest"},
    {&Convert<room::GetDirectorySectionRequest>, ClientServiceType::Room, 33, "GetDirectorySectionRequest"},
    {&Convert<room::CreateExperienceInviteRequest>, ClientServiceType::Room, 34,
     "CreateExperienceInviteRequest"},
    {&Convert<room::GetExperienceInviteRequest>, ClientServiceType::Room, 35, "GetExperienceInviteRequest"},
    {&Convert<room::GetConnectedRoomRequest>, ClientServiceType::Room, 36, "GetConnectedRoomRequest"},
    {&Convert<room::LogAdClickRequest>, ClientServiceType::Room, 37, "LogAdClickRequest"},
    {&Convert<room::LogAdImpressionRequest>, ClientServiceType::Room, 38, "LogAdImpressionRequest"},
    {&Convert<room::tip_jar::GetTipOptionsRequest>, ClientServiceType::Room, 39,
     "tip_jar_GetTipOptionsRequest"},
    {&Convert<room::VWChatEvent>, ClientServiceType::IsoRoom, 1, "room_VWChatEvent"},
    {&Convert<iso::ChangeRoomFurnitureEvent>, ClientServiceType::IsoRoom, 2, "ChangeRoomFurnitureEvent"},
    {&Convert<room::ChangeAvatarEvent>, ClientServiceType::IsoRoom, 3, "room_ChangeAvatarEvent"},
    {&Convert<room::SetIndicatorEvent>, ClientServiceType::IsoRoom, 4, "room_SetIndicatorEvent"},
    {&ConvertUnder<room::LeaveCurrentRoomEvent, ClientServiceType::IsoRoom>, ClientServiceType::IsoRoom, 5,
     "room_LeaveCurrentRoomEvent"},
    {&Convert<iso::GetRoomTemplatesRequest>, ClientServiceType::IsoRoom, 6, "GetRoomTemplatesRequest"},
    {&Convert<iso::GetKarmaListRequest>, ClientServiceType::IsoRoom, 7, "GetKarmaListRequest"},
    {&Convert<iso::ResetKarmaTimerEvent>, ClientServiceType::IsoRoom, 8, "ResetKarmaTimerEvent"},
    {&Convert<iso::GetRoomDirectoryRequest>, ClientServiceType::IsoRoom, 9, "GetRoomDirectoryRequest"},
    {&Convert<iso::DeployRoomStructuresRequest>, ClientServiceType::IsoRoom, 10,
     "DeployRoomStructuresRequest"},
    {&Convert<iso::GetRoomListRequest>, ClientServiceType::IsoRoom, 11, "GetRoomListRequest"},
    {&Convert<iso::PickupFurnitureRequest>, ClientServiceType::IsoRoom, 12, "PickupFurnitureRequest"},
    {&Convert<iso::ModerateRoomRequest>, ClientServiceType::IsoRoom, 13, "ModerateRoomRequest"},
    {&Convert<iso::party::CreatePartyRequest>, ClientServiceType::IsoRoom, 14, "party_CreatePartyRequest"},
    {&Convert<iso::party::EditPartyRequest>, ClientServiceType::IsoRoom, 15, "party_EditPartyRequest"},
    {&Convert<iso::party::EndPartyRequest>, ClientServiceType::IsoRoom, 16, "party_EndPartyRequest"},
    {&Convert<iso::party::GetPartiesRequest>, ClientServiceType::IsoRoom, 17, "party_GetPartiesRequest"},
    {&Convert<iso::party::GetPartyDetailsRequest>, ClientServiceType::IsoRoom, 18,
     "party_GetPartyDetailsRequest"},
    {&Convert<iso::party::GetPartyLeaderboardRequest>, ClientServiceType::IsoRoom, 19,
     "party_GetPartyLeaderboardRequest"},
    {&Convert<iso::party::GetPartyRequest>, ClientServiceType::IsoRoom, 20, "party_GetPartyRequest"},
    {&Convert<iso::party::GivePartyHeartRequest>, ClientServiceType::IsoRoom, 21,
     "party_GivePartyHeartRequest"},
    {&Convert<iso::party::GetDefaultPartyOptionsRequest>, ClientServiceType::IsoRoom, 22,
     "party_GetDefaultPartyOptionsRequest"},
    {&Convert<iso::party::ChangeHostRequest>, ClientServiceType::IsoRoom, 23, "party_ChangeHostRequest"},
    {&Convert<iso::GetRoomTeleportsRequest>, ClientServiceType::IsoRoom, 24, "GetRoomTeleportsRequest"},
    {&Convert<iso::FurnitureUseEvent>, ClientServiceType::IsoRoom, 25, "FurnitureUseEvent"},
    {&Convert<iso::AnchorHitRequest>, ClientServiceType::IsoRoom, 26, "AnchorHitRequest"},
    {&Convert<iso::FloorHitRequest>, ClientServiceType::IsoRoom, 27, "FloorHitRequest"},
    {&Convert<iso::ChangeRoomPrivilegeRequest>, ClientServiceType::IsoRoom, 28, "ChangeRoomPrivilegeRequest"},
    {&Convert<iso::SearchRoomsRequestV2>, ClientServiceType::IsoRoom, 29, "SearchRoomsRequestV2"},
    {&Convert<iso::GetRoomDirectoryRequestV2>, ClientServiceType::IsoRoom, 30, "GetRoomDirectoryRequestV2"},
    {&Convert<iso::FurnitureUseEventV2>, ClientServiceType::IsoRoom, 31, "FurnitureUseEventV2"},
    {&Convert<iso::FurnitureUseRequest>, ClientServiceType::IsoRoom, 32, "FurnitureUseRequest"},
    {&Convert<iso::GetRoomDirectoryRequestV3>, ClientServiceType::IsoRoom, 33, "GetRoomDirectoryRequestV3"},
    {&Convert<iso::BanRoomFromDirectoryRequest>, ClientServiceType::IsoRoom, 34,
     "BanRoomFromDirectoryRequest"},
    {&Convert<iso::GetRoomDirectoryCategoriesRequest>, ClientServiceType::IsoRoom, 35,
     "GetRoomDirectoryCategoriesRequest"},
    {&Convert<iso::GetSpectatorListRequest>, ClientServiceType::IsoRoom, 36, "GetSpectatorListRequest"},
    {&Convert<iso::GetRoomDirectoryRequestV4>, ClientServiceType::IsoRoom, 37, "GetRoomDirectoryRequestV4"},
    {&Convert<iso::GetRoomRequest>, ClientServiceType::IsoRoom, 38, "GetRoomRequest"},
    {&Convert<iso::RoomModeratorsUpdatedEvent>, ClientServiceType::IsoRoom, 39, "RoomModeratorsUpdatedEvent"},
    {&Convert<crew::CreateCrewRequest>, ClientServiceType::Crew, 1, "CreateCrewRequest"},
    {&Convert<crew::DisbandCrewRequest>, ClientServiceType::Crew, 2, "DisbandCrewRequest"},
    {&Convert<crew::FindCrewsRequest>, ClientServiceType::Crew, 3, "FindCrewsRequest"},
    {&Convert<crew::GetCrewMembersRequest>, ClientServiceType::Crew, 4, "GetCrewMembersRequest"},
    {&Convert<crew::GetCrewActivitiesRequest>, ClientServiceType::Crew, 5, "GetCrewActivitiesRequest"},
    {&Convert<crew::GetCrewRoomsRequest>, ClientServiceType::Crew, 6, "GetCrewRoomsRequest"},
    {&Convert<crew::JoinCrewRequest>, ClientServiceType::Crew, 7, "JoinCrewRequest"},
    {&Convert<crew::QuitCrewRequest>, ClientServiceType::Crew, 8, "QuitCrewRequest"},
    {&Convert<crew::SendCrewInvitationRequest>, ClientServiceType::Crew, 9, "SendCrewInvitationRequest"},
    {&Convert<crew::SetMemberStatusRequest>, ClientServiceType::Crew, 10, "SetMemberStatusRequest"},
    {&Convert<crew::UpdateCrewRequest>, ClientServiceType::Crew, 11, "UpdateCrewRequest"},
    {&Convert<crew::GetJoinRequestsRequest>, ClientServiceType::Crew, 12, "GetJoinRequestsRequest"},
    {&Convert<crew::GetCrewProfileRequest>, ClientServiceType::Crew, 13, "GetCrewProfileRequest"},
    {&Convert<crew::GetCrewInvitesRequest>, ClientServiceType::Crew, 14, "GetCrewInvitesRequest"},
    {&Convert<crew::CancelCrewInviteRequest>, ClientServiceType::Crew, 15, "CancelCrewInviteRequest"},
    {&Convert<events::GetEventInfoRequest>, ClientServiceType::Event, 1, "GetEventInfoRequest"},
    {&Convert<events::GetEventRoomInfoRequest>, ClientServiceType::Event, 2, "GetEventRoomInfoRequest"},
    {&Convert<events::IncrementLuckyTokenBoostRequest>, ClientServiceType::Event, 3,
     "IncrementLuckyTokenBoostRequest"},
    {&Convert<events::GetTierRewardsRequest>, ClientServiceType::Event, 4, "GetTierRewardsRequest"},
    {&Convert<events::RefillEnergyRequest>, ClientServiceType::Event, 5, "RefillEnergyRequest"},
    {&Convert<events::ClaimCrewChestCycleTierRequest>, ClientServiceType::Event, 6,
     "ClaimCrewChestCycleTierRequest"},
    {&Convert<events::GetLeaderboardRequest>, ClientServiceType::Event, 7, "GetLeaderboardRequest"},
    {&Convert<events::StartPartyTimeRequest>, ClientServiceType::Event, 8, "StartPartyTimeRequest"},
    {&Convert<events::style::SubmitOutfitRequest>, ClientServiceType::Event, 9, "style_SubmitOutfitRequest"},
    {&Convert<events::style::GetContestantsRequest>, ClientServiceType::Event, 10,
     "style_GetContestantsRequest"},
    {&Convert<events::style::JudgeContestantsRequest>, ClientServiceType::Event, 11,
     "style_JudgeContestantsRequest"},
    {&Convert<events::style::IncrementEntryLuckyTokenBoostRequest>, ClientServiceType::Event, 12,
     "style_IncrementEntryLuckyTokenBoostRequest"},
    {&Convert<events::prank::PrankRequest>, ClientServiceType::Event, 13, "prank_PrankRequest"},
    {&Convert<events::donate::DonateRequest>, ClientServiceType::Event, 14, "donate_DonateRequest"},
    {&Convert<events::donate::ScavengeRequest>, ClientServiceType::Event, 15, "donate_ScavengeRequest"},
    {&Convert<events::GetCrewRecentEventPerformanceRequest>, ClientServiceType::Event, 100,
     "GetCrewRecentEventPerformanceRequest"},
    {&Convert<events::GetCrewEventDetailsRequest>, ClientServiceType::Event, 101,
     "GetCrewEventDetailsRequest"},
    {&Convert<events::GetLeaderboardRequestV2>, ClientServiceType::Event, 102, "GetLeaderboardRequestV2"},
    {&Convert<events::GetTierRewardsRequestV2>, ClientServiceType::Event, 103, "GetTierRewardsRequestV2"},
    {&Convert<events::ootd::GetOOTDInfoRequest>, ClientServiceType::Event, 104, "ootd_GetOOTDInfoRequest"},
    {&Convert<events::ootd::SubmitOOTDRequest>, ClientServiceType::Event, 105, "ootd_SubmitOOTDRequest"},
    {&Convert<events::GetLocalRanksRequest>, ClientServiceType::Event, 106, "GetLocalRanksRequest"},
    {&Convert<events::ootd::CheckOOTDRequest>, ClientServiceType::Event, 107, "ootd_CheckOOTDRequest"},
    {&Convert<shop::BuyItemCollectionOfferRequest>, ClientServiceType::Shop, 1,
     "BuyItemCollectionOfferRequest"},
    {&Convert<shop::BuyItemRequest>, ClientServiceType::Shop, 2, "BuyItemRequest"},
    {&Convert<shop::ClaimKompuGachaRewardsRequest>, ClientServiceType::Shop, 3,
     "ClaimKompuGachaRewardsRequest"},
    {&Convert<shop::GetGachaRequest>, ClientServiceType::Shop, 5, "GetGachaRequest"},
    {&Convert<shop::GetItemCollectionRequest>, ClientServiceType::Shop, 6, "GetItemCollectionRequest"},
    {&Convert<shop::GetShopPageRequest>, ClientServiceType::Shop, 7, "GetShopPageRequest"},
    {&Convert<shop::SellItemsRequest>, ClientServiceType::Shop, 8, "SellItemsRequest"},
    {&Convert<shop::SpinGachaRequest>, ClientServiceType::Shop, 9, "SpinGachaRequest"},
    {&Convert<shop::progression::GetProgressionRoomsRequest>, ClientServiceType::Shop, 11,
     "progression_GetProgressionRoomsRequest"},
    {&Convert<shop::progression::GetProgressionRoomInfoRequest>, ClientServiceType::Shop, 12,
     "progression_GetProgressionRoomInfoRequest"},
    {&Convert<shop::progression::SpinProgressionGachaRequest>, ClientServiceType::Shop, 13,
     "progression_SpinProgressionGachaRequest"},
    {&Convert<shop::progression::GetGalleryInfoRequest>, ClientServiceType::Shop, 14,
     "progression_GetGalleryInfoRequest"},
    {&Convert<shop::progression::GetAvailableDonateItemsRequest>, ClientServiceType::Shop, 15,
     "progression_GetAvailableDonateItemsRequest"},
    {&Convert<shop::progression::GalleryDonateRequest>, ClientServiceType::Shop, 16,
     "progression_GalleryDonateRequest"},
    {&Convert<shop::progression::GetDonateOrderRequest>, ClientServiceType::Shop, 17,
     "progression_GetDonateOrderRequest"},
    {&Convert<shop::SetSeenItemsRequest>, ClientServiceType::Shop, 18, "SetSeenItemsRequest"},
    {&Convert<shop::GetShopPageLinksRequest>, ClientServiceType::Shop, 19, "GetShopPageLinksRequest"},
    {&Convert<shop::GetActiveGrabsItemsRequest>, ClientServiceType::Shop, 22, "GetActiveGrabsItemsRequest"},
    {&Convert<shop::user_grab::ClaimUserGrabRequest>, ClientServiceType::Shop, 23,
     "user_grab_ClaimUserGrabRequest"},
    {&Convert<shop::user_grab::EnableUserGrabRequest>, ClientServiceType::Shop, 24,
     "user_grab_EnableUserGrabRequest"},
    {&Convert<shop::user_grab::GetUserGrabRequest>, ClientServiceType::Shop, 25,
     "user_grab_GetUserGrabRequest"},
    {&Convert<shop::user_grab::GetUserGrabSpinHistoryRequest>, ClientServiceType::Shop, 26,
     "user_grab_GetUserGrabSpinHistoryRequest"},
    {&Convert<shop::user_grab::SetUserGrabRequest>, ClientServiceType::Shop, 27,
     "user_grab_SetUserGrabRequest"},
    {&Convert<shop::user_grab::SpinUserGrabRequest>, ClientServiceType::Shop, 28,
     "user_grab_SpinUserGrabRequest"},
    {&Convert<shop::lucky_wheel::GetLuckyWheelRequest>, ClientServiceType::Shop, 29,
     "lucky_wheel_GetLuckyWheelRequest"},
    {&Convert<shop::lucky_wheel::SpinLuckyWheelRequest>, ClientServiceType::Shop, 30,
     "lucky_wheel_SpinLuckyWheelRequest"},
    {&Convert<shop::StarItemRequest>, ClientServiceType::Shop, 31, "StarItemRequest"},
    {&Convert<shop::SpinGachaRequestV2>, ClientServiceType::Shop, 32, "SpinGachaRequestV2"},
    {&Convert<shop::daily_videos::GetDailyVideoRewardRequest>, ClientServiceType::Shop, 33,
     "daily_videos_GetDailyVideoRewardRequest"},
    {&Convert<shop::daily_videos::ClaimDailyVideoRewardRequest>, ClientServiceType::Shop, 34,
     "daily_videos_ClaimDailyVideoRewardRequest"},
    {&Convert<shop::GetRewardStoreRequest>, ClientServiceType::Shop, 36, "GetRewardStoreRequest"},
    {&Convert<shop::BuyRewardRequest>, ClientServiceType::Shop, 37, "BuyRewardRequest"},
    {&Convert<shop::ClaimKompuGachaRewardsRequestV2>, ClientServiceType::Shop, 38,
     "ClaimKompuGachaRewardsRequestV2"},
    {&Convert<shop::marketplace::GetMarketplaceItemsRequest>, ClientServiceType::Shop, 39,
     "marketplace_GetMarketplaceItemsRequest"},
    {&Convert<shop::marketplace::GetListingsRequest>, ClientServiceType::Shop, 40,
     "marketplace_GetListingsRequest"},
    {&Convert<shop::marketplace::GetMyListingsRequest>, ClientServiceType::Shop, 41,
     "marketplace_GetMyListingsRequest"},
    {&Convert<shop::marketplace::BuyListingRequest>, ClientServiceType::Shop, 42,
     "marketplace_BuyListingRequest"},
    {&Convert<shop::marketplace::GetListingMetadataRequest>, ClientServiceType::Shop, 43,
     "marketplace_GetListingMetadataRequest"},
    {&Convert<shop::marketplace::CreateListingRequest>, ClientServiceType::Shop, 44,
     "marketplace_CreateListingRequest"},
    {&Convert<shop::marketplace::CollectListingsPaymentRequest>, ClientServiceType::Shop, 45,
     "marketplace_CollectListingsPaymentRequest"},
    {&Convert<shop::marketplace::RemoveListingRequest>, ClientServiceType::Shop, 46,
     "marketplace_RemoveListingRequest"},
    {&Convert<shop::RedeemCouponCodeRequest>, ClientServiceType::Shop, 47, "RedeemCouponCodeRequest"},
    {&Convert<shop::BuyItemCollectionOfferRequestV2>, ClientServiceType::Shop, 48,
     "BuyItemCollectionOfferRequestV2"},
    {&Convert<shop::marketplace::RemoveExpiredListingsRequest>, ClientServiceType::Shop, 49,
     "marketplace_RemoveExpiredListingsRequest"},
    {&Convert<shop::marketplace::GetNewlyAvailableItemsRequest>, ClientServiceType::Shop, 50,
     "marketplace_GetNewlyAvailableItemsRequest"},
    {&Convert<shop::marketplace::GetFeaturedContentRequest>, ClientServiceType::Shop, 51,
     "marketplace_GetFeaturedContentRequest"},
    {&Convert<shop::marketplace::GetHotItemsRequest>, ClientServiceType::Shop, 52,
     "marketplace_GetHotItemsRequest"},
    {&Convert<shop::SetWishListItemRequest>, ClientServiceType::Shop, 53, "SetWishListItemRequest"},
    {&Convert<shop::GetWishListRequest>, ClientServiceType::Shop, 54, "GetWishListRequest"},
    {&Convert<shop::LoadWishListRequest>, ClientServiceType::Shop, 55, "LoadWishListRequest"},
    {&Convert<shop::GetGachaProbabilitiesRequest>, ClientServiceType::Shop, 56,
     "GetGachaProbabilitiesRequest"},
    {&Convert<shop::GetGachaSwapRewardsRequest>, ClientServiceType::Shop, 57, "GetGachaSwapRewardsRequest"},
    {&Convert<shop::SwapGachaRewardsRequest>, ClientServiceType::Shop, 58, "SwapGachaRewardsRequest"},
    {&Convert<shop::GetItemDetailsRequest>, ClientServiceType::Shop, 59, "GetItemDetailsRequest"},
    {&Convert<shop::SearchItemsRequest>, ClientServiceType::Shop, 60, "SearchItemsRequest"},
    {&Convert<shop::GetTokenShopRequest>, ClientServiceType::Shop, 61, "GetTokenShopRequest"},
    {&Convert<shop::GetUserSupportDetailsRequest>, ClientServiceType::Shop, 62,
     "GetUserSupportDetailsRequest"},
    {&Convert<shop::GetUserGrabTaxRequest>, ClientServiceType::Shop, 64, "GetUserGrabTaxRequest"},
    {&Convert<shop::GetShopFeaturesRequest>, ClientServiceType::Shop, 65, "GetShopFeaturesRequest"},
    {&Convert<shop::GetUnseenItemsRequest>, ClientServiceType::Shop, 66, "GetUnseenItemsRequest"},
    {&Convert<shop::world::GetWorldProductRequest>, ClientServiceType::Shop, 69,
     "world_GetWorldProductRequest"},
    {&Convert<shop::world::BuyWorldProductRequest>, ClientServiceType::Shop, 70,
     "world_BuyWorldProductRequest"},
    {&Convert<shop::marketplace::RelistAllItemsRequest>, ClientServiceType::Shop, 72,
     "marketplace_RelistAllItemsRequest"},
    {&Convert<shop::closet::GetClosetShopCategoriesRequest>, ClientServiceType::Shop, 74,
     "closet_GetClosetShopCategoriesRequest"},
    {&Convert<shop::closet::GetClosetShopItemsRequest>, ClientServiceType::Shop, 75,
     "closet_GetClosetShopItemsRequest"},
    {&Convert<shop::closet::GetCartPricesRequest>, ClientServiceType::Shop, 76,
     "closet_GetCartPricesRequest"},
    {&Convert<shop::closet::BuyClosetCartRequest>, ClientServiceType::Shop, 77,
     "closet_BuyClosetCartRequest"},
    {&Convert<shop::GetDropShopRequest>, ClientServiceType::Shop, 78, "GetDropShopRequest"},
    {&Convert<shop::GetDropShopItemsRequest>, ClientServiceType::Shop, 79, "GetDropShopItemsRequest"},
    {&Convert<shop::SetSeenDropsRequest>, ClientServiceType::Shop, 80, "SetSeenDropsRequest"},
    {&Convert<shop::GetGiftPageRequest>, ClientServiceType::Shop, 81, "GetGiftPageRequest"},
    {&Convert<shop::GetCurrencyShopRequest>, ClientServiceType::Shop, 82, "GetCurrencyShopRequest"},
    {&Convert<shop::GetShopItemTabRequest>, ClientServiceType::Shop, 83, "GetShopItemTabRequest"},
    {&Convert<shop::backdrop::GetAvailableBackdropsRequest>, ClientServiceType::Shop, 85,
     "backdrop_GetAvailableBackdropsRequest"},
};

// Checks the outer frame's structure and returns its root. The result is a view into
// request.Payload, not a copy, so the request must outlive it; a reference taken from a temporary
// request would dangle at the end of the statement.
const ClientMessage& ReadFrame(const ClientRequest& request) {
    flatbuffers::Verifier verifier(request.Payload.data(), request.Payload.size());
    // The null identifier means that no file identifier is looked for in the buffer. EXPECT is
    // used because a fatal ASSERT needs a function returning void. A malformed frame is therefore
    // recorded as a failure, and the function still goes on to return a root.
    EXPECT_TRUE(verifier.VerifyBuffer<ClientMessage>(nullptr));
    return *flatbuffers::GetRoot<ClientMessage>(request.Payload.data());
}

// The inner buffer's root, read without the service's generated reader: every
// ClientContent has the tag at slot 0 and the table at slot 1.
const flatbuffers::Table& ReadContent(const ClientMessage& frame) {
    // The payload is a byte vector that holds a complete FlatBuffer of its own, so its first four
    // bytes are a root offset relative to the start of the payload and not of the frame. The
    // returned table borrows from the frame, which in turn borrows from the request. The frame
    // must have a payload, since the pointer is followed without a check.
    return *flatbuffers::GetRoot<flatbuffers::Table>(frame.payload()->data());
}

// Gives the root type that a request of the service should report as its PayloadType. Each service
// has its own type called ClientContent, and they differ only by namespace, so the expected type
// has to be picked per service. A service that gains rows in kRequests also needs a case here.
std::type_index ContentTypeOf(ClientServiceType service) {
    switch (service) {
        case ClientServiceType::User:
            return typeid(user::ClientContent);
        case ClientServiceType::System:
            return typeid(system::ClientContent);
        case ClientServiceType::Feed:
            return typeid(feed::ClientContent);
        case ClientServiceType::Inbox:
            return typeid(inbox::ClientContent);
        case ClientServiceType::Room:
            return typeid(room::ClientContent);
        // The iso namespace is nested inside room, yet it has a separate ClientContent. Returning
        // the Room type here would make every IsoRoom row fail its PayloadType check.
        case ClientServiceType::IsoRoom:
            return typeid(iso::ClientContent);
        case ClientServiceType::Shop:
            return typeid(shop::ClientContent);
        case ClientServiceType::Crew:
            return typeid(crew::ClientContent);
        case ClientServiceType::Event:
            return typeid(events::ClientContent);
        case ClientServiceType::World:
            return typeid(world::ClientContent);
        // A service without a case maps to void, which matches none of the ClientContent types. A
        // row added for such a service then fails the type comparison, unless its request really
        // reports void, instead of slipping through.
        default:
            return typeid(void);
    }
}

// Walks the whole table and checks each conversion at three levels: the request object, the outer
// frame and the inner content. The requests are empty tables, so this test covers routing only;
// that field values survive is shown by FlatcReadsTheRequestBackWithItsFields.
TEST(ClientContentExtensionsTest, EveryRequestTypeGoesOutUnderItsServiceAndTag) {
    // Numeric service values that must not appear on any frame from the table. They are compared
    // as integers, which pins the numbering of the enum as well: if a service were renumbered to
    // 6, the comparison with row.Service would still hold, while this one would fail.
    const std::set<int> neverSent = {0, 1, 6, 9, 10, 11};
    // Service and tag pairs met so far. The service has to be part of the key because tags restart
    // in each service: tag 1 stands for GetUserProfileRequest under User and for
    // ConnectRoomRequest under Room.
    std::set<std::pair<int, int>> seen;
    for (const auto& row : kRequests) {
        // Adds the row's label to any failure reported until the end of this iteration. Without it
        // a failed expectation would show a line number shared by all the rows.
        SCOPED_TRACE(row.Member);
        // Held in a local for the whole iteration, because frame and content below are views into
        // the payload that this object owns.
        const auto converted = row.Convert();
        const auto& request = converted.Request;
        // A successful conversion must leave the caller with a null handle. The opposite rule for
        // failures, where the caller keeps the same builder, is checked in
        // MissingFormsFailWithTheirMessages.
        EXPECT_TRUE(converted.BuilderReturned);
        EXPECT_EQ(request.ClientServiceType, row.Service);
        // The reported type is the service's ClientContent and not the request type, so all rows
        // of one service share it. GetTimelineRequest and LikePostRequest both report
        // feed::ClientContent, for instance.
        EXPECT_EQ(request.PayloadType, ContentTypeOf(row.Service));
        const auto& frame = ReadFrame(request);
        // The service is stored twice, in the request object and in the frame's type byte. Both
        // are compared with the row, so the two copies cannot drift apart unnoticed.
        EXPECT_EQ(frame.type(), row.Service);
        EXPECT_EQ(neverSent.count(static_cast<int>(frame.type())), 0u);
        // The id exposed on the request must be the one written into the frame; otherwise code
        // holding the request would know it by a different id from the one that was sent.
        EXPECT_EQ(frame.id()->str(), request.Id);
        const auto& content = ReadContent(frame);
        // GetField takes a byte offset into the vtable, not a slot number. The first four bytes of
        // a vtable hold two sizes, and each slot after them takes two bytes, so slot 0 is at 4 + 2
        // * 0 = 4. The second argument is the value returned for an absent field. No row uses tag
        // 0, so a content without a tag fails here as well.
        EXPECT_EQ(content.GetField<uint8_t>(4, 0), row.Tag);
        // Slot 1 is at vtable offset 4 + 2 * 1 = 6. GetPointer returns null when the field is
        // absent, so this shows that even a table without fields is attached to the content and
        // not dropped.
        EXPECT_NE(content.GetPointer<const flatbuffers::Table*>(6), nullptr);
        // insert reports false in its second member when the pair is already present. This catches
        // a row pasted in without changing its tag, or two request types mapped to the same union
        // member.
        EXPECT_TRUE(seen.insert({static_cast<int>(row.Service), row.Tag}).second) << "two rows share a tag";
    }
    // Guards against rows being lost, which the loop itself could not notice. By service the count
    // is User 95, System 2, World 22, Feed 36, Inbox 42, Room 39, IsoRoom 39, Crew 15, Event 23
    // and Shop 74, which adds up to 387. Adding or removing a request type means changing this
    // number too.
    EXPECT_EQ(std::size(kRequests), 387u);
}

// Repeats selected mappings with their own literals, independent of kRequests, so that a mistaken
// edit to the big table together with the mapping still meets a second opinion here. It checks
// only the service byte and the tag; the builder, id and payload type are left to the full walk.
TEST(ClientContentExtensionsTest, NamedRowsOfTheLists) {
    // Same shape as RequestRow but local to the test. Its label is free text, since some cases
    // need more than a member name to be told apart.
    struct Case {
        Converted (*Convert)();
        ClientServiceType Service;
        int Tag;
        // Tells apart cases whose types share a short name, such as the Room and World versions of
        // GetBannedUsersRequest, or one type sent under two envelopes.
        const char* What;
    };
    // Besides ordinary rows and the ends of some tag ranges, the list holds the mappings that are
    // easiest to get wrong. Two different types are named GetBannedUsersRequest, with tag 10 under
    // Room and 22 under World. KeepAliveEvent belongs to no service namespace and goes under Room.
    // LeaveCurrentRoomEvent changes its tag with the envelope, 2 under Room and 5 under IsoRoom.
    const Case cases[] = {
        {&Convert<user::GetUserProfileRequest>, ClientServiceType::User, 1, "GetUserProfileRequest"},
        {&Convert<user::FindFriendsRequest>, ClientServiceType::User, 126, "FindFriendsRequest"},
        {&Convert<user::SendVerificationEmailRequest>, ClientServiceType::User, 152,
         "SendVerificationEmailRequest"},
        {&Convert<system::SetSessionInfoEvent>, ClientServiceType::System, 1, "SetSessionInfoEvent"},
        {&Convert<events::ootd::CheckOOTDRequest>, ClientServiceType::Event, 107, "ootd_CheckOOTDRequest"},
        {&Convert<events::donate::ScavengeRequest>, ClientServiceType::Event, 15, "donate_ScavengeRequest"},
        {&Convert<room::ConnectRoomRequest>, ClientServiceType::Room, 1, "ConnectRoomRequest"},
        {&Convert<iso::GetRoomListRequest>, ClientServiceType::IsoRoom, 11, "GetRoomListRequest"},
        {&Convert<shop::marketplace::BuyListingRequest>, ClientServiceType::Shop, 42,
         "marketplace_BuyListingRequest"},
        {&Convert<shop::backdrop::GetAvailableBackdropsRequest>, ClientServiceType::Shop, 85,
         "backdrop_GetAvailableBackdropsRequest"},
        {&Convert<shop::StarItemRequest>, ClientServiceType::Shop, 31, "StarItemRequest"},
        {&Convert<room::GetBannedUsersRequest>, ClientServiceType::Room, 10, "room GetBannedUsersRequest"},
        {&Convert<world::GetBannedUsersRequest>, ClientServiceType::World, 22, "world GetBannedUsersRequest"},
        {&Convert<world::LeaveRoomRequest>, ClientServiceType::Room, 30, "world_LeaveRoomRequest"},
        {&Convert<world::ConnectWorldRequest>, ClientServiceType::World, 1, "ConnectWorldRequest"},
        {&Convert<socket::KeepAliveEvent>, ClientServiceType::Room, 3, "KeepAliveEvent"},
        {&Convert<room::VWChatEvent>, ClientServiceType::IsoRoom, 1, "room_VWChatEvent"},
        {&ConvertUnder<room::LeaveCurrentRoomEvent, ClientServiceType::Room>, ClientServiceType::Room, 2,
         "LeaveCurrentRoomEvent under Room"},
        {&ConvertUnder<room::LeaveCurrentRoomEvent, ClientServiceType::IsoRoom>, ClientServiceType::IsoRoom,
         5, "LeaveCurrentRoomEvent under IsoRoom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The result needs a name here: ReadFrame returns a reference into its payload, which
        // would be gone if the conversion were called inside the argument.
        const auto converted = c.Convert();
        const auto& frame = ReadFrame(converted.Request);
        EXPECT_EQ(frame.type(), c.Service);
        // Reads the one-byte tag at vtable offset 4, with 0 as the value for a missing field. None
        // of the cases expects 0, so a missing tag cannot pass.
        EXPECT_EQ(ReadContent(frame).GetField<uint8_t>(4, 0), c.Tag);
    }
}

// Sends one request with real field values and decodes it by schema and type name instead of
// through the generated C++ accessors. A mistake shared by the generated writer and reader would
// not show up in the other tests. Two decoding passes are needed, because the frame holds the
// content as opaque bytes.
TEST(ClientContentExtensionsTest, FlatcReadsTheRequestBackWithItsFields) {
    auto builder = FlatBufferBuilderPool::Get();
    // The string is written before the event because FlatBuffers does not allow a string to be
    // created while a table is under construction; the table then stores just an offset to it.
    const auto roomId = builder->CreateString("room-7");
    // Both fields are given values that would be noticed if lost: a string that is not empty, and
    // true rather than the false that a bool field has when the schema sets no default.
    const auto event = socket::CreateKeepAliveEvent(*builder, roomId, true);
    // The conversion takes the builder over, so roomId and event must not be used after this call.
    // What remains to be read is in request.Payload.
    const auto request = ClientContentExtensions::ToClientRequest(event, builder);
    const auto frame =
        test::DecodeWithFlatc(request.Payload, "Socket", "fbs.networking.socket.ClientMessage");
    // The enum comes back as its name, so this checks the service's name in the schema and not
    // only its number. KeepAliveEvent is declared outside the room namespace and is still expected
    // under Room.
    EXPECT_EQ(frame["type"], "Room");
    EXPECT_EQ(frame["id"], request.Id);
    // This typed view is used just to find where the payload bytes start and how many there are,
    // as input for the second pass. It borrows from request, which lives until the end of the
    // test.
    const auto& frameView = ReadFrame(request);
    // The inner bytes have to be decoded with the root type of the service named in the frame.
    // Every service has its own union, so the same tag number would name a different member if
    // another service's ClientContent were used.
    const auto content = test::DecodeWithFlatc(
        std::span<const uint8_t>(frameView.payload()->data(), frameView.payload()->size()), "Room",
        "fbs.networking.socket.room.ClientContent");
    // FlatBuffers stores a union as two fields, and the tag field takes the union's name with
    // _type added. The member name here is the label that kRequests gives to Room tag 3.
    EXPECT_EQ(content["content_type"], "socket_KeepAliveEvent");
    // The union's table is a separate level below content, so the event's own fields are read
    // through two lookups. Finding them there shows that the table built by the caller was carried
    // over and not rebuilt empty.
    EXPECT_EQ(content["content"]["room_id"], "room-7");
    EXPECT_EQ(content["content"]["spectating"], true);
}

// The envelope step's layout: 68 bytes of envelope before the inner buffer,
// padded to a multiple of four.
TEST(ClientContentExtensionsTest, FrameLayoutAroundTheInnerBuffer) {
    // The sizes 100 to 103 leave remainders 0, 1, 2 and 3 when divided by four, so each possible
    // amount of trailing padding occurs once. Size 0 adds the edge case of a frame that ends
    // directly after the payload's length field.
    for (const size_t n : {size_t{100}, size_t{101}, size_t{102}, size_t{103}, size_t{0}}) {
        SCOPED_TRACE(n);
        // These bytes are not a valid FlatBuffer, which is fine at this level: the envelope step
        // copies the inner buffer without interpreting it. For the same reason, ReadContent must
        // not be used on these frames.
        std::vector<uint8_t> inner(n);
        // Fills the buffer with values from 0xA0 to 0xAF, repeating every 16 bytes. None of them
        // is zero, so payload bytes cannot be mistaken for padding, and neighbouring bytes differ,
        // so a shift by one position would fail the comparison below.
        for (size_t i = 0; i < n; ++i)
            inner[i] = static_cast<uint8_t>(0xA0 + i % 16);
        // Calls the envelope step directly, without ToClientRequest in front of it. Only in this
        // way can the test choose the exact inner length, since a real content buffer has a size
        // of its own.
        const auto request =
            ClientEnvelope::Create(ClientServiceType::Crew, inner, typeid(crew::ClientContent));
        const auto& bytes = request.Payload;
        // Rounds up with integer division. For n = 101 the sum is 68 + 101 + 3 = 172, which is 43
        // * 4, so the frame has 172 bytes with 3 of padding. For n = 100 it is 171, giving 42 * 4
        // = 168 and no padding. For n = 0 it is 71, giving 17 * 4 = 68.
        const size_t expected = (68 + n + 3) / 4 * 4;
        // Fatal on purpose, since everything below reads at fixed positions through raw pointers
        // and a shorter payload would be read past its end. With the size confirmed, at least 68
        // bytes exist, which covers every fixed read up to the length field at 64.
        ASSERT_EQ(bytes.size(), expected);
        // Reads four bytes at an absolute position. Copying with memcpy avoids casting the byte
        // pointer to an integer pointer, which would break aliasing rules. The value is taken in
        // host byte order, so the expected numbers hold on a little-endian machine, the order in
        // which FlatBuffers stores its data.
        auto u32 = [&](size_t at) {
            uint32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        // The two-byte counterpart, used for the vtable, whose entries are all 16 bits wide.
        auto u16 = [&](size_t at) {
            uint16_t v;
            std::memcpy(&v, bytes.data() + at, 2);
            return v;
        };
        // Root offset, counted from the start of the buffer: the ClientMessage table begins at
        // byte 16. The positions below all follow from this number.
        EXPECT_EQ(u32(0), 16u);
        // Two bytes of padding ahead of the vtable. The vtable takes 10 bytes, from 6 to 15, and
        // ends exactly where the table at 16 begins.
        EXPECT_EQ(u16(4), 0u);
        // First vtable entry, the vtable's own size in bytes: two size entries and three field
        // entries of two bytes each, 5 * 2 = 10.
        EXPECT_EQ(u16(6), 10u);
        // Second vtable entry, the size of the table's inline part. It covers bytes 16 to 31: the
        // 4-byte link to the vtable, 3 bytes of padding, the 1-byte type, and two 4-byte offsets,
        // 16 in total.
        EXPECT_EQ(u16(8), 16u);
        // Slot 0 holds the id. Field entries count from the start of the table, so 8 places the
        // id's offset at 16 + 8 = 24.
        EXPECT_EQ(u16(10), 8u);
        // Slot 1 holds the service type at 16 + 7 = 23. The odd position is allowed because a
        // one-byte field needs no alignment.
        EXPECT_EQ(u16(12), 7u);
        // Slot 2 holds the payload's offset, at 16 + 12 = 28.
        EXPECT_EQ(u16(14), 12u);
        // The table opens with the distance back to its vtable, which is subtracted from the
        // table's position: 16 - 10 = 6, the position where the vtable entries above were read.
        EXPECT_EQ(u32(16), 10u);
        // Padding between the vtable link and the type byte. Combining the three bytes with a
        // bitwise or gives 0 only if each of them is 0.
        EXPECT_EQ(bytes[20] | bytes[21] | bytes[22], 0);
        EXPECT_EQ(bytes[23], static_cast<uint8_t>(ClientServiceType::Crew));
        // An offset field counts from its own position, not from the table or the buffer. The id
        // string therefore starts at 24 + 8 = 32, with its length first.
        EXPECT_EQ(u32(24), 8u);
        // By the same rule the payload vector starts at 28 + 36 = 64, after the id string and its
        // padding.
        EXPECT_EQ(u32(28), 36u);
        // Length of the id, without the terminating zero. The characters start right after it, at
        // 36, and the fixed positions from 60 onwards depend on the id having exactly 24 of them.
        EXPECT_EQ(u32(32), 24u);
        // The end iterator is exclusive, so this takes bytes 36 to 59, the 24 characters of the
        // id.
        EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 60), request.Id);
        // One byte is the zero that ends every FlatBuffers string, and the other three are padding
        // that brings the next length field to a multiple of four.
        EXPECT_EQ(u32(60), 0u);
        // Length of the payload vector. It is the true inner size and does not include the
        // trailing padding, so a reader gets n = 101 back even though the frame occupies 172
        // bytes.
        EXPECT_EQ(u32(64), n);
        // The inner buffer must arrive byte for byte. It begins at 68, a multiple of four, which
        // keeps the 4-byte values inside a nested FlatBuffer aligned relative to the frame.
        EXPECT_TRUE(std::equal(inner.begin(), inner.end(), bytes.begin() + 68));
        // Checks that the tail is zeroed and does not carry leftover bytes. For n = 101 it visits
        // 169, 170 and 171; for n = 100 and n = 0 the payload ends with the frame and the loop
        // body does not run.
        for (size_t i = 68 + n; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0) << "padding byte " << i;
    }
}

// Converts the same request type twice, so the two requests have equal content and only the id can
// tell them apart. An id that was cached or derived from the content would make them collide.
TEST(ClientContentExtensionsTest, EachConversionMakesAnIdOfItsOwn) {
    // Accepts lowercase hexadecimal digits only. The length matches the 24 characters that the
    // frame layout test expects in the id field.
    const std::regex hex24("[0-9a-f]{24}");
    // Takes the request out of the temporary Converted into a local object of its own, so the
    // payload stays valid for the ReadFrame calls further down.
    const auto first = Convert<feed::GetTimelineRequest>().Request;
    const auto second = Convert<feed::GetTimelineRequest>().Request;
    EXPECT_NE(first.Id, second.Id);
    // Loops over addresses so that the two requests are inspected in place and not copied.
    for (const auto* request : {&first, &second}) {
        // regex_match has to match the whole string, so a longer id that merely contains 24
        // hexadecimal digits is rejected too.
        EXPECT_TRUE(std::regex_match(request->Id, hex24)) << request->Id;
        // Each frame must carry the id of its own request. Checking both requests would reveal a
        // second conversion that kept the first one's id in its frame.
        EXPECT_EQ(ReadFrame(*request).id()->str(), request->Id);
    }
}

// A failure builds nothing, makes no id and leaves the request in the
// caller's builder.
TEST(ClientContentExtensionsTest, MissingFormsFailWithTheirMessages) {
    // One call that has to fail, with the exact text of its error. The lambdas in the list capture
    // nothing, which is what allows them to convert to the plain function pointer below.
    struct Case {
        const char* What;
        // Receives the same builder twice: as a plain reference for building the request, and as
        // the owning handle that the conversion may take over. The case can then write its table
        // first, and the test can afterwards look at whether the handle was touched.
        ClientRequest (*Convert)(flatbuffers::FlatBufferBuilder&, PooledBuilder&);
        // Compared for equality, so the wording, the quotes and the order of the parameter types
        // in the message are all part of the expected behaviour.
        std::string Message;
    };
    const Case cases[] = {
        {"LeaveCurrentRoomEvent without an envelope",
         [](flatbuffers::FlatBufferBuilder& b, PooledBuilder& fbb) {
             // This type is sent under both Room and IsoRoom, so the form without an envelope has
             // no single answer and is refused instead of choosing one.
             return ClientContentExtensions::ToClientRequest(
                 room::CreateLeaveCurrentRoomEvent(b, b.CreateString("room-1")), fbb);
         },
         "Missing method `ClientContentExtensions.ToClientRequest(Offset<LeaveCurrentRoomEvent>, "
         "FlatBufferBuilder)'"},
        {"CreateCrewRequest under its own service",
         [](flatbuffers::FlatBufferBuilder& b, PooledBuilder& fbb) {
             // Naming the service is refused for a type that has only one, even when the service
             // named is the right one. The message describes the form with an envelope and lists
             // ClientServiceType first, although the C++ call passes the offset first.
             return ClientContentExtensions::ToClientRequest(EmptyTable<crew::CreateCrewRequest>(b),
                                                             ClientServiceType::Crew, fbb);
         },
         "Missing method `ClientContentExtensions.ToClientRequest(ClientServiceType, "
         "Offset<CreateCrewRequest>, "
         "FlatBufferBuilder)'"},
        {"LeaveCurrentRoomEvent under World",
         [](flatbuffers::FlatBufferBuilder& b, PooledBuilder& fbb) {
             // The form with an envelope exists for this type, so the failure here concerns the
             // value and not a missing method, and the message names both the envelope and the
             // request type. The string argument is complete before the create function starts its
             // table, so the two do not nest.
             return ClientContentExtensions::ToClientRequest(
                 room::CreateLeaveCurrentRoomEvent(b, b.CreateString("room-1")), ClientServiceType::World,
                 fbb);
         },
         "envelope 'World' not supported for request type 'LeaveCurrentRoomEvent'"},
        {"LeaveCurrentRoomEvent under a value without a name",
         [](flatbuffers::FlatBufferBuilder& b, PooledBuilder& fbb) {
             // The value 40 has no enumerator, so there is no name to print and the message falls
             // back to the number. This also shows that the check copes with values that were cast
             // from an integer.
             return ClientContentExtensions::ToClientRequest(
                 room::CreateLeaveCurrentRoomEvent(b, b.CreateString("room-1")),
                 static_cast<ClientServiceType>(40), fbb);
         },
         "envelope '40' not supported for request type 'LeaveCurrentRoomEvent'"},
        {"a table that is no request",
         [](flatbuffers::FlatBufferBuilder& b, PooledBuilder& fbb) {
             // A response table is still an Offset of some type, so the call compiles and the
             // refusal comes at run time, with the same kind of message as for a request that
             // lacks this form.
             return ClientContentExtensions::ToClientRequest(EmptyTable<feed::GetTimelineResponse>(b), fbb);
         },
         "Missing method `ClientContentExtensions.ToClientRequest(Offset<GetTimelineResponse>, "
         "FlatBufferBuilder)'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets its own handle, because the checks below look at what the failed call
        // left inside the builder.
        auto builder = FlatBufferBuilderPool::Get();
        // Remembers which builder the handle owned, so that the check after the failure can tell
        // the original builder from a replacement. It does not own anything and is valid as long
        // as the handle keeps the builder.
        auto* held = builder.get();
        // Takes a reading of the id counter by generating an id. The reading uses up one step
        // itself, so if the conversion makes no id, the next one generated must be exactly one
        // higher.
        const int32_t before = ObjectId::GenerateNewId().Increment();
        try {
            // The handle still owns the builder that held points to, so the table written through
            // the first argument is the one the conversion is asked to send.
            c.Convert(*held, builder);
            // Reached only when the call returns normally. It records the failure without leaving
            // the loop body, so the state checks below still run for this case.
            ADD_FAILURE() << "no failure";
        } catch (const base::NotImplementedException& e) {
            // Only NotImplementedException is caught. Any other exception type leaves the test
            // body and is reported by the framework as a failure of the whole test.
            EXPECT_EQ(e.Message(), c.Message);
        }
        // An id made during the failed call would have moved the counter on, giving before + 2.
        // The mask reflects that the counter is 24 bits wide: from 0xFFFFFF the next value is
        // 0x1000000 & 0xFFFFFF = 0. The comparison relies on nothing else generating ids between
        // the two readings, for example on another thread.
        EXPECT_EQ(ObjectId::GenerateNewId().Increment(), (before + 1) & 0xFFFFFF) << "an id was made";
        // Fatal because the next line follows the handle, which would be null if the conversion
        // had taken the builder over before failing.
        ASSERT_EQ(builder.get(), held);
        // The table written by the case must still be in the builder. A builder that had been
        // cleared on the way out would report a size of 0.
        EXPECT_GT(builder->GetSize(), 0u) << "the request was cleared";
    }
}

// Uses the lowest-level form of ToClientRequest, which is told the union tag directly and gets an
// untyped offset. That makes it possible to give a tag with no table behind it, something that the
// typed forms used elsewhere in these tests do not express. Whether this is an error depends on
// the service.
TEST(ClientContentExtensionsTest, ServicesThatRequireContentRefuseNone) {
    // No expected message is stored, unlike in the test of missing forms; only the type of the
    // exception is checked.
    struct Case {
        const char* What;
        // Takes just the handle, because these cases write nothing into the builder before
        // converting.
        ClientRequest (*Convert)(PooledBuilder&);
        // Selects which of the two branches in the loop applies: an exception, or a frame whose
        // content has a tag but no table.
        bool Refused;
    };
    // Feed, crew and events refuse a missing content table, while inbox and user let it through. A
    // service that changes sides has to change its flag here.
    const Case cases[] = {
        {"feed",
         [](PooledBuilder& b) {
             // Offset 0 is how FlatBuffers writes the absence of a table, since a real object in a
             // builder has a nonzero offset. The tag still names a member, so the content claims a
             // request that is not there.
             return ClientContentExtensions::ToClientRequest(b, feed::AnyClientContent::GetTimelineRequest,
                                                             0);
         },
         true},
        {"crew",
         [](PooledBuilder& b) {
             return ClientContentExtensions::ToClientRequest(b, crew::AnyClientContent::CreateCrewRequest, 0);
         },
         true},
        {"events",
         [](PooledBuilder& b) {
             return ClientContentExtensions::ToClientRequest(b, events::AnyClientContent::GetEventInfoRequest,
                                                             0);
         },
         true},
        {"inbox",
         [](PooledBuilder& b) {
             // For inbox and user the same call must succeed, so the zero offset has to be passed
             // along as an absent field and not treated as an error by the shared code.
             return ClientContentExtensions::ToClientRequest(b, inbox::AnyClientContent::GetGiftsRequest, 0);
         },
         false},
        {"user",
         [](PooledBuilder& b) {
             return ClientContentExtensions::ToClientRequest(b, user::AnyClientContent::GetInventoryRequest,
                                                             0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto builder = FlatBufferBuilderPool::Get();
        if (c.Refused) {
            // The refusal has to be a C++ exception of this type, which a caller can catch, and
            // not an abort of the process.
            EXPECT_THROW(c.Convert(builder), FlatBufferCheckException);
        } else {
            // Kept in a local because both readers on the next line return views into this
            // request's payload.
            const auto request = c.Convert(builder);
            // CheckField looks in the vtable for the entry at offset 6, slot 1, and returns false
            // when the field was not written. The table must be truly absent, not present and
            // empty as in the requests built with EmptyTable. ReadFrame also confirms that the
            // outer frame is well formed in this case.
            EXPECT_FALSE(ReadContent(ReadFrame(request)).CheckField(6));
        }
    }
}

}  // namespace
}  // namespace ql
