/*
 * Turns a request payload already built in a pooled FlatBuffers builder into a finished client
 * request. A payload is wrapped in its service's ClientContent table, which holds a union tag and
 * the payload's offset, and the bytes then go into the client envelope. There are two ways in: the
 * ToClientRequest overloads, where the caller gives the tag, and ResolveRequestConversions, which
 * looks up service and tag by the request's type and returns functions to call. Both meet in
 * WrapFor and Wrap, and the builder is given up there.
 */
#include "protocol/ClientContentExtensions.h"

#include <span>
#include <string_view>

#include "base/Exceptions.h"
#include "protocol/ClientEnvelope.h"
#include "protocol/Crew_generated.h"
#include "protocol/Events_generated.h"
#include "protocol/Feed_generated.h"
#include "protocol/Inbox_generated.h"
#include "protocol/Room_generated.h"
#include "protocol/Shop_generated.h"
#include "protocol/System_generated.h"
#include "protocol/User_generated.h"
#include "protocol/World_generated.h"
#include "protocol/detail/UnionTag.h"

namespace ql {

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

namespace {

// Every service's ClientContent has the same two fields in the same slots,
// so one writer serves them all.
constexpr flatbuffers::voffset_t kContentType = 4;
// A slot number is a byte offset into the table's vtable. The first two 16-bit entries hold sizes,
// so the first field sits at 4 and the second at 6; FlatBuffers places a union's type field
// directly before its value.
constexpr flatbuffers::voffset_t kContent = 6;
// Compares the constants above with those generated from a service's schema, so the check costs
// nothing at run time.
template <class Content>
constexpr bool kSameLayout = Content::VT_CONTENT_TYPE == kContentType&& Content::VT_CONTENT == kContent;
// Wrap writes by slot number and knows nothing of the concrete table. If a schema change moved
// either field, this stops the build, where otherwise the tag or the offset would land in some
// other field. A service added to WrapFor belongs in this list too.
static_assert(kSameLayout<user::ClientContent> && kSameLayout<system::ClientContent> &&
              kSameLayout<feed::ClientContent> && kSameLayout<inbox::ClientContent> &&
              kSameLayout<room::ClientContent> && kSameLayout<iso::ClientContent> &&
              kSameLayout<shop::ClientContent> && kSameLayout<crew::ClientContent> &&
              kSameLayout<events::ClientContent> && kSameLayout<world::ClientContent>);

// Ties one request type to the envelope and the union tag it travels under. These are the data
// that ConvertPlain needs, so one function can serve every row.
struct RequestRow {
    // A type_info object lives until the program ends, so a plain pointer is enough. Compare the
    // objects and not the pointers, since the language does not promise one address per type.
    const std::type_info* Type;
    // The service whose union carries the type, which need not match the type's namespace:
    // world::LeaveRoomRequest is listed under Room, and room::VWChatEvent under IsoRoom.
    ClientServiceType Service;
    // Has a meaning only together with Service, because each service numbers its own union; the
    // same tag can stand for different requests in two services.
    uint8_t Tag;
};

// Builds one service's table at compile time from a list of types. Traits is the generated
// template for that service's union, and the pack T becomes one row per type in the order given.
// The System instantiation, for example, lists two types and so has a table of two rows. Tags are
// taken from the traits, not from the position in the list, so rows may be reordered freely.
template <template <class> class Traits, ClientServiceType Service, class... T>
struct Rows {
    // Each instantiation has its own array with static storage, which lets the spans in kServices
    // refer to it for the life of the program. The array takes its length from the pack, so at
    // least one type must be given.
    static inline const RequestRow Table[] = {{&typeid(T), Service, detail::UnionTagOf<Traits, T>()}...};
};

// The request types of every service. LeaveCurrentRoomEvent, which both room
// services carry, has a conversion of its own instead of a row.
const std::span<const RequestRow> kServices[] = {
    Rows<user::AnyClientContentTraits, ClientServiceType::User, user::GetUserProfileRequest,
         user::SetUserOutfitRequest, user::UpdateProfileRequest, user::GetActivitiesRequest,
         user::BlockUserRequest, user::SetPushTokenRequest, user::GetOnlineFriendsRequest,
         user::SetPasswordRequest, user::SetSettingsRequest, user::GetRecentUsersRequest,
         user::GetBatchUsersRequest, user::AddStorefrontListingRequest, user::BuyStorefrontListingSlotRequest,
         user::RemoveStorefrontListingRequest, user::GetStorefrontRequest, user::ConnectFacebookRequest,
         user::ReportUserRequest, user::ModerateUserRequest, user::GetModerationHistoryRequest,
         user::AckInventoryChangeRequest, user::GetDailyRewardRequest, user::AutocompleteUsersRequest,
         user::AdvertiseStorefrontListingRequest, user::StartTutorialRequest, user::FinishTutorialRequest,
         user::ClaimQuestRequest, user::NotifyQuestActionRequest, user::NotifyDailyCampaignExpiredRequest,
         user::AddSavedOutfitRequest, user::GetSavedOutfitsRequest, user::RemoveSavedOutfitRequest,
         user::AddRegistrationRequest, user::RemoveRegistrationRequest, user::SetPasswordRequestV2,
         user::GetActivitiesRequestV2, user::ChangeUsernameRequest, user::GetChangeUsernameInfoRequest,
         user::CheckChangeUsernameRequest, user::pin::DisablePinRequest, user::pin::EnablePinRequest,
         user::pin::AuthPinRequest, user::pin::DisableLostPinRequest, user::GetMiniProfileRequest,
         user::SetBirthdayRequest, user::AckWarningMessageRequest,
         user::tidepass::CollectTidePassRewardRequest, user::tidepass::PurchaseTierRequest,
         user::CreateWebLoginTokenRequest, user::SubmitNPSRequest, user::SetObjectPinRequest,
         user::GetCreatedItemsRequest, user::GetUserCreationsRequest, user::SetProfileBackgroundRequest,
         user::GetInventoryRequest, user::SetAdIdentifiersRequest, user::GetUnseenIndicatorsRequest,
         user::SetQLPlusBadgeRequest, user::UpdateSavedOutfitRequest, user::GetAccountDeletionRequest,
         user::CreateAccountDeletionRequest, user::UpdateAccountDeletionRequest,
         user::GetNotificationSettingsRequest, user::SetNotificationSettingsRequest, user::ReplySurveyRequest,
         user::GetPrivacySettingsRequest, user::UpdatePrivacySettingsRequest, user::DeleteContactsRequest,
         user::UpdateContactsRequest, user::FindFriendsRequest, user::RemoveFriendSuggestionRequest,
         user::SendVerificationCodeRequest, user::VerifyPhoneNumberRequest, user::GetPinnedObjectsRequest,
         user::GetHomeConfigurationRequest, user::UpdateCharacterInventoryRequest,
         user::SetContentNotificationRequest, user::ActivateCampaignRequest, user::ClaimQuestV2Request,
         user::UpdateGenderRequest, user::UseContainerRequest, user::GetVWWidgetsRequest,
         user::GetCampaignInfoRequest, user::GenerateVerifyAgeUrlRequest, user::GetUserAccountStatusRequest,
         user::GetBlockedUsersRequest, user::SetObjectFavoriteRequest, user::GetDescriptorsRequest,
         user::streak::RestoreStreakRequest, user::RenameCharacterRequest,
         user::invite::GetUserInvitesRequest, user::invite::CreateInviteLinkRequest,
         user::invite::GetInviteStatusRequest, user::invite::GetInviteGiftsRequest,
         user::invite::ClaimReferralRewardRequest, user::SendVerificationEmailRequest>::Table,
    Rows<system::AnyClientContentTraits, ClientServiceType::System, system::SetSessionInfoEvent,
         system::UpdateClientMetadataAnswer>::Table,
    Rows<world::AnyClientContentTraits, ClientServiceType::World, world::ConnectWorldRequest,
         world::GetWorldProfileRequest, world::SearchWorldsRequest, world::GetFeaturedWorldsRequest,
         world::GetFollowedWorldsRequest, world::GetWorldFollowersRequest, world::FollowWorldRequest,
         world::LikeWorldRequest, world::ReviewWorldRequest, world::EditWorldReviewRequest,
         world::GetWorldReviewsRequest, world::GetWorldReleaseNotesRequest, world::GetFollowedWorldsRequestV2,
         world::CreateOwnedRoomRequest, world::UpdateOwnedRoomRequest, world::RenewOwnedRoomRequest,
         world::CancelOwnedRoomRequest, world::DeleteOwnedRoomRequest, world::BanUserRequest,
         world::UnbanUserRequest, world::GetWorldsRequest, world::GetBannedUsersRequest>::Table,
    Rows<feed::AnyClientContentTraits, ClientServiceType::Feed, feed::GetTimelineRequest,
         feed::GetCommentsRequest, feed::GetPostsRequest, feed::CreateCommentRequest, feed::CreatePostRequest,
         feed::DeletePostRequest, feed::DeleteCommentRequest, feed::LikePostRequest, feed::LikeCommentRequest,
         feed::FollowUserRequest, feed::GetFollowsRequest, feed::GetActiveRoomsRequest,
         feed::GetBatchFollowRequest, feed::GetFriendsRequest, feed::GetPostRequest, feed::SearchRoomsRequest,
         feed::SearchUsersRequest, feed::SearchTagsRequest, feed::UploadMediaRequest,
         feed::GetExplorePostsRequest, feed::CreateRepostRequest, feed::GetTaggedPostsRequest,
         feed::ReportFeedContentRequest, feed::RespondToFollowRequestRequest, feed::GetFollowRequestsRequest,
         feed::PromotePostRequest, feed::GetLikesRequest, feed::GetRepostsRequest,
         feed::CreateUploadLinksRequest, feed::CreatePostRequestV2, feed::UpdatePostRequest,
         feed::GetDesignContestRequest, feed::GetContestSubmissionsRequest, feed::GetAnnouncementListRequest,
         feed::RemoveFollowerRequest, feed::TranslateContentRequest>::Table,
    Rows<inbox::AnyClientContentTraits, ClientServiceType::Inbox, inbox::ConversationUpdateRequest,
         inbox::GetConversationsRequest, inbox::GetMessagesRequest, inbox::SendMessageRequest,
         inbox::CreateConversationRequest, inbox::DeleteConversationRequest, inbox::FindConversationRequest,
         inbox::GetConversationRequest, inbox::LeaveConversationRequest, inbox::TypingIndicatorEvent,
         inbox::JoinConversationRequest, inbox::GetTradeRequest, inbox::SetTradeOfferRequest,
         inbox::SetTraderStateRequest, inbox::StartTradeRequest, inbox::CancelTradeRequest,
         inbox::ClearGiftRequest, inbox::GetGiftsRequest, inbox::RedeemGiftRequest, inbox::GetGiftsRequestV2,
         inbox::SearchConversationsRequest, inbox::GetConversationsRequestV2, inbox::MarkAllReadRequest,
         inbox::BatchDeleteConversationsRequest, inbox::SetPushTokenRequestV2, inbox::DeleteMessageRequest,
         inbox::UpdateMessageRequest, inbox::CreateVoiceCallRequest, inbox::GetVoiceCallRequest,
         inbox::JoinVoiceCallRequest, inbox::LeaveVoiceCallRequest, inbox::InviteVoiceCallUsersRequest,
         inbox::SearchInviteVoiceCallUsersRequest, inbox::UpdateVoiceCallMuteStatusRequest,
         inbox::PinMessageRequest, inbox::GetPinnedMessagesRequest, inbox::CreateMessageMediaRequest,
         inbox::RedeemUnclaimedGiftsRequest, inbox::SetMessageReactionRequest,
         inbox::GetMessageReactionsRequest, inbox::ExchangeGiftRequest,
         inbox::ProcessQueuedRewardsRequest>::Table,
    Rows<room::AnyClientContentTraits, ClientServiceType::Room, room::ConnectRoomRequest,
         socket::KeepAliveEvent, room::InviteUsersRequest, room::AvatarEmoteEvent, room::CreateRoomRequest,
         room::UpdateRoomProfileRequest, room::GetRoomProfileRequest, room::SendKarmaRequest,
         room::GetBannedUsersRequest, room::DeleteRoomRequest, room::SetIdleAnimationRequest,
         room::SendReactionRequest, room::BoostRoomRequest, room::voice::AcceptSpeakerRequest,
         room::voice::AddVoiceTimeRequest, room::voice::InviteSpeakerRequest,
         room::voice::RemoveSpeakerRequest, room::voice::ChangeMuteStatusRequest,
         room::voice::EndVoiceTimeRequest, room::CancelQuickChatRoomJoinRequest,
         room::JoinQuickChatRoomRequest, room::SendTipRequest, room::tip_jar::GetRecentTipsRequest,
         room::tip_jar::GetTopTippersRequest, room::tip_jar::ClaimTipJarRequest,
         room::tip_jar::GetTipJarRequest, room::tip_jar::DeleteRecentTipMessageRequest,
         room::SendChannelMessageRequest, world::LeaveRoomRequest, room::SendEmojiReactionRequest,
         room::GetDirectoryRequest, room::GetDirectorySectionRequest, room::CreateExperienceInviteRequest,
         room::GetExperienceInviteRequest, room::GetConnectedRoomRequest, room::LogAdClickRequest,
         room::LogAdImpressionRequest, room::tip_jar::GetTipOptionsRequest>::Table,
    Rows<iso::AnyClientContentTraits, ClientServiceType::IsoRoom, room::VWChatEvent,
         iso::ChangeRoomFurnitureEvent, room::ChangeAvatarEvent, room::SetIndicatorEvent,
         iso::GetRoomTemplatesRequest, iso::GetKarmaListRequest, iso::ResetKarmaTimerEvent,
         iso::GetRoomDirectoryRequest, iso::DeployRoomStructuresRequest, iso::GetRoomListRequest,
         iso::PickupFurnitureRequest, iso::ModerateRoomRequest, iso::party::CreatePartyRequest,
         iso::party::EditPartyRequest, iso::party::EndPartyRequest, iso::party::GetPartiesRequest,
         iso::party::GetPartyDetailsRequest, iso::party::GetPartyLeaderboardRequest,
         iso::party::GetPartyRequest, iso::party::GivePartyHeartRequest,
         iso::party::GetDefaultPartyOptionsRequest, iso::party::ChangeHostRequest,
         iso::GetRoomTeleportsRequest, iso::FurnitureUseEvent, iso::AnchorHitRequest, iso::FloorHitRequest,
         iso::ChangeRoomPrivilegeRequest, iso::SearchRoomsRequestV2, iso::GetRoomDirectoryRequestV2,
         iso::FurnitureUseEventV2, iso::FurnitureUseRequest, iso::GetRoomDirectoryRequestV3,
         iso::BanRoomFromDirectoryRequest, iso::GetRoomDirectoryCategoriesRequest,
         iso::GetSpectatorListRequest, iso::GetRoomDirectoryRequestV4, iso::GetRoomRequest,
         iso::RoomModeratorsUpdatedEvent>::Table,
    Rows<shop::AnyClientContentTraits, ClientServiceType::Shop, shop::BuyItemCollectionOfferRequest,
         shop::BuyItemRequest, shop::ClaimKompuGachaRewardsRequest, shop::GetGachaRequest,
         shop::GetItemCollectionRequest, shop::GetShopPageRequest, shop::SellItemsRequest,
         shop::SpinGachaRequest, shop::progression::GetProgressionRoomsRequest,
         shop::progression::GetProgressionRoomInfoRequest, shop::progression::SpinProgressionGachaRequest,
         shop::progression::GetGalleryInfoRequest, shop::progression::GetAvailableDonateItemsRequest,
         shop::progression::GalleryDonateRequest, shop::progression::GetDonateOrderRequest,
         shop::SetSeenItemsRequest, shop::GetShopPageLinksRequest, shop::GetActiveGrabsItemsRequest,
         shop::user_grab::ClaimUserGrabRequest, shop::user_grab::EnableUserGrabRequest,
         shop::user_grab::GetUserGrabRequest, shop::user_grab::GetUserGrabSpinHistoryRequest,
         shop::user_grab::SetUserGrabRequest, shop::user_grab::SpinUserGrabRequest,
         shop::lucky_wheel::GetLuckyWheelRequest, shop::lucky_wheel::SpinLuckyWheelRequest,
         shop::StarItemRequest, shop::SpinGachaRequestV2, shop::daily_videos::GetDailyVideoRewardRequest,
         shop::daily_videos::ClaimDailyVideoRewardRequest, shop::GetRewardStoreRequest,
         shop::BuyRewardRequest, shop::ClaimKompuGachaRewardsRequestV2,
         shop::marketplace::GetMarketplaceItemsRequest, shop::marketplace::GetListingsRequest,
         shop::marketplace::GetMyListingsRequest, shop::marketplace::BuyListingRequest,
         shop::marketplace::GetListingMetadataRequest, shop::marketplace::CreateListingRequest,
         shop::marketplace::CollectListingsPaymentRequest, shop::marketplace::RemoveListingRequest,
         shop::RedeemCouponCodeRequest, shop::BuyItemCollectionOfferRequestV2,
         shop::marketplace::RemoveExpiredListingsRequest, shop::marketplace::GetNewlyAvailableItemsRequest,
         shop::marketplace::GetFeaturedContentRequest, shop::marketplace::GetHotItemsRequest,
         shop::SetWishListItemRequest, shop::GetWishListRequest, shop::LoadWishListRequest,
         shop::GetGachaProbabilitiesRequest, shop::GetGachaSwapRewardsRequest, shop::SwapGachaRewardsRequest,
         shop::GetItemDetailsRequest, shop::SearchItemsRequest, shop::GetTokenShopRequest,
         shop::GetUserSupportDetailsRequest, shop::GetUserGrabTaxRequest, shop::GetShopFeaturesRequest,
         shop::GetUnseenItemsRequest, shop::world::GetWorldProductRequest,
         shop::world::BuyWorldProductRequest, shop::marketplace::RelistAllItemsRequest,
         shop::closet::GetClosetShopCategoriesRequest, shop::closet::GetClosetShopItemsRequest,
         shop::closet::GetCartPricesRequest, shop::closet::BuyClosetCartRequest, shop::GetDropShopRequest,
         shop::GetDropShopItemsRequest, shop::SetSeenDropsRequest, shop::GetGiftPageRequest,
         shop::GetCurrencyShopRequest, shop::GetShopItemTabRequest,
         shop::backdrop::GetAvailableBackdropsRequest>::Table,
    Rows<crew::AnyClientContentTraits, ClientServiceType::Crew, crew::CreateCrewRequest,
         crew::DisbandCrewRequest, crew::FindCrewsRequest, crew::GetCrewMembersRequest,
         crew::GetCrewActivitiesRequest, crew::GetCrewRoomsRequest, crew::JoinCrewRequest,
         crew::QuitCrewRequest, crew::SendCrewInvitationRequest, crew::SetMemberStatusRequest,
         crew::UpdateCrewRequest, crew::GetJoinRequestsRequest, crew::GetCrewProfileRequest,
         crew::GetCrewInvitesRequest, crew::CancelCrewInviteRequest>::Table,
    Rows<events::AnyClientContentTraits, ClientServiceType::Event, events::GetEventInfoRequest,
         events::GetEventRoomInfoRequest, events::IncrementLuckyTokenBoostRequest,
         events::GetTierRewardsRequest, events::RefillEnergyRequest, events::ClaimCrewChestCycleTierRequest,
         events::GetLeaderboardRequest, events::StartPartyTimeRequest, events::style::SubmitOutfitRequest,
         events::style::GetContestantsRequest, events::style::JudgeContestantsRequest,
         events::style::IncrementEntryLuckyTokenBoostRequest, events::prank::PrankRequest,
         events::donate::DonateRequest, events::donate::ScavengeRequest,
         events::GetCrewRecentEventPerformanceRequest, events::GetCrewEventDetailsRequest,
         events::GetLeaderboardRequestV2, events::GetTierRewardsRequestV2, events::ootd::GetOOTDInfoRequest,
         events::ootd::SubmitOOTDRequest, events::GetLocalRanksRequest,
         events::ootd::CheckOOTDRequest>::Table,
};

// Finishes the message in the builder that already holds the payload: it adds the ClientContent
// table, closes the buffer, takes the bytes out and puts them in the envelope. The offset must
// come from this same builder, and the payload's table must be complete. The builder is given up
// on the way, so the caller must not go on using it after the call.
ClientRequest Wrap(PooledBuilder& fbb, ClientServiceType service, uint8_t tag, flatbuffers::uoffset_t offset,
                   bool contentRequired, const std::type_info& payloadType) {
    // Conversions that write anything all come through here, so this one test covers the overloads
    // and the looked-up functions alike. It has to stand before the dereference below.
    if (!fbb) {
        throw base::ArgumentNullException(base::Parameter{"fbb"});
    }
    auto& builder = *fbb;
    // FlatBuffers cannot nest tables under construction, so no other table may be open in the
    // builder at this point.
    const auto start = builder.StartTable();
    // The four-byte offset goes in before the one-byte tag, larger first, which keeps alignment
    // padding low. Readers find fields through the vtable, so the order does not matter to them.
    // The union value is written as an untyped offset; only the tag tells a reader what it points
    // to. A zero offset is skipped and leaves the field absent.
    builder.AddOffset(kContent, flatbuffers::Offset<void>(offset));
    // The last argument is the field's default. A tag equal to it, 0, is not stored by an ordinary
    // builder, and a reader then gets 0 for the absent field.
    builder.AddElement<uint8_t>(kContentType, tag, 0);
    // Closes the table and writes its vtable; the returned value locates the table within the
    // buffer for the two steps below.
    const flatbuffers::Offset<void> content(builder.EndTable(start));
    if (contentRequired) {
        // Writes nothing: it asserts that the content slot is filled, as generated code does for a
        // field marked required. It needs the finished table, because it looks the slot up in the
        // vtable. In a build without assertions it has no effect.
        builder.Required(content, kContent);
    }
    // Makes the ClientContent table the root of the buffer, with no file identifier. Nothing may
    // be added to the builder after this, and the bytes are not complete before it.
    builder.Finish(content);
    // The local reference to the builder must not be used from here on, since the builder has been
    // handed over to the pool.
    const auto bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(fbb));
    // The type passed along is that of the service's ClientContent table, not that of the request
    // inside it.
    return ClientEnvelope::Create(service, bytes, payloadType);
}

// Adds what differs between services, namely whether content is required and which ClientContent
// type describes the bytes. Everything else about the layout is common to them. The tag is passed
// through unchecked, so it must come from the union of the given service.
ClientRequest WrapFor(PooledBuilder& fbb, ClientServiceType service, uint8_t tag,
                      flatbuffers::uoffset_t offset) {
    // The namespaces and the service names do not always agree: the iso types go with IsoRoom, and
    // the events types with Event.
    switch (service) {
        case ClientServiceType::User:
            return Wrap(fbb, service, tag, offset, false, typeid(user::ClientContent));
        case ClientServiceType::System:
            return Wrap(fbb, service, tag, offset, false, typeid(system::ClientContent));
        case ClientServiceType::Feed:
            // Feed, Crew and Event pass true, which turns on the check for a filled content slot
            // in Wrap. The other services pass false, so a missing payload raises no assertion for
            // them.
            return Wrap(fbb, service, tag, offset, true, typeid(feed::ClientContent));
        case ClientServiceType::Inbox:
            return Wrap(fbb, service, tag, offset, false, typeid(inbox::ClientContent));
        case ClientServiceType::Room:
            return Wrap(fbb, service, tag, offset, false, typeid(room::ClientContent));
        case ClientServiceType::IsoRoom:
            return Wrap(fbb, service, tag, offset, false, typeid(iso::ClientContent));
        case ClientServiceType::Shop:
            return Wrap(fbb, service, tag, offset, false, typeid(shop::ClientContent));
        case ClientServiceType::Crew:
            return Wrap(fbb, service, tag, offset, true, typeid(crew::ClientContent));
        case ClientServiceType::Event:
            return Wrap(fbb, service, tag, offset, true, typeid(events::ClientContent));
        case ClientServiceType::World:
            return Wrap(fbb, service, tag, offset, false, typeid(world::ClientContent));
        // A new service needs a case above as well as its rows in kServices. With the rows alone,
        // the lookup would succeed and the conversion would end in the exception below.
        default:
            break;
    }
    // Rows name only services with client content.
    throw base::InvalidOperationException("No client content for service " +
                                          std::to_string(static_cast<int>(service)) + ".");
}

// Gives text for an error message. The generated function returns an empty name for a value
// outside the enumeration, and the number is used then: if 200 had no name, the result would be
// "200".
std::string EnvelopeName(ClientServiceType envelope) {
    const std::string_view name = EnumNameClientServiceType(envelope);
    return name.empty() ? std::to_string(static_cast<int>(envelope)) : std::string(name);
}

// Serves every type that has a row. The function has no knowledge of the request; service and tag
// come from the conversions object, so it must be called with the same object it was found in. For
// feed::GetPostRequest that object holds Feed and the tag of GetPostRequest in the feed union.
ClientRequest ConvertPlain(const detail::RequestConversions& conversions, flatbuffers::uoffset_t offset,
                           PooledBuilder& fbb) {
    return WrapFor(fbb, conversions.Service, conversions.Tag, offset);
}

// The event belongs to two unions, so its type alone does not settle where it goes and the caller
// has to name the envelope. The payload is the same in both cases; only the service and the tag
// differ.
ClientRequest ConvertLeaveCurrentRoom(const detail::RequestConversions& conversions,
                                      ClientServiceType envelope, flatbuffers::uoffset_t offset,
                                      PooledBuilder& fbb) {
    switch (envelope) {
        case ClientServiceType::Room:
            // The enum's type picks the overload, and that overload fixes the service as Room.
            return ClientContentExtensions::ToClientRequest(
                fbb, room::AnyClientContent::LeaveCurrentRoomEvent, offset);
        case ClientServiceType::IsoRoom:
            // The same payload type has another enumerator here, from the iso union, and so
            // reaches the IsoRoom overload. Passing the room union's tag with this envelope would
            // let the receiver read the payload as whatever type has that number in the iso union.
            return ClientContentExtensions::ToClientRequest(
                fbb, iso::AnyClientContent::room_LeaveCurrentRoomEvent, offset);
        default:
            // Thrown before the builder is touched, so the caller still holds it with the payload
            // inside.
            throw base::NotImplementedException("envelope '" + EnvelopeName(envelope) +
                                                "' not supported for request type '" + conversions.ShortName +
                                                "'");
    }
}

// Stands in for the conversion that takes an envelope when the request type has none, which
// includes every type with a row. It lets the lookup return something callable, and the error
// comes only when the conversion is used. For GetPostRequest the message names
// Offset<GetPostRequest>.
ClientRequest MissingEnvelopeForm(const detail::RequestConversions& conversions, ClientServiceType,
                                  flatbuffers::uoffset_t, PooledBuilder&) {
    throw base::NotImplementedException(
        "Missing method `ClientContentExtensions.ToClientRequest(ClientServiceType, Offset<" +
        conversions.ShortName + ">, FlatBufferBuilder)'");
}

// The counterpart for the conversion without an envelope. It answers for types found in no table
// and also for LeaveCurrentRoomEvent, where the missing envelope would leave the choice between
// the two room services open.
ClientRequest MissingPlainForm(const detail::RequestConversions& conversions, flatbuffers::uoffset_t,
                               PooledBuilder&) {
    throw base::NotImplementedException("Missing method `ClientContentExtensions.ToClientRequest(Offset<" +
                                        conversions.ShortName + ">, FlatBufferBuilder)'");
}

// Cuts a qualified type name down to its last part:
// "fbs::networking::socket::feed::GetPostRequest" becomes "GetPostRequest". A name without a scope
// is returned whole. The result is not unique, as room and world both have a
// GetBannedUsersRequest, so it suits messages and not lookups.
std::string ShortNameOf(const std::type_info& type) {
    std::string name = base::DemangledName(type);
    const auto colon = name.rfind("::");
    // Adding 2 steps over both colons, as rfind gives the position of the first one.
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

namespace detail {

// Finds out how a request type is converted, without converting anything. The result starts with
// both functions set to ones that throw, and a match replaces one of them, so neither is ever
// null. An unknown type is therefore no error here; it shows when one of the functions is called.
RequestConversions ResolveRequestConversions(const std::type_info& request) {
    RequestConversions conversions;
    // Filled in before any lookup, because the functions for missing conversions build their
    // messages from it.
    conversions.ShortName = ShortNameOf(request);
    conversions._thunk = &MissingEnvelopeForm;
    conversions._thunkAbbrv = &MissingPlainForm;
    // Tested ahead of the tables because this type has no row. Only the form with an envelope is
    // set; the plain form keeps throwing, and Service and Tag keep their initial values, which the
    // envelope form does not read.
    if (request == typeid(room::LeaveCurrentRoomEvent)) {
        conversions._thunk = &ConvertLeaveCurrentRoom;
        return conversions;
    }
    // A plain linear search over all rows of all services, so its cost grows with the tables. The
    // first match wins: a type listed under two services would be sent to the earlier one, so a
    // request that really belongs to two needs a conversion of its own, as the case above has.
    for (const auto& service : kServices) {
        for (const auto& row : service) {
            // Both sides are dereferenced objects, so the comparison is that of type_info and not
            // of addresses.
            if (*row.Type == request) {
                // The envelope form stays the throwing one, since the row already decides the
                // service.
                conversions._thunkAbbrv = &ConvertPlain;
                // ConvertPlain reads these two later, so they have to be set together with it and
                // from the same row.
                conversions.Service = row.Service;
                conversions.Tag = row.Tag;
                return conversions;
            }
        }
    }
    // No row matched, so both functions still throw and name the request in their message.
    return conversions;
}

}  // namespace detail

// The type of contentType selects among these overloads, and each overload fixes its service, so a
// tag cannot end up in another service's envelope. Nothing checks that the payload at offset
// really is the type contentType names; that is up to the caller. As all of them end in Wrap, the
// builder is given up here too.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb, user::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    // The cast is to one byte because the union's type field is written as a uint8_t.
    return WrapFor(fbb, ClientServiceType::User, static_cast<uint8_t>(contentType), offset);
}

// Carries the two System payloads in the table above, session info and the client metadata answer,
// the same way as requests.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb,
                                                       system::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::System, static_cast<uint8_t>(contentType), offset);
}

// Feed requires content, so a zero offset would trip the assertion in Wrap where assertions are
// on.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb, feed::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::Feed, static_cast<uint8_t>(contentType), offset);
}

// Covers the trade, gift and voice call requests too, since they are members of the inbox union.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb,
                                                       inbox::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::Inbox, static_cast<uint8_t>(contentType), offset);
}

// The room union also holds types from other namespaces, such as socket::KeepAliveEvent and
// world::LeaveRoomRequest; their tags come from room::AnyClientContent and so belong here.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb, room::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::Room, static_cast<uint8_t>(contentType), offset);
}

// Kept apart from the room overload only by the enum's type. For LeaveCurrentRoomEvent, which both
// unions contain, the choice of enumerator thus decides the service.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb, iso::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::IsoRoom, static_cast<uint8_t>(contentType), offset);
}

// Payloads from nested namespaces, such as shop::marketplace and shop::closet, share this one
// union and need no overload of their own.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb, shop::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::Shop, static_cast<uint8_t>(contentType), offset);
}

// Content is required for Crew as it is for Feed, so the offset must not be zero.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb, crew::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::Crew, static_cast<uint8_t>(contentType), offset);
}

// The events namespace maps to the service named Event, and content is required here as well.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb,
                                                       events::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::Event, static_cast<uint8_t>(contentType), offset);
}

// Takes tags of the world union only. Leaving a world's room goes through the room overload,
// because world::LeaveRoomRequest is carried by the Room service.
ClientRequest ClientContentExtensions::ToClientRequest(PooledBuilder& fbb,
                                                       world::AnyClientContent contentType,
                                                       flatbuffers::uoffset_t offset) {
    return WrapFor(fbb, ClientServiceType::World, static_cast<uint8_t>(contentType), offset);
}

}  // namespace ql
