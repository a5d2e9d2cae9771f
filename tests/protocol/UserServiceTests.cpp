/*
 * Checks the user service's message unions and the writers that build its requests. The union
 * tests look up generated names by tag number, so a renumbered, added or dropped member shows up
 * as a mismatch. The request tests build a table in a FlatBuffers builder, wrap it as a client
 * message, open that message again and compare flatc's JSON of the payload with an expected value.
 * The table has to be written before its builder is handed to the wrapping step, since an offset
 * means something only inside the buffer it came from. The last tests cover input that is refused,
 * such as absent required fields, page numbers out of range and login kinds without a link.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/OpenServerContent.h"
#include "protocol/ProtocolException.h"
#include "protocol/UserRequests.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
namespace http = fbs::networking::http;
using Json = nlohmann::json;

// Asks for the name of each tag from first to last, both included, and keeps those that have one.
// The generated EnumName functions return an empty string for a number without a member, so gaps
// in the numbering simply stay out of the map.
std::map<int, std::string> Members(int first, int last,
                                   const std::function<std::string(int)>& name) {
    // An ordered map, so that rbegin() in the test below yields the highest tag in use.
    std::map<int, std::string> members;
    for (int tag = first; tag <= last; ++tag) {
        const std::string n = name(tag);
        if (!n.empty())
            members[tag] = n;
    }
    return members;
}

// The size, the per-tag loops and the highest key work together: the loops pin which tags exist up
// to the last one, and the size shows that nothing lies beyond it. On the client side 1 to 42
// gives 42 members and 100 to 152 gives 53, which makes the 95 expected.
TEST(UserServiceUnionTest, BothUnionsHaveEveryTagAndNoOther) {
    // Starts at 1 because FlatBuffers reserves tag 0 for NONE, which has a name and would be
    // counted as a member. 255 is the largest value a one-byte tag can hold.
    const auto client = Members(1, 255, [](int tag) {
        return std::string(user_fbs::EnumNameAnyClientContent(static_cast<user_fbs::AnyClientContent>(tag)));
    });
    const auto server = Members(1, 255, [](int tag) {
        return std::string(user_fbs::EnumNameAnyServerContent(static_cast<user_fbs::AnyServerContent>(tag)));
    });
    EXPECT_EQ(client.size(), 95u);
    EXPECT_EQ(server.size(), 117u);
    // Tags 43 to 99 must be absent from the client union, so a member that slips into the gap
    // fails here with its number.
    for (int tag = 1; tag <= 152; ++tag)
        EXPECT_EQ(client.count(tag), (tag <= 42 || tag >= 100) ? 1u : 0u) << "client " << tag;
    // The server union has a single hole, at 68, hence 117 members although the highest tag is
    // 118.
    for (int tag = 1; tag <= 118; ++tag)
        EXPECT_EQ(server.count(tag), tag == 68 ? 0u : 1u) << "server " << tag;
    EXPECT_EQ(client.rbegin()->first, 152);
    EXPECT_EQ(server.rbegin()->first, 118);

    // Sample names on both sides of the numbering gap and at its ends, since counts alone would
    // not notice two members that had swapped tags. A table from a nested namespace carries that
    // namespace as a prefix, as pin::DisableLostPinRequest does in pin_DisableLostPinRequest.
    const std::pair<int, const char*> clientNames[] = {
        {1, "GetUserProfileRequest"},         {34, "SetPasswordRequestV2"},
        {41, "pin_AuthPinRequest"},           {42, "pin_DisableLostPinRequest"},
        {100, "GetMiniProfileRequest"},       {103, "tidepass_CollectTidePassRewardRequest"},
        {114, "SetQLPlusBadgeRequest"},       {145, "streak_RestoreStreakRequest"},
        {151, "invite_ClaimReferralRewardRequest"}, {152, "SendVerificationEmailRequest"},
    };
    // at() throws for an absent tag instead of inserting an empty name, so a missing member fails
    // the test.
    for (const auto& [tag, name] : clientNames)
        EXPECT_EQ(client.at(tag), name);
    const std::pair<int, const char*> serverNames[] = {
        {8, "SetPasswordResponse"},  {37, "GetMiniProfileResponse"},       {45, "pin_DisablePinResponse"},
        {64, "GetInventoryResponse"}, {69, "SetQLPlusBadgeResponse"},      {108, "streak_RestoreStreakResponse"},
        {116, "invite_ReferralRewardClaimableEvent"}, {117, "SendVerificationEmailResponse"},
        {118, "EmailVerifiedEvent"},
    };
    for (const auto& [tag, name] : serverNames)
        EXPECT_EQ(server.at(tag), name);
}

// What answers what: the pairing is by message id, so the two tags are
// only ever compared through these names.
TEST(UserServiceUnionTest, RequestsAndTheirAnswersCarryTheirOwnTags) {
    // The two unions are numbered independently, so both tags have to be listed. Request 12 is
    // answered by 14, and requests 8 and 34 share answer 8.
    struct Pair {
        int request;
        int answer;
        const char* answerName;
    };
    const Pair pairs[] = {
        {1, 1, "GetUserProfileResponse"},       {11, 11, "GetBatchUsersResponse"},
        {12, 14, "AddStorefrontListingResponse"}, {8, 8, "SetPasswordResponse"},
        {34, 8, "SetPasswordResponse"},         {100, 37, "GetMiniProfileResponse"},
        {111, 64, "GetInventoryResponse"},      {114, 69, "SetQLPlusBadgeResponse"},
        {145, 108, "streak_RestoreStreakResponse"}, {152, 117, "SendVerificationEmailResponse"},
    };
    for (const auto& p : pairs) {
        // The generated function returns a C string, so one side is made a std::string to compare
        // the text and not the pointers. An empty name would mean that the request tag has no
        // member.
        EXPECT_NE(std::string(user_fbs::EnumNameAnyClientContent(static_cast<user_fbs::AnyClientContent>(p.request))),
                  "");
        EXPECT_EQ(user_fbs::EnumNameAnyServerContent(static_cast<user_fbs::AnyServerContent>(p.answer)),
                  std::string(p.answerName))
            << p.request;
    }
}

// Wraps a request and decodes the payload with flatc.
Json SendAndDecode(const std::function<flatbuffers::Offset<void>(flatbuffers::FlatBufferBuilder&)>& write,
                   ClientRequest (*wrap)(PooledBuilder, flatbuffers::Offset<void>)) {
    // The builder comes from the pool and is owned here until it is moved into wrap.
    auto builder = FlatBufferBuilderPool::Get();
    // This must come before the move below: the offset is a position in this very builder, and
    // wrap finishes the buffer around it.
    const auto offset = write(*builder);
    const ClientRequest request = wrap(std::move(builder), offset);
    // The request is a buffer within a buffer: the outer ClientMessage holds the service type and
    // a byte vector, and those bytes are a FlatBuffer of their own with ClientContent at the root.
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::User);
    // PayloadType names the root table of the inner buffer, not the request table written into its
    // union, so it is the same for every case.
    EXPECT_EQ(request.PayloadType, std::type_index(typeid(user_fbs::ClientContent)));
    // FlatBuffer bytes do not say which table is their root, so flatc has to be given its full
    // name.
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "User",
                                 "fbs.networking.socket.user.ClientContent");
}

// Gives the untyped offset its table type back, and with it the type WrapUserRequest is called
// with. Nothing checks the cast, so T must be the table that was really written. Each
// instantiation has the same signature, which lets a plain function pointer in the case table hold
// it.
template <class T>
ClientRequest WrapAs(PooledBuilder builder, flatbuffers::Offset<void> offset) {
    return WrapUserRequest(std::move(builder), flatbuffers::Offset<T>(offset.o));
}

// Turns a writer with a typed offset into one with an untyped offset, so that writers of different
// tables fit into one array. The counterpart is WrapAs, which restores the type.
template <class T>
std::function<flatbuffers::Offset<void>(flatbuffers::FlatBufferBuilder&)> Writer(
    std::function<flatbuffers::Offset<T>(flatbuffers::FlatBufferBuilder&)> write) {
    // Captures the writer by value, because the parameter is gone by the time the returned
    // function is called.
    return [write](flatbuffers::FlatBufferBuilder& b) { return flatbuffers::Offset<void>(write(b).o); };
}

// A scalar equal to its schema default takes no space in the buffer, and the decoded JSON then
// lacks its key. The expected values therefore pin the defaults as well as the fields: page 2
// appears as a number, while page 0 leaves an empty object. Comparing the whole object also
// catches a field that was written needlessly.
TEST(UserRequestTest, WritersLeaveDefaultsOut) {
    using B = flatbuffers::FlatBufferBuilder;
    // One request to write and the JSON it must decode to. The writer and wrap of a case have to
    // name the same table, as the offset between them is untyped.
    struct Case {
        const char* name;
        std::function<flatbuffers::Offset<void>(B&)> write;
        ClientRequest (*wrap)(PooledBuilder, flatbuffers::Offset<void>);
        Json expected;  // {"content_type": ..., "content": ...} as flatc reads it
    };
    // Leaves HideWishlist, Pose and SocialLinks as ProfileEdit initialises them. The decoded
    // request then has no pose and no hide_wishlist, but it does have an empty social_links array.
    ProfileEdit hidden;
    hidden.Bio = "hello";
    ProfileEdit shown = hidden;
    // False has to travel explicitly here: the expected JSON contains hide_wishlist as false,
    // which shows that the schema default is true.
    shown.HideWishlist = false;
    // The 0 and FrontRight equal the defaults of the pose table, so only animation_id is expected
    // to come back.
    shown.Pose = ProfileEdit::PoseValue{"wave", 0, fbs::geometry::IsoDirection::FrontRight};
    shown.SocialLinks = {{fbs::user::SocialLinkType::Discord, "ann#7"}};
    // Declared outside the table because a case captures it by reference. An empty list still has
    // to be written as a vector, since the rewards field is required.
    const std::vector<flatbuffers::Offset<fbs::item::GameItem>> noGift;
    // Some cases tell a present but empty value from an absent one. Chapter 0 and quest 0 decode
    // to empty objects: the wrapping tables are there, and only the zero inside is left out. The
    // first page of contacts likewise carries an empty query. For the badge, true is the default,
    // so showing it sends no field and hiding it sends show as false. The lambdas refer to hidden,
    // shown and noGift, which must outlive the loop below.
    const Case cases[] = {
        {"profile by name", Writer<user_fbs::GetUserProfileRequest>([](B& b) { return UserRequests::ProfileByUsername(b, "ann"); }),
         WrapAs<user_fbs::GetUserProfileRequest>, {{"content_type", "GetUserProfileRequest"}, {"content", {{"username", "ann"}}}}},
        {"profile by id", Writer<user_fbs::GetUserProfileRequest>([](B& b) { return UserRequests::ProfileById(b, "u-1"); }),
         WrapAs<user_fbs::GetUserProfileRequest>, {{"content_type", "GetUserProfileRequest"}, {"content", {{"user_id", "u-1"}}}}},
        {"wishlist hidden, no pose, no links",
         Writer<user_fbs::UpdateProfileRequest>([&](B& b) { return UserRequests::UpdateProfile(b, hidden); }),
         WrapAs<user_fbs::UpdateProfileRequest>,
         {{"content_type", "UpdateProfileRequest"}, {"content", {{"bio", "hello"}, {"social_links", Json::array()}}}}},
        {"wishlist shown, pose with defaults",
         Writer<user_fbs::UpdateProfileRequest>([&](B& b) { return UserRequests::UpdateProfile(b, shown); }),
         WrapAs<user_fbs::UpdateProfileRequest>,
         {{"content_type", "UpdateProfileRequest"},
          {"content", {{"bio", "hello"}, {"pose", {{"animation_id", "wave"}}},
                       {"social_links", {{{"type", "Discord"}, {"value", "ann#7"}}}}, {"hide_wishlist", false}}}}},
        {"friends, first page", Writer<user_fbs::GetOnlineFriendsRequest>([](B& b) { return UserRequests::OnlineFriends(b, 0); }),
         WrapAs<user_fbs::GetOnlineFriendsRequest>, {{"content_type", "GetOnlineFriendsRequest"}, {"content", Json::object()}}},
        {"friends, third page", Writer<user_fbs::GetOnlineFriendsRequest>([](B& b) { return UserRequests::OnlineFriends(b, 2); }),
         WrapAs<user_fbs::GetOnlineFriendsRequest>, {{"content_type", "GetOnlineFriendsRequest"}, {"content", {{"page", 2}}}}},
        {"unblock", Writer<user_fbs::BlockUserRequest>([](B& b) { return user_fbs::CreateBlockUserRequestDirect(b, "u-2", false); }),
         WrapAs<user_fbs::BlockUserRequest>, {{"content_type", "BlockUserRequest"}, {"content", {{"user_id", "u-2"}}}}},
        {"apple link",
         Writer<user_fbs::AddRegistrationRequest>([](B& b) { return *UserRequests::LinkProvider(b, http::AnyLoginType::LoginApple, "tok"); }),
         WrapAs<user_fbs::AddRegistrationRequest>,
         {{"content_type", "AddRegistrationRequest"}, {"content", {{"content_type", "RegistrationApple"}, {"content", {{"access_token", "tok"}}}}}}},
        {"phone link",
         Writer<user_fbs::AddRegistrationRequest>([](B& b) { return UserRequests::LinkPhoneNumber(b, "+44 7700", "tok"); }),
         WrapAs<user_fbs::AddRegistrationRequest>,
         {{"content_type", "AddRegistrationRequest"},
          {"content", {{"content_type", "RegistrationPhoneNumber"},
                       {"content", {{"phone_number", "+44 7700"}, {"access_token", "tok"}, {"sms_opted_in", true}}}}}}},
        {"no current password",
         Writer<user_fbs::SetPasswordRequestV2>([](B& b) { return user_fbs::CreateSetPasswordRequestV2Direct(b, "new"); }),
         WrapAs<user_fbs::SetPasswordRequestV2>, {{"content_type", "SetPasswordRequestV2"}, {"content", {{"new_password", "new"}}}}},
        {"report of no content",
         Writer<user_fbs::ReportUserRequest>([](B& b) {
             // Passing the address of an empty vector writes a vector of length zero, which
             // decodes as an empty chats array. A null pointer, as in the argument before it,
             // leaves the field out altogether.
             const std::vector<flatbuffers::Offset<flatbuffers::String>> none;
             return user_fbs::CreateReportUserRequestDirect(b, "u-3", "spam", nullptr, &none);
         }),
         WrapAs<user_fbs::ReportUserRequest>,
         {{"content_type", "ReportUserRequest"}, {"content", {{"offender_id", "u-3"}, {"offense", "spam"}, {"chats", Json::array()}}}}},
        {"warning",
         Writer<user_fbs::ModerateUserRequest>([](B& b) {
             // Warn is the default resolution, so the expected JSON has no key for it.
             return user_fbs::CreateModerateUserRequestDirect(b, "u-3", "spam", user_fbs::ResolutionType::Warn);
         }),
         WrapAs<user_fbs::ModerateUserRequest>, {{"content_type", "ModerateUserRequest"}, {"content", {{"offender_id", "u-3"}, {"offense", "spam"}}}}},
        {"contact matching off",
         Writer<user_fbs::UpdatePrivacySettingsRequest>([](B& b) {
             // Switching a setting off writes no value, because false is the default. The name in
             // updated_fields is what distinguishes "turned off" from "not touched".
             return UserRequests::UpdatePrivacySetting(b, user_fbs::PrivacySettingsField::ContactSyncEnabled, false);
         }),
         WrapAs<user_fbs::UpdatePrivacySettingsRequest>,
         {{"content_type", "UpdatePrivacySettingsRequest"}, {"content", {{"updated_fields", {"ContactSyncEnabled"}}}}}},
        {"find me on",
         Writer<user_fbs::UpdatePrivacySettingsRequest>([](B& b) {
             // Here the value differs from its default, so the field itself appears next to its
             // name in updated_fields.
             return UserRequests::UpdatePrivacySetting(b, user_fbs::PrivacySettingsField::FriendsCanFindMe, true);
         }),
         WrapAs<user_fbs::UpdatePrivacySettingsRequest>,
         {{"content_type", "UpdatePrivacySettingsRequest"}, {"content", {{"updated_fields", {"FriendsCanFindMe"}}, {"friends_can_find_me", true}}}}},
        {"contacts, first page", Writer<user_fbs::FindFriendsRequest>([](B& b) { return UserRequests::FindContacts(b, std::nullopt); }),
         WrapAs<user_fbs::FindFriendsRequest>, {{"content_type", "FindFriendsRequest"}, {"content", {{"query", ""}}}}},
        {"recommendations", Writer<user_fbs::FindFriendsRequest>([](B& b) { return UserRequests::FindRecommended(b); }),
         WrapAs<user_fbs::FindFriendsRequest>, {{"content_type", "FindFriendsRequest"}, {"content", {{"type", "Recommended"}}}}},
        {"setting off",
         Writer<user_fbs::SetNotificationSettingsRequest>([](B& b) {
             // The entries are built before the request because FlatBuffers cannot start a table
             // while another is open. Off is the default value, so "likes" decodes to its
             // identifier alone, while "follows" keeps FromFollows.
             std::vector<flatbuffers::Offset<user_fbs::SetNotificationSettingValue>> values{
                 user_fbs::CreateSetNotificationSettingValueDirect(b, "likes", fbs::user::NotificationSettingValue::Off),
                 user_fbs::CreateSetNotificationSettingValueDirect(b, "follows", fbs::user::NotificationSettingValue::FromFollows)};
             // The first flag is true and appears as push_enabled; the second is false, equals its
             // default and is left out.
             return user_fbs::CreateSetNotificationSettingsRequestDirect(b, true, false, &values);
         }),
         WrapAs<user_fbs::SetNotificationSettingsRequest>,
         {{"content_type", "SetNotificationSettingsRequest"},
          {"content", {{"push_enabled", true},
                       {"values", {{{"identifier", "likes"}}, {{"identifier", "follows"}, {"value", "FromFollows"}}}}}}}},
        {"quest notification off",
         Writer<user_fbs::SetContentNotificationRequest>([](B& b) {
             // The closing false is the default and disappears, so turning a notification off is
             // expressed by the absence of the flag.
             return user_fbs::CreateSetContentNotificationRequestDirect(b, user_fbs::ContentNotificationType::Quest, "uc-1", false);
         }),
         WrapAs<user_fbs::SetContentNotificationRequest>,
         {{"content_type", "SetContentNotificationRequest"}, {"content", {{"type", "Quest"}, {"content_id", "uc-1"}}}}},
        {"chapter 0 quest 0", Writer<user_fbs::ClaimQuestV2Request>([](B& b) { return UserRequests::ClaimQuest(b, "uc-1", 0, 0); }),
         WrapAs<user_fbs::ClaimQuestV2Request>,
         {{"content_type", "ClaimQuestV2Request"},
          {"content", {{"user_campaign_id", "uc-1"}, {"chapter_idx", Json::object()}, {"quest_idx", Json::object()}}}}},
        {"pin a room",
         Writer<user_fbs::SetObjectPinRequest>([](B& b) { return user_fbs::CreateSetObjectPinRequestDirect(b, "r-1"); }),
         WrapAs<user_fbs::SetObjectPinRequest>, {{"content_type", "SetObjectPinRequest"}, {"content", {{"object_id", "r-1"}}}}},
        {"unpin a comment",
         Writer<user_fbs::SetObjectPinRequest>([](B& b) {
             // Sets every field that the room case above leaves at its default or null, so all
             // four keys must appear.
             return user_fbs::CreateSetObjectPinRequestDirect(b, "c-1", user_fbs::ObjectPinType::Comment, true, "p-1");
         }),
         WrapAs<user_fbs::SetObjectPinRequest>,
         {{"content_type", "SetObjectPinRequest"},
          {"content", {{"object_id", "c-1"}, {"object_type", "Comment"}, {"unpin", true}, {"parent_id", "p-1"}}}}},
        {"home widgets",
         Writer<user_fbs::GetVWWidgetsRequest>([](B& b) { return user_fbs::CreateGetVWWidgetsRequestDirect(b, user_fbs::WidgetCategory::Home); }),
         WrapAs<user_fbs::GetVWWidgetsRequest>, {{"content_type", "GetVWWidgetsRequest"}, {"content", {{"category", "Home"}}}}},
        {"free streak restore",
         Writer<user_fbs::streak::RestoreStreakRequest>([](B& b) { return user_fbs::streak::CreateRestoreStreakRequestDirect(b, "s-1"); }),
         WrapAs<user_fbs::streak::RestoreStreakRequest>,
         {{"content_type", "streak_RestoreStreakRequest"}, {"content", {{"streak_id", "s-1"}}}}},
        {"invite link without a gift",
         Writer<user_fbs::invite::CreateInviteLinkRequest>([&](B& b) { return UserRequests::CreateInviteLink(b, noGift); }),
         WrapAs<user_fbs::invite::CreateInviteLinkRequest>,
         {{"content_type", "invite_CreateInviteLinkRequest"}, {"content", {{"rewards", Json::array()}}}}},
        {"lost pin", Writer<user_fbs::pin::DisableLostPinRequest>([](B& b) { return user_fbs::pin::CreateDisableLostPinRequest(b); }),
         WrapAs<user_fbs::pin::DisableLostPinRequest>, {{"content_type", "pin_DisableLostPinRequest"}, {"content", Json::object()}}},
        {"badge shown", Writer<user_fbs::SetQLPlusBadgeRequest>([](B& b) { return user_fbs::CreateSetQLPlusBadgeRequest(b, true); }),
         WrapAs<user_fbs::SetQLPlusBadgeRequest>, {{"content_type", "SetQLPlusBadgeRequest"}, {"content", Json::object()}}},
        {"badge hidden", Writer<user_fbs::SetQLPlusBadgeRequest>([](B& b) { return user_fbs::CreateSetQLPlusBadgeRequest(b, false); }),
         WrapAs<user_fbs::SetQLPlusBadgeRequest>, {{"content_type", "SetQLPlusBadgeRequest"}, {"content", {{"show", false}}}}},
        {"birthday",
         Writer<user_fbs::SetBirthdayRequest>([](B& b) {
             // A year below 1000 shows that the date is padded: year 987, month 3, day 5 must
             // become "0987-03-05", with four, two and two digits.
             return UserRequests::SetBirthday(b, "u-1", std::chrono::year(987) / 3 / 5);
         }),
         WrapAs<user_fbs::SetBirthdayRequest>,
         {{"content_type", "SetBirthdayRequest"}, {"content", {{"user_id", "u-1"}, {"birthday", "0987-03-05"}}}}},
        {"verification code",
         Writer<user_fbs::SendVerificationCodeRequest>([](B& b) { return UserRequests::SendVerificationCode(b, 44, "7700 900123"); }),
         WrapAs<user_fbs::SendVerificationCodeRequest>,
         {{"content_type", "SendVerificationCodeRequest"}, {"content", {{"phone_number", "+44 7700 900123"}}}}},
    };
    for (const Case& c : cases) {
        // Adds the case name to failures raised inside SendAndDecode too, which has no other means
        // of telling the cases apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendAndDecode(c.write, c.wrap), c.expected);
    }
}

// Required fields are checked while the table is being built, so an incomplete request fails in
// its Create call and not at the receiver. Each case omits at least one required field; the
// report, for example, has an offender but no offense.
TEST(UserRequestTest, MissingRequiredFieldsThrowBeforeAnythingIsFinished) {
    using B = flatbuffers::FlatBufferBuilder;
    // The functions return void, as the offset is of no interest when the call is expected to
    // throw.
    const std::pair<const char*, std::function<void(B&)>> cases[] = {
        {"block without user", [](B& b) { user_fbs::CreateBlockUserRequest(b); }},
        {"report without offense", [](B& b) { user_fbs::CreateReportUserRequestDirect(b, "u-1"); }},
        {"moderation without offense", [](B& b) { user_fbs::CreateModerateUserRequestDirect(b, "u-1"); }},
        {"restore without streak", [](B& b) { user_fbs::streak::CreateRestoreStreakRequest(b); }},
        {"invite link without rewards", [](B& b) { user_fbs::invite::CreateCreateInviteLinkRequest(b); }},
        {"registration without member", [](B& b) { user_fbs::CreateAddRegistrationRequest(b); }},
        {"setting value without identifier", [](B& b) { user_fbs::CreateSetNotificationSettingValue(b); }},
        {"activation without reward track", [](B& b) { user_fbs::CreateActivateCampaignRequestDirect(b, "c-1"); }},
    };
    for (const auto& [name, build] : cases) {
        // A new builder for each case, so that the second check below speaks about this failed
        // build alone.
        auto builder = FlatBufferBuilderPool::Get();
        EXPECT_THROW(build(*builder), FlatBufferCheckException) << name;
        // No buffer was finished: reading one is itself a failed check.
        EXPECT_THROW(builder->GetBufferPointer(), FlatBufferCheckException) << name;
    }
}

// Covers two limits: a page number has to fit the range 0 to 255, and a login kind has to have a
// matching registration.
TEST(UserRequestTest, PagesAndLoginKindsOutsideTheWireAreRefused) {
    flatbuffers::FlatBufferBuilder builder;
    // 255 is the last page accepted and 256 the first one refused. Without the check, narrowing
    // 256 to one byte would give 0 and ask for the first page.
    EXPECT_NO_THROW(UserRequests::OnlineFriends(builder, 255));
    EXPECT_THROW(UserRequests::OnlineFriends(builder, 256), base::ArgumentOutOfRangeException);
    EXPECT_THROW(UserRequests::OnlineFriends(builder, -1), base::ArgumentOutOfRangeException);

    const std::pair<http::AnyLoginType, std::optional<fbs::user::RegistrationType>> removals[] = {
        {http::AnyLoginType::LoginFacebook, fbs::user::RegistrationType::Facebook},
        {http::AnyLoginType::LoginSnapchat, fbs::user::RegistrationType::Snapchat},
        {http::AnyLoginType::LoginApple, fbs::user::RegistrationType::Apple},
        {http::AnyLoginType::LoginGoogle, fbs::user::RegistrationType::Google},
        {http::AnyLoginType::LoginPhoneNumber, fbs::user::RegistrationType::PhoneNumber},
        {http::AnyLoginType::LoginPassword, std::nullopt},
        {http::AnyLoginType::LoginDeviceId, std::nullopt},
    };
    for (const auto& [login, type] : removals)
        EXPECT_EQ(UserRequests::RegistrationTypeOf(login), type) << static_cast<int>(login);
    // The builder already holds bytes from the accepted page request, so the size is compared with
    // this earlier value and not with zero.
    const size_t before = builder.GetSize();
    // A phone number does have a registration type, yet it is refused here: its registration also
    // needs the number, which LinkPhoneNumber takes as an argument. A refusal returns an empty
    // optional and must leave the builder's size unchanged.
    EXPECT_FALSE(UserRequests::LinkProvider(builder, http::AnyLoginType::LoginPhoneNumber, "tok"));
    EXPECT_FALSE(UserRequests::LinkProvider(builder, http::AnyLoginType::LoginPassword, "tok"));
    EXPECT_EQ(builder.GetSize(), before);
    // The expected numbers are the union tags as sent, written out so that renumbering the schema
    // cannot go unnoticed.
    const std::pair<http::AnyLoginType, int> links[] = {
        {http::AnyLoginType::LoginFacebook, 2}, {http::AnyLoginType::LoginSnapchat, 3},
        {http::AnyLoginType::LoginApple, 4}, {http::AnyLoginType::LoginGoogle, 7}};
    for (const auto& [login, tag] : links) {
        // Each link gets its own builder because a buffer can be finished only once. It also has
        // to outlive the request pointer, which points into its memory.
        flatbuffers::FlatBufferBuilder b;
        b.Finish(*UserRequests::LinkProvider(b, login, "tok"));
        const auto* request = flatbuffers::GetRoot<user_fbs::AddRegistrationRequest>(b.GetBufferPointer());
        EXPECT_EQ(static_cast<int>(request->content_type()), tag);
    }
}

}  // namespace
}  // namespace ql
