/*
 * Describes the user service as one constant, covering profiles, settings, inventory, quests,
 * invites and other account messages. Open turns raw bytes into an OpenedPayload by way of
 * OpenContent, with the user envelope as the root type. ServiceOf receives a pointer to that
 * function together with the union's enum, its traits and the message types, so the way in and the
 * list of what may be inside travel as one value. Both halves must name the same schema namespace,
 * because the envelope's content is described by that namespace's union.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/User_generated.h"

namespace ql::detail {

namespace user = fbs::networking::socket::user;

namespace {

// Makes no checks of its own: empty or malformed input reaches OpenContent just as it came. The
// function has no state, so its address is all that the constant below needs.
OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<user::ServerContent>(data, size, "A user message");
}

}  // namespace

// The traits are passed as a bare template, so that they can be instantiated for each type in the
// list. FlatBuffers generates a general case whose value is NONE, which means that a type from
// outside the user union still has a traits value, though not a tag of its own. When looking for
// versions, note that the V2 mark is not always at the end: GetActivitiesResponseV2 has it there,
// but ClaimQuestV2Response and CampaignV2UpdatedEvent carry it in the middle, each beside an
// unversioned entry.
constinit const ServiceDispatch kUserDispatch = ServiceOf<
    user::AnyServerContent, user::AnyServerContentTraits, user::GetUserProfileResponse,
    user::SetUserOutfitResponse, user::UpdateProfileResponse, user::GetActivitiesResponse,
    user::BlockUserResponse, user::SetPushTokenResponse, user::GetOnlineFriendsResponse,
    user::SetPasswordResponse, user::SetSettingsResponse, user::GetRecentUsersResponse,
    user::GetBatchUsersResponse, user::InventoryChangeEvent, user::HomeInventoryUpdateEvent,
    user::AddStorefrontListingResponse, user::BuyStorefrontListingSlotResponse,
    user::RemoveStorefrontListingResponse, user::GetStorefrontResponse, user::ConnectFacebookResponse,
    user::ReportUserResponse, user::ModerateUserResponse, user::GetModerationHistoryResponse,
    user::AckInventoryChangeResponse, user::GetDailyRewardResponse, user::QuestUpdatedEvent,
    user::AutocompleteUsersResponse, user::AdvertiseStorefrontListingResponse, user::StartTutorialResponse,
    user::StartTutorialEvent, user::FinishTutorialResponse, user::ClaimQuestResponse,
    user::CampaignUpdatedEvent, user::NotifyQuestActionResponse, user::NotifyDailyCampaignExpiredResponse,
    user::AddSavedOutfitResponse, user::GetSavedOutfitsResponse, user::RemoveSavedOutfitResponse,
    user::GetMiniProfileResponse, user::AddRegistrationResponse, user::RemoveRegistrationResponse,
    user::RegistrationPopupEvent, user::GetActivitiesResponseV2, user::ChangeUsernameResponse,
    user::GetChangeUsernameInfoResponse, user::CheckChangeUsernameResponse, user::pin::DisablePinResponse,
    user::pin::EnablePinResponse, user::pin::AuthPinResponse, user::pin::DisableLostPinResponse,
    user::SetBirthdayResponse, user::AgePromptEvent, user::AckWarningMessageResponse, user::WarningEvent,
    user::tidepass::CollectTidePassRewardResponse, user::tidepass::PurchaseTierResponse,
    user::tidepass::TidePassSeasonUpdateEvent, user::UserFeatureUpdateEvent,
    user::CreateWebLoginTokenResponse, user::SubmitNPSResponse, user::MuteEvent, user::SetObjectPinResponse,
    user::GetCreatedItemsResponse, user::GetUserCreationsResponse, user::SetProfileBackgroundResponse,
    user::GetInventoryResponse, user::SetAdIdentifiersResponse, user::GetUnseenIndicatorsResponse,
    user::ShowSourceAttributionPopupEvent, user::SetQLPlusBadgeResponse, user::UpdateSavedOutfitResponse,
    user::GetAccountDeletionResponse, user::CreateAccountDeletionResponse,
    user::UpdateAccountDeletionResponse, user::GetNotificationSettingsResponse,
    user::SetNotificationSettingsResponse, user::ShowSurveyEvent, user::ReplySurveyResponse,
    user::GetPrivacySettingsResponse, user::UpdatePrivacySettingsResponse, user::DeleteContactsResponse,
    user::UpdateContactsResponse, user::FindFriendsResponse, user::RemoveFriendSuggestionResponse,
    user::SendVerificationCodeResponse, user::VerifyPhoneNumberResponse, user::GetPinnedObjectsResponse,
    user::GetHomeConfigurationResponse, user::HomeWidgetsUpdatedEvent, user::UpdateCharacterInventoryResponse,
    user::SetContentNotificationResponse, user::CampaignV2UpdatedEvent, user::ActivateCampaignResponse,
    user::ClaimQuestV2Response, user::OpenDeeplinkEvent, user::UpdateGenderResponse,
    user::UseContainerResponse, user::GetVWWidgetsResponse, user::VWWidgetsUpdatedEvent,
    user::GetCampaignInfoResponse, user::GenerateVerifyAgeUrlResponse, user::GetUserAccountStatusResponse,
    user::UserAccountStatusUpdatedEvent, user::GetBlockedUsersResponse, user::SetObjectFavoriteResponse,
    user::GetDescriptorsResponse, user::DescriptorsUpdatedEvent, user::AgeVerificationChangedEvent,
    user::streak::RestoreStreakResponse, user::RenameCharacterResponse, user::SmsNotificationPopupEvent,
    user::invite::GetUserInvitesResponse, user::invite::CreateInviteLinkResponse,
    user::invite::GetInviteStatusResponse, user::invite::GetInviteGiftsResponse,
    user::invite::ClaimReferralRewardResponse, user::invite::ReferralRewardClaimableEvent,
    user::SendVerificationEmailResponse, user::EmailVerifiedEvent>(&Open);

}  // namespace ql::detail
