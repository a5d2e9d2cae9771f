/*
 * Builds the request tables of the user service in a builder the caller supplies. Each method
 * finishes its strings, vectors and nested tables first and creates the request table last,
 * because FlatBuffers cannot nest one under construction inside another. The returned offset is
 * valid only in that builder, and finishing the buffer is left to the caller. A null offset leaves
 * a field out, which is how optional values are expressed. Input with no valid encoding is refused
 * with an exception or nullopt.
 */
#include "protocol/UserRequests.h"

#include "base/Exceptions.h"
#include "protocol/UserConversions.h"

namespace ql {

namespace http = fbs::networking::http;

flatbuffers::Offset<user_fbs::GetUserProfileRequest> UserRequests::ProfileById(
    flatbuffers::FlatBufferBuilder& builder, std::string_view userId) {
    const auto id = builder.CreateString(userId.data(), userId.size());
    return user_fbs::CreateGetUserProfileRequest(builder, id);
}

flatbuffers::Offset<user_fbs::GetUserProfileRequest> UserRequests::ProfileByUsername(
    flatbuffers::FlatBufferBuilder& builder, std::string_view username) {
    const auto name = builder.CreateString(username.data(), username.size());
    // The 0 is a null offset that leaves the id out, so the request carries the username alone.
    // ProfileById does the reverse.
    return user_fbs::CreateGetUserProfileRequest(builder, 0, name);
}

flatbuffers::Offset<user_fbs::UpdateProfileRequest> UserRequests::UpdateProfile(
    flatbuffers::FlatBufferBuilder& builder, const ProfileEdit& edit) {
    // No value leaves the field out, while an empty text is written as a string of length 0, so
    // the two stay distinct on the wire. displayName below works the same way.
    const auto bio = edit.Bio ? builder.CreateString(*edit.Bio) : 0;
    flatbuffers::Offset<fbs::user::Pose> pose;
    if (edit.Pose) {
        // The animation string is finished before CreatePose opens its table. Without a pose the
        // offset stays null and the field is left out.
        const auto animation = builder.CreateString(edit.Pose->AnimationId);
        pose = fbs::user::CreatePose(builder, animation, edit.Pose->FrameTime, edit.Pose->FaceDirection);
    }
    std::vector<flatbuffers::Offset<fbs::user::SocialLink>> links;
    links.reserve(edit.SocialLinks.size());
    // Each value and its link table are completed one after another, and the offsets are collected
    // outside the builder, since the vector cannot be open while tables are written.
    for (const auto& link : edit.SocialLinks)
        links.push_back(fbs::user::CreateSocialLink(builder, link.Type, builder.CreateString(link.Value)));
    // Written even when there are no links, so the request then holds a present vector of length
    // 0, unlike bio, pose and displayName, which can be absent.
    const auto socialLinks = builder.CreateVector(links);
    const auto displayName = edit.DisplayName ? builder.CreateString(*edit.DisplayName) : 0;
    return user_fbs::CreateUpdateProfileRequest(builder, bio, edit.HideNewsfeed, edit.OnlinePrivacy,
                                                edit.CurrentRoomPrivacy, edit.HideCountry, pose, socialLinks,
                                                displayName, edit.HideWishlist);
}

flatbuffers::Offset<user_fbs::GetOnlineFriendsRequest> UserRequests::OnlineFriends(
    flatbuffers::FlatBufferBuilder& builder, int page) {
    // Tested before the cast to uint8_t, which would turn page 256 into page 0 without notice.
    if (page < 0 || page > 255)
        throw base::ArgumentOutOfRangeException("Online friends are paged from 0 to 255.", base::Parameter{"page"});
    return user_fbs::CreateGetOnlineFriendsRequest(builder, static_cast<uint8_t>(page));
}

std::optional<flatbuffers::Offset<user_fbs::AddRegistrationRequest>> UserRequests::LinkProvider(
    flatbuffers::FlatBufferBuilder& builder, http::AnyLoginType provider, std::string_view accessToken) {
    fbs::user::AnyRegistrationType tag;
    // Login types and registration types are separate enumerations, so the tag is mapped by name
    // and not cast. A login type outside these four, LoginPhoneNumber included, returns before
    // anything is written to the builder.
    switch (provider) {
        case http::AnyLoginType::LoginFacebook: tag = fbs::user::AnyRegistrationType::RegistrationFacebook; break;
        case http::AnyLoginType::LoginSnapchat: tag = fbs::user::AnyRegistrationType::RegistrationSnapchat; break;
        case http::AnyLoginType::LoginApple: tag = fbs::user::AnyRegistrationType::RegistrationApple; break;
        case http::AnyLoginType::LoginGoogle: tag = fbs::user::AnyRegistrationType::RegistrationGoogle; break;
        default: return std::nullopt;
    }
    // The four providers share one layout: the token at slot 0.
    const auto token = builder.CreateString(accessToken.data(), accessToken.size());
    // The union stores the tag apart from the table, and Union() drops the table's type. For
    // LoginApple the tag is therefore RegistrationApple although the table is built with the
    // Google function. If one provider's table came to differ, it would need its own Create call
    // here.
    const auto member = fbs::user::CreateRegistrationGoogle(builder, token);
    return user_fbs::CreateAddRegistrationRequest(builder, tag, member.Union());
}

// Kept apart from LinkProvider because this registration carries the number as well as the token,
// so the shared one-token layout does not fit.
flatbuffers::Offset<user_fbs::AddRegistrationRequest> UserRequests::LinkPhoneNumber(
    flatbuffers::FlatBufferBuilder& builder, std::string_view phoneNumber, std::string_view accessToken) {
    const auto number = builder.CreateString(phoneNumber.data(), phoneNumber.size());
    const auto token = builder.CreateString(accessToken.data(), accessToken.size());
    const auto member = fbs::user::CreateRegistrationPhoneNumber(builder, number, token, true);
    return user_fbs::CreateAddRegistrationRequest(builder, fbs::user::AnyRegistrationType::RegistrationPhoneNumber,
                                                  member.Union());
}

// Unlike LinkProvider, this mapping also covers the phone number. Other login types have no
// registration type here, so callers must handle nullopt.
std::optional<fbs::user::RegistrationType> UserRequests::RegistrationTypeOf(http::AnyLoginType login) {
    switch (login) {
        case http::AnyLoginType::LoginFacebook: return fbs::user::RegistrationType::Facebook;
        case http::AnyLoginType::LoginSnapchat: return fbs::user::RegistrationType::Snapchat;
        case http::AnyLoginType::LoginApple: return fbs::user::RegistrationType::Apple;
        case http::AnyLoginType::LoginGoogle: return fbs::user::RegistrationType::Google;
        case http::AnyLoginType::LoginPhoneNumber: return fbs::user::RegistrationType::PhoneNumber;
        default: return std::nullopt;
    }
}

flatbuffers::Offset<user_fbs::UpdatePrivacySettingsRequest> UserRequests::UpdatePrivacySetting(
    flatbuffers::FlatBufferBuilder& builder, user_fbs::PrivacySettingsField field, bool value) {
    // The request names the setting it changes in a list, here always with one entry, and carries
    // the new value in a separate flag.
    const uint8_t named = static_cast<uint8_t>(field);
    const auto fields = builder.CreateVector(&named, 1);
    // Only the flag of the named field can be true. FriendsCanFindMe with true gives contactSync
    // false and findMe true. With value false both flags are false, and the list alone tells which
    // setting is meant.
    const bool contactSync = field == user_fbs::PrivacySettingsField::ContactSyncEnabled && value;
    const bool findMe = field == user_fbs::PrivacySettingsField::FriendsCanFindMe && value;
    // The vector was written as raw bytes, so its offset is wrapped again as a vector of the enum.
    // This holds only while PrivacySettingsField is one byte wide.
    return user_fbs::CreateUpdatePrivacySettingsRequest(
        builder, flatbuffers::Offset<flatbuffers::Vector<user_fbs::PrivacySettingsField>>(fields.o), contactSync,
        findMe);
}

flatbuffers::Offset<user_fbs::FindFriendsRequest> UserRequests::FindContacts(flatbuffers::FlatBufferBuilder& builder,
                                                                             std::optional<std::string_view> page) {
    const auto query = builder.CreateString("");
    // Without a page the cursor is left out of the request.
    const auto cursor = page ? builder.CreateString(page->data(), page->size()) : 0;
    return user_fbs::CreateFindFriendsRequest(builder, query, cursor, user_fbs::FriendSuggestionType::Contact);
}

flatbuffers::Offset<user_fbs::FindFriendsRequest> UserRequests::FindRecommended(
    flatbuffers::FlatBufferBuilder& builder) {
    // The two zeros are null offsets, so neither a query nor a cursor is written; the suggestion
    // type alone defines the request.
    return user_fbs::CreateFindFriendsRequest(builder, 0, 0, user_fbs::FriendSuggestionType::Recommended);
}

flatbuffers::Offset<user_fbs::invite::CreateInviteLinkRequest> UserRequests::CreateInviteLink(
    flatbuffers::FlatBufferBuilder& builder, std::span<const flatbuffers::Offset<fbs::item::GameItem>> rewards) {
    // The reward offsets must already have been created in this same builder. An empty span gives
    // a present vector of length 0.
    const auto items = builder.CreateVector(rewards.data(), rewards.size());
    return user_fbs::invite::CreateCreateInviteLinkRequest(builder, items);
}

flatbuffers::Offset<user_fbs::ClaimQuestV2Request> UserRequests::ClaimQuest(flatbuffers::FlatBufferBuilder& builder,
                                                                            std::string_view userCampaignId,
                                                                            int chapterIndex, int questIndex) {
    const auto campaign = builder.CreateString(userCampaignId.data(), userCampaignId.size());
    // The indexes are wrapped in tables so that index 0 is still seen as given: a present table
    // holding 0 differs from an absent one.
    const auto chapter = fbs::misc::CreateNullableInt(builder, chapterIndex);
    const auto quest = fbs::misc::CreateNullableInt(builder, questIndex);
    return user_fbs::CreateClaimQuestV2Request(builder, campaign, chapter, quest);
}

flatbuffers::Offset<user_fbs::SetBirthdayRequest> UserRequests::SetBirthday(flatbuffers::FlatBufferBuilder& builder,
                                                                            std::string_view userId,
                                                                            std::chrono::year_month_day birthday) {
    // Formatted before anything is written, so an invalid date throws ArgumentException and leaves
    // the builder as it was.
    const std::string date = UserConversions::FormatBirthday(birthday);
    const auto id = builder.CreateString(userId.data(), userId.size());
    const auto text = builder.CreateString(date);
    return user_fbs::CreateSetBirthdayRequest(builder, id, text);
}

flatbuffers::Offset<user_fbs::SendVerificationCodeRequest> UserRequests::SendVerificationCode(
    flatbuffers::FlatBufferBuilder& builder, int countryCallingCode, std::string_view number) {
    // The code and the number travel as one string: 1 and "5550100" are sent as "+1 5550100".
    const auto phone = builder.CreateString(UserConversions::FormatPhoneNumber(countryCallingCode, number));
    return user_fbs::CreateSendVerificationCodeRequest(builder, phone);
}

}  // namespace ql
