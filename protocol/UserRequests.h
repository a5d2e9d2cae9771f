#pragma once

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/ClientContentExtensions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/User_generated.h"

namespace ql {

namespace user_fbs = fbs::networking::socket::user;

// Finishes `builder` with the user service's ClientContent around `request`,
// tagged with the request's member of the client union, and wraps the bytes
// in a User envelope. A table that is no member does not compile. A
// required field left out has already thrown when the request was ended, so
// nothing reaches this point.
template <class Request>
ClientRequest WrapUserRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = user_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != user_fbs::AnyClientContent::NONE, "not a request of the user service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// The whole editable profile, as the profile editor holds it.
struct ProfileEdit {
    struct PoseValue {
        std::string AnimationId;
        float FrameTime = 0;
        fbs::geometry::IsoDirection FaceDirection = fbs::geometry::IsoDirection::FrontRight;
    };
    struct SocialLinkValue {
        fbs::user::SocialLinkType Type = fbs::user::SocialLinkType::Instagram;
        std::string Value;
    };

    std::optional<std::string> Bio;
    bool HideNewsfeed = false;
    fbs::user::PrivacySetting OnlinePrivacy = fbs::user::PrivacySetting::Everyone;
    fbs::user::PrivacySetting CurrentRoomPrivacy = fbs::user::PrivacySetting::Everyone;
    bool HideCountry = false;
    std::optional<PoseValue> Pose;
    std::vector<SocialLinkValue> SocialLinks;
    std::optional<std::string> DisplayName;
    bool HideWishlist = true;
};

// The user-service requests whose fields follow rules beyond their tables:
// each writes its strings and nested tables, then the request, and returns
// the request's offset in `builder`. Requests without such rules are written
// with their generated Create functions.
class UserRequests {
public:
    static flatbuffers::Offset<user_fbs::GetUserProfileRequest> ProfileById(flatbuffers::FlatBufferBuilder& builder,
                                                                            std::string_view userId);
    static flatbuffers::Offset<user_fbs::GetUserProfileRequest> ProfileByUsername(
        flatbuffers::FlatBufferBuilder& builder, std::string_view username);

    // The social links are always written, an empty vector when there are
    // none; the pose only when there is one.
    static flatbuffers::Offset<user_fbs::UpdateProfileRequest> UpdateProfile(flatbuffers::FlatBufferBuilder& builder,
                                                                             const ProfileEdit& edit);

    // Pages are one byte on the wire: a page from 256 on throws
    // ArgumentOutOfRangeException rather than asking for the wrapped page.
    static flatbuffers::Offset<user_fbs::GetOnlineFriendsRequest> OnlineFriends(
        flatbuffers::FlatBufferBuilder& builder, int page);

    // Links the account of a sign-in provider under the registration member
    // of its login kind (Facebook 2, Snapchat 3, Apple 4, Google 7), with
    // the provider's token as the member's only field. Any other login kind
    // has no such member: nothing is written and nullopt returned.
    static std::optional<flatbuffers::Offset<user_fbs::AddRegistrationRequest>> LinkProvider(
        flatbuffers::FlatBufferBuilder& builder, fbs::networking::http::AnyLoginType provider,
        std::string_view accessToken);
    // Links a verified phone number; text-message notifications are always
    // opted into.
    static flatbuffers::Offset<user_fbs::AddRegistrationRequest> LinkPhoneNumber(
        flatbuffers::FlatBufferBuilder& builder, std::string_view phoneNumber, std::string_view accessToken);
    // The registration type that removes a login kind: the providers and the
    // phone number; nullopt for the others.
    static std::optional<fbs::user::RegistrationType> RegistrationTypeOf(fbs::networking::http::AnyLoginType login);

    // One privacy setting at a time: the server applies only the named one,
    // so the other travels as false (that is, absent).
    static flatbuffers::Offset<user_fbs::UpdatePrivacySettingsRequest> UpdatePrivacySetting(
        flatbuffers::FlatBufferBuilder& builder, user_fbs::PrivacySettingsField field, bool value);

    // A page of contact suggestions: an empty query, and the cursor of the
    // previous answer after the first page. Recommendations come as one page
    // with neither.
    static flatbuffers::Offset<user_fbs::FindFriendsRequest> FindContacts(
        flatbuffers::FlatBufferBuilder& builder, std::optional<std::string_view> page);
    static flatbuffers::Offset<user_fbs::FindFriendsRequest> FindRecommended(flatbuffers::FlatBufferBuilder& builder);

    // The gift's items; a link asked for without a gift carries an empty
    // vector, which the required check accepts.
    static flatbuffers::Offset<user_fbs::invite::CreateInviteLinkRequest> CreateInviteLink(
        flatbuffers::FlatBufferBuilder& builder, std::span<const flatbuffers::Offset<fbs::item::GameItem>> rewards);

    // Both indexes are always written, so index 0 is present as a table.
    static flatbuffers::Offset<user_fbs::ClaimQuestV2Request> ClaimQuest(flatbuffers::FlatBufferBuilder& builder,
                                                                         std::string_view userCampaignId,
                                                                         int chapterIndex, int questIndex);

    // The date of birth as "yyyy-MM-dd" (see FormatBirthday).
    static flatbuffers::Offset<user_fbs::SetBirthdayRequest> SetBirthday(flatbuffers::FlatBufferBuilder& builder,
                                                                         std::string_view userId,
                                                                         std::chrono::year_month_day birthday);

    // The number as "+{country code} {number as typed}".
    static flatbuffers::Offset<user_fbs::SendVerificationCodeRequest> SendVerificationCode(
        flatbuffers::FlatBufferBuilder& builder, int countryCallingCode, std::string_view number);
};

}  // namespace ql
