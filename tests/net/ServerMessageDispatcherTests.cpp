// Server messages raised as typed signals: every member of every content
// union, the room test of room events, the not-handled failures, and what a
// kept view owns. Frames are built here, as the server writes them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "base/Exceptions.h"
#include "core/Signal.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/Crew_generated.h"
#include "protocol/Events_generated.h"
#include "protocol/Feed_generated.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Gzip.h"
#include "protocol/Inbox_generated.h"
#include "protocol/Networking_generated.h"
#include "protocol/Notification_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/Room_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/ServerMessage.h"
#include "protocol/Shop_generated.h"
#include "protocol/System_generated.h"
#include "protocol/User_generated.h"
#include "protocol/World_generated.h"

namespace ql {
namespace {

using fbs::networking::socket::ServerServiceType;
namespace socket = fbs::networking::socket;
namespace user = fbs::networking::socket::user;
namespace system = fbs::networking::socket::system;
namespace feed = fbs::networking::socket::feed;
namespace inbox = fbs::networking::socket::inbox;
namespace notification = fbs::networking::socket::notification;
namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;
namespace shop = fbs::networking::socket::shop;
namespace crew = fbs::networking::socket::crew;
namespace events = fbs::networking::socket::events;
namespace world = fbs::networking::socket::world;

// The room the room layer reports: none, or a room with an instance id (which
// may itself be absent).
std::optional<std::optional<std::string>> g_currentRoom;

// The dispatcher calls this hook to learn the current room, and it answers from g_currentRoom.
// False means there is no room, and instanceId is left as the caller passed it; true with nullopt
// means a room that has no instance id. The view handed out points into the string held by
// g_currentRoom, so it is valid until that variable is next assigned or reset.
bool CurrentRoom(std::optional<std::string_view>& instanceId) {
    // This tests the outer optional, which says whether there is a room at all. The inner one is
    // looked at further down, so "no room" and "a room without an instance id" reach the
    // dispatcher as different answers.
    if (!g_currentRoom)
        return false;
    // The first dereference reaches the inner optional, and its presence, not its text, picks the
    // branch; the second reaches the string itself. An instance id of "" would therefore be
    // reported as present and empty, not as absent.
    instanceId = *g_currentRoom ? std::optional<std::string_view>(**g_currentRoom) : std::nullopt;
    return true;
}

// Puts CurrentRoom in place around each test of the suite. The hook is set through a static call
// on the dispatcher, so it would outlast the test object if TearDown did not take it out. A test
// steers the room layer by assigning g_currentRoom; since the hook reads that variable when it is
// called, a change takes effect with the next dispatch.
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this reset a room set by one test would still be current in the next. Tests that
        // want a room event to be heard have to set a room themselves, and the one that expects an
        // unreadable room event to be dropped relies on there being none.
        g_currentRoom.reset();
        ServerMessageDispatcher::SetCurrentRoomHook(&CurrentRoom);
    }
    // Passing nullptr removes the hook, which the dispatcher treats as having no current room. One
    // test already removes it in its body; removing it a second time here changes nothing.
    void TearDown() override { ServerMessageDispatcher::SetCurrentRoomHook(nullptr); }
};

// Names the two services whose content carries a room id at slot 0. ContentPayload asks this
// before it writes the id, so a RoomId given for another service, as the table-driven tests do for
// every row, does not end up in that service's content table.
bool HasRoomId(ServerServiceType type) {
    return type == ServerServiceType::Room || type == ServerServiceType::IsoRoom;
}

// The world service's content also starts at slot 1; its slot 0 is not ours.
bool UnionAtSlotOne(ServerServiceType type) {
    // World shares the position of the union with the room services but not the room id. Keeping
    // the two questions apart lets ContentPayload move the union for World and still leave slot 0
    // unset.
    return HasRoomId(type) || type == ServerServiceType::World;
}

// What ContentPayload is to write. It is an aggregate with defaults, so a braced list may stop
// early: {35} is tag 35 with a table and no room id, {1, false} is tag 1 without its table, and
// {2, true, "instance-1"} names the room as well. The order of the fields is part of how the tests
// use it, so a new field belongs at the end.
struct Content {
    // The union's type tag. Zero is the NONE entry of a FlatBuffers union, and the cases with tag
    // 0 expect the dispatcher to refuse it by that name.
    uint8_t Tag = 0;
    // False leaves out the union's value while the tag still names a member, which is the
    // malformed content that has to fail with FlatBufferCheckException.
    bool WithTable = true;
    // Absent and empty are different contents: nullopt leaves the field out of the table, while ""
    // would write an empty string. The room test compares this value with the instance id the hook
    // reports.
    std::optional<std::string> RoomId;
};

// A ServerContent as the server writes it: the room services put the room id
// at slot 0 and the union at slots 1 and 2, the others the union at 0 and 1.
std::vector<uint8_t> ContentPayload(ServerServiceType type, const Content& content) {
    // FlatBuffers forbids starting a table or string while another table is open, so the member
    // table and the room id string are both finished before the content table is started. Moving
    // either one below StartTable would trip the builder's nesting assertion.
    flatbuffers::FlatBufferBuilder builder;
    flatbuffers::Offset<void> table;
    // The member's table has no fields at all. One such table can serve for the many member types
    // because a missing field is legal and reads as its default; tests that need a field value
    // build their content themselves.
    if (content.WithTable)
        table = flatbuffers::Offset<void>(builder.EndTable(builder.StartTable()));
    flatbuffers::Offset<flatbuffers::String> roomId;
    // The string is created for whichever service is asked for, but it is linked into the content
    // table further down just for the room services. For the others it stays in the buffer with
    // nothing pointing to it, which a reader does not notice.
    if (content.RoomId)
        roomId = builder.CreateString(*content.RoomId);
    const auto start = builder.StartTable();
    // FlatBuffers addresses field slot n by the vtable offset 4 + 2n. With the union at slot 1, as
    // for Room, IsoRoom and World, the tag is at 4 + 2 = 6 and the value at 8; with the union at
    // slot 0 the tag is at 4 and the value at 6. A union takes two neighbouring slots, the tag
    // first, hence the first + 2 for the value.
    const flatbuffers::voffset_t first = UnionAtSlotOne(type) ? 6 : 4;
    // AddOffset writes nothing for a null offset, so with WithTable false the field is simply
    // missing. The room id below depends on the same rule when Content has none. Offsets go in
    // before the one-byte tag because writing larger fields first keeps the padding in the table
    // small.
    builder.AddOffset(first + 2, table);
    if (HasRoomId(type))
        builder.AddOffset(4, roomId);
    // The last argument is the field's default, and the builder leaves out a value equal to it.
    // Tag 0 is therefore not stored, and the reader sees 0 because the field is missing; the value
    // written above stays in place, so such a content has a table but no member type.
    builder.AddElement<uint8_t>(first, content.Tag, 0);
    builder.Finish(flatbuffers::Offset<void>(builder.EndTable(start)));
    // The bytes are copied out because the builder frees its memory at the end of the function.
    // The braces pick the vector's iterator-pair constructor: two pointers cannot be read as a
    // list of uint8_t elements.
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// Wraps a payload in the ServerMessage envelope. The payload is a finished FlatBuffer of its own,
// carried as a plain byte vector, so it can be garbage while the envelope around it is well
// formed; the tests of refused and ignored payloads build on that. A payload or id of nullopt
// leaves the field out, which is not the same as an empty one.
ServerFrame Frame(ServerServiceType type, const std::optional<std::vector<uint8_t>>& payload,
                  const std::optional<std::string>& id = std::nullopt, uint32_t sequence = 0) {
    flatbuffers::FlatBufferBuilder builder;
    // As with the content table, the byte vector and the id string have to be complete before
    // CreateServerMessage opens the envelope table. A default-constructed offset is null, and the
    // generated create function skips null offsets, which is how nullopt turns into a missing
    // field.
    const auto payloadOffset =
        payload ? builder.CreateVector(*payload) : flatbuffers::Offset<flatbuffers::Vector<uint8_t>>();
    const auto idOffset = id ? builder.CreateString(*id) : flatbuffers::Offset<flatbuffers::String>();
    builder.Finish(socket::CreateServerMessage(builder, idOffset, type, payloadOffset, sequence));
    // FromInflated takes the envelope as it is after decompression, so the tests built on Frame do
    // not pass through gzip. The inflater has a test of its own, which uses EnvelopeBytes and
    // Gzipped instead.
    return ServerFrame::FromInflated(
        {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()});
}

// The usual way to build a well-formed message: the content is laid out for the same service that
// the envelope names, which matters because the place of the union depends on it. The sequence
// stays at 0; a test that looks at it calls Frame directly.
ServerFrame ContentFrame(ServerServiceType type, const Content& content,
                         const std::optional<std::string>& id = std::nullopt) {
    return Frame(type, ContentPayload(type, content), id);
}

// Listens to ServerMessage<T> while alive and records what it hears.
template <class T>
class Recorder {
public:
    // The listener captures this, so a recorder has to stay where it was constructed for as long
    // as it is registered. Registration happens in the constructor body, when the counters and the
    // list are already initialised, so a message could be recorded from the first moment on.
    Recorder()
        : _listener([this](const ServerMessage<T>& message) {
              ++Count;
              // The id is copied into a string of its own, so the record does not lean on whatever
              // storage the message's id refers to. An absent id is recorded as nullopt, which
              // keeps it apart from an empty one and keeps Ids the same length as Count.
              Ids.push_back(message.Id ? std::optional<std::string>(std::string(*message.Id)) : std::nullopt);
              // Keeps the latest message itself. Tests read Last.Content after Dispatch has
              // returned and the temporary frame is gone, so they also check that a copied message
              // still holds the bytes its content points into.
              Last = message;
          }) {
        Signal<ServerMessage<T>>::AddListener(_listener);
    }
    // Taking the listener off the signal here ties registration to scope. It also covers the cases
    // where Dispatch throws: unwinding destroys the recorder, so no listener with a dangling this
    // stays behind to be called by a later test.
    ~Recorder() { Signal<ServerMessage<T>>::RemoveListener(_listener); }

    int Count = 0;
    // One entry for each message heard, in the order of arrival; nullopt marks a message that had
    // no id.
    std::vector<std::optional<std::string>> Ids;
    // Default-constructed until the first message arrives, so a test has to make sure that Count
    // is at least 1 before it follows Last.Content. The tests here do that with ASSERT_EQ.
    ServerMessage<T> Last;

private:
    // The same delegate object is passed to AddListener and RemoveListener. It is the last member,
    // so the fields its lambda writes to are constructed before it and destroyed after it.
    SignalDelegate<ServerMessage<T>> _listener;
};

// A plain copy of what a Recorder heard, which can outlive it. Having no template parameter, it
// gives the instances of Raised one common return type, and so lets tests keep them in a table of
// function pointers.
struct Heard {
    int Count;
    std::optional<std::string> Id;
};

// Listens for T during exactly one dispatch and reports what arrived. T does not appear in the
// parameters, so callers have to name it. Taking &Raised<T> hides the message type behind the
// signature Heard(const ServerFrame&), which is how rows for unrelated tables fit in one array. If
// Dispatch throws, the exception goes on to the caller and the recorder unregisters itself on the
// way.
template <class T>
Heard Raised(const ServerFrame& frame) {
    Recorder<T> recorder;
    ServerMessageDispatcher::Dispatch(frame);
    // With nothing heard Ids is empty and calling back() on it would be undefined, hence the
    // check. A missing Id in the result can mean either that nothing was raised or that the
    // message had no id, so Count has to be looked at as well.
    return {recorder.Count, recorder.Ids.empty() ? std::nullopt : recorder.Ids.back()};
}

// One expected union member: the service and tag that select it and the generated table type it
// has to carry. The rows are written out by hand, separately from the dispatcher's own mapping, so
// a tag that moves or a type that is swapped on one side shows up as a difference. Tags may have
// gaps, as User 68 and Shop 4 do, and the gaps have no row.
struct MemberRow {
    ServerServiceType Service;
    // Held as int so that it pairs with the service number in the set of rows already seen and
    // prints as a number; it is narrowed to uint8_t where it is passed to the dispatcher.
    int Tag;
    // Points to a typeid result, which lives until the program ends. Two type_info objects for the
    // same type need not have the same address, so the test compares them through std::type_index
    // and not by pointer.
    const std::type_info* Table;
    // A label for the failure trace; no check depends on it. A table from a nested or foreign
    // namespace has that namespace as a prefix, so world::LeaveRoomResponse in the Room union
    // reads world_LeaveRoomResponse.
    const char* Member;
};

// The members of the content unions by service, in tag order.
const MemberRow kMembers[] = {
    {ServerServiceType::User, 1, &typeid(user::GetUserProfileResponse), "GetUserProfileResponse"},
    {ServerServiceType::User, 2, &typeid(user::SetUserOutfitResponse), "SetUserOutfitResponse"},
    {ServerServiceType::User, 3, &typeid(user::UpdateProfileResponse), "UpdateProfileResponse"},
    {ServerServiceType::User, 4, &typeid(user::GetActivitiesResponse), "GetActivitiesResponse"},
    {ServerServiceType::User, 5, &typeid(user::BlockUserResponse), "BlockUserResponse"},
    {ServerServiceType::User, 6, &typeid(user::SetPushTokenResponse), "SetPushTokenResponse"},
    {ServerServiceType::User, 7, &typeid(user::GetOnlineFriendsResponse), "GetOnlineFriendsResponse"},
    {ServerServiceType::User, 8, &typeid(user::SetPasswordResponse), "SetPasswordResponse"},
    {ServerServiceType::User, 9, &typeid(user::SetSettingsResponse), "SetSettingsResponse"},
    {ServerServiceType::User, 10, &typeid(user::GetRecentUsersResponse), "GetRecentUsersResponse"},
    {ServerServiceType::User, 11, &typeid(user::GetBatchUsersResponse), "GetBatchUsersResponse"},
    {ServerServiceType::User, 12, &typeid(user::InventoryChangeEvent), "InventoryChangeEvent"},
    {ServerServiceType::User, 13, &typeid(user::HomeInventoryUpdateEvent), "HomeInventoryUpdateEvent"},
    {ServerServiceType::User, 14, &typeid(user::AddStorefrontListingResponse),
     "AddStorefrontListingResponse"},
    {ServerServiceType::User, 15, &typeid(user::BuyStorefrontListingSlotResponse),
     "BuyStorefrontListingSlotResponse"},
    {ServerServiceType::User, 16, &typeid(user::RemoveStorefrontListingResponse),
     "RemoveStorefrontListingResponse"},
    {ServerServiceType::User, 17, &typeid(user::GetStorefrontResponse), "GetStorefrontResponse"},
    {ServerServiceType::User, 18, &typeid(user::ConnectFacebookResponse), "ConnectFacebookResponse"},
    {ServerServiceType::User, 19, &typeid(user::ReportUserResponse), "ReportUserResponse"},
    {ServerServiceType::User, 20, &typeid(user::ModerateUserResponse), "ModerateUserResponse"},
    {ServerServiceType::User, 21, &typeid(user::GetModerationHistoryResponse),
     "GetModerationHistoryResponse"},
    {ServerServiceType::User, 22, &typeid(user::AckInventoryChangeResponse), "AckInventoryChangeResponse"},
    {ServerServiceType::User, 23, &typeid(user::GetDailyRewardResponse), "GetDailyRewardResponse"},
    {ServerServiceType::User, 24, &typeid(user::QuestUpdatedEvent), "QuestUpdatedEvent"},
    {ServerServiceType::User, 25, &typeid(user::AutocompleteUsersResponse), "AutocompleteUsersResponse"},
    {ServerServiceType::User, 26, &typeid(user::AdvertiseStorefrontListingResponse),
     "AdvertiseStorefrontListingResponse"},
    {ServerServiceType::User, 27, &typeid(user::StartTutorialResponse), "StartTutorialResponse"},
    {ServerServiceType::User, 28, &typeid(user::StartTutorialEvent), "StartTutorialEvent"},
    {ServerServiceType::User, 29, &typeid(user::FinishTutorialResponse), "FinishTutorialResponse"},
    {ServerServiceType::User, 30, &typeid(user::ClaimQuestResponse), "ClaimQuestResponse"},
    {ServerServiceType::User, 31, &typeid(user::CampaignUpdatedEvent), "CampaignUpdatedEvent"},
    {ServerServiceType::User, 32, &typeid(user::NotifyQuestActionResponse), "NotifyQuestActionResponse"},
    {ServerServiceType::User, 33, &typeid(user::NotifyDailyCampaignExpiredResponse),
     "NotifyDailyCampaignExpiredResponse"},
    {ServerServiceType::User, 34, &typeid(user::AddSavedOutfitResponse), "AddSavedOutfitResponse"},
    {ServerServiceType::User, 35, &typeid(user::GetSavedOutfitsResponse), "GetSavedOutfitsResponse"},
    {ServerServiceType::User, 36, &typeid(user::RemoveSavedOutfitResponse), "RemoveSavedOutfitResponse"},
    {ServerServiceType::User, 37, &typeid(user::GetMiniProfileResponse), "GetMiniProfileResponse"},
    {ServerServiceType::User, 38, &typeid(user::AddRegistrationResponse), "AddRegistrationResponse"},
    {ServerServiceType::User, 39, &typeid(user::RemoveRegistrationResponse), "RemoveRegistrationResponse"},
    {ServerServiceType::User, 40, &typeid(user::RegistrationPopupEvent), "RegistrationPopupEvent"},
    {ServerServiceType::User, 41, &typeid(user::GetActivitiesResponseV2), "GetActivitiesResponseV2"},
    {ServerServiceType::User, 42, &typeid(user::ChangeUsernameResponse), "ChangeUsernameResponse"},
    {ServerServiceType::User, 43, &typeid(user::GetChangeUsernameInfoResponse),
     "GetChangeUsernameInfoResponse"},
    {ServerServiceType::User, 44, &typeid(user::CheckChangeUsernameResponse), "CheckChangeUsernameResponse"},
    {ServerServiceType::User, 45, &typeid(user::pin::DisablePinResponse), "pin_DisablePinResponse"},
    {ServerServiceType::User, 46, &typeid(user::pin::EnablePinResponse), "pin_EnablePinResponse"},
    {ServerServiceType::User, 47, &typeid(user::pin::AuthPinResponse), "pin_AuthPinResponse"},
    {ServerServiceType::User, 48, &typeid(user::pin::DisableLostPinResponse), "pin_DisableLostPinResponse"},
    {ServerServiceType::User, 49, &typeid(user::SetBirthdayResponse), "SetBirthdayResponse"},
    {ServerServiceType::User, 50, &typeid(user::AgePromptEvent), "AgePromptEvent"},
    {ServerServiceType::User, 51, &typeid(user::AckWarningMessageResponse), "AckWarningMessageResponse"},
    {ServerServiceType::User, 52, &typeid(user::WarningEvent), "WarningEvent"},
    {ServerServiceType::User, 53, &typeid(user::tidepass::CollectTidePassRewardResponse),
     "tidepass_CollectTidePassRewardResponse"},
    {ServerServiceType::User, 54, &typeid(user::tidepass::PurchaseTierResponse),
     "tidepass_PurchaseTierResponse"},
    {ServerServiceType::User, 55, &typeid(user::tidepass::TidePassSeasonUpdateEvent),
     "tidepass_TidePassSeasonUpdateEvent"},
    {ServerServiceType::User, 56, &typeid(user::UserFeatureUpdateEvent), "UserFeatureUpdateEvent"},
    {ServerServiceType::User, 57, &typeid(user::CreateWebLoginTokenResponse), "CreateWebLoginTokenResponse"},
    {ServerServiceType::User, 58, &typeid(user::SubmitNPSResponse), "SubmitNPSResponse"},
    {ServerServiceType::User, 59, &typeid(user::MuteEvent), "MuteEvent"},
    {ServerServiceType::User, 60, &typeid(user::SetObjectPinResponse), "SetObjectPinResponse"},
    {ServerServiceType::User, 61, &typeid(user::GetCreatedItemsResponse), "GetCreatedItemsResponse"},
    {ServerServiceType::User, 62, &typeid(user::GetUserCreationsResponse), "GetUserCreationsResponse"},
    {ServerServiceType::User, 63, &typeid(user::SetProfileBackgroundResponse),
     "SetProfileBackgroundResponse"},
    {ServerServiceType::User, 64, &typeid(user::GetInventoryResponse), "GetInventoryResponse"},
    {ServerServiceType::User, 65, &typeid(user::SetAdIdentifiersResponse), "SetAdIdentifiersResponse"},
    {ServerServiceType::User, 66, &typeid(user::GetUnseenIndicatorsResponse), "GetUnseenIndicatorsResponse"},
    {ServerServiceType::User, 67, &typeid(user::ShowSourceAttributionPopupEvent),
     "ShowSourceAttributionPopupEvent"},
    {ServerServiceType::User, 69, &typeid(user::SetQLPlusBadgeResponse), "SetQLPlusBadgeResponse"},
    {ServerServiceType::User, 70, &typeid(user::UpdateSavedOutfitResponse), "UpdateSavedOutfitResponse"},
    {ServerServiceType::User, 71, &typeid(user::GetAccountDeletionResponse), "GetAccountDeletionResponse"},
    {ServerServiceType::User, 72, &typeid(user::CreateAccountDeletionResponse),
     "CreateAccountDeletionResponse"},
    {ServerServiceType::User, 73, &typeid(user::UpdateAccountDeletionResponse),
     "UpdateAccountDeletionResponse"},
    {ServerServiceType::User, 74, &typeid(user::GetNotificationSettingsResponse),
     "GetNotificationSettingsResponse"},
    {ServerServiceType::User, 75, &typeid(user::SetNotificationSettingsResponse),
     "SetNotificationSettingsResponse"},
    {ServerServiceType::User, 76, &typeid(user::ShowSurveyEvent), "ShowSurveyEvent"},
    {ServerServiceType::User, 77, &typeid(user::ReplySurveyResponse), "ReplySurveyResponse"},
    {ServerServiceType::User, 78, &typeid(user::GetPrivacySettingsResponse), "GetPrivacySettingsResponse"},
    {ServerServiceType::User, 79, &typeid(user::UpdatePrivacySettingsResponse),
     "UpdatePrivacySettingsResponse"},
    {ServerServiceType::User, 80, &typeid(user::DeleteContactsResponse), "DeleteContactsResponse"},
    {ServerServiceType::User, 81, &typeid(user::UpdateContactsResponse), "UpdateContactsResponse"},
    {ServerServiceType::User, 82, &typeid(user::FindFriendsResponse), "FindFriendsResponse"},
    {ServerServiceType::User, 83, &typeid(user::RemoveFriendSuggestionResponse),
     "RemoveFriendSuggestionResponse"},
    {ServerServiceType::User, 84, &typeid(user::SendVerificationCodeResponse),
     "SendVerificationCodeResponse"},
    {ServerServiceType::User, 85, &typeid(user::VerifyPhoneNumberResponse), "VerifyPhoneNumberResponse"},
    {ServerServiceType::User, 86, &typeid(user::GetPinnedObjectsResponse), "GetPinnedObjectsResponse"},
    {ServerServiceType::User, 87, &typeid(user::GetHomeConfigurationResponse),
     "GetHomeConfigurationResponse"},
    {ServerServiceType::User, 88, &typeid(user::HomeWidgetsUpdatedEvent), "HomeWidgetsUpdatedEvent"},
    {ServerServiceType::User, 89, &typeid(user::UpdateCharacterInventoryResponse),
     "UpdateCharacterInventoryResponse"},
    {ServerServiceType::User, 90, &typeid(user::SetContentNotificationResponse),
     "SetContentNotificationResponse"},
    {ServerServiceType::User, 91, &typeid(user::CampaignV2UpdatedEvent), "CampaignV2UpdatedEvent"},
    {ServerServiceType::User, 92, &typeid(user::ActivateCampaignResponse), "ActivateCampaignResponse"},
    {ServerServiceType::User, 93, &typeid(user::ClaimQuestV2Response), "ClaimQuestV2Response"},
    {ServerServiceType::User, 94, &typeid(user::OpenDeeplinkEvent), "OpenDeeplinkEvent"},
    {ServerServiceType::User, 95, &typeid(user::UpdateGenderResponse), "UpdateGenderResponse"},
    {ServerServiceType::User, 96, &typeid(user::UseContainerResponse), "UseContainerResponse"},
    {ServerServiceType::User, 97, &typeid(user::GetVWWidgetsResponse), "GetVWWidgetsResponse"},
    {ServerServiceType::User, 98, &typeid(user::VWWidgetsUpdatedEvent), "VWWidgetsUpdatedEvent"},
    {ServerServiceType::User, 99, &typeid(user::GetCampaignInfoResponse), "GetCampaignInfoResponse"},
    {ServerServiceType::User, 100, &typeid(user::GenerateVerifyAgeUrlResponse),
     "GenerateVerifyAgeUrlResponse"},
    {ServerServiceType::User, 101, &typeid(user::GetUserAccountStatusResponse),
     "GetUserAccountStatusResponse"},
    {ServerServiceType::User, 102, &typeid(user::UserAccountStatusUpdatedEvent),
     "UserAccountStatusUpdatedEvent"},
    {ServerServiceType::User, 103, &typeid(user::GetBlockedUsersResponse), "GetBlockedUsersResponse"},
    {ServerServiceType::User, 104, &typeid(user::SetObjectFavoriteResponse), "SetObjectFavoriteResponse"},
    {ServerServiceType::User, 105, &typeid(user::GetDescriptorsResponse), "GetDescriptorsResponse"},
    {ServerServiceType::User, 106, &typeid(user::DescriptorsUpdatedEvent), "DescriptorsUpdatedEvent"},
    {ServerServiceType::User, 107, &typeid(user::AgeVerificationChangedEvent), "AgeVerificationChangedEvent"},
    {ServerServiceType::User, 108, &typeid(user::streak::RestoreStreakResponse),
     "streak_RestoreStreakResponse"},
    {ServerServiceType::User, 109, &typeid(user::RenameCharacterResponse), "RenameCharacterResponse"},
    {ServerServiceType::User, 110, &typeid(user::SmsNotificationPopupEvent), "SmsNotificationPopupEvent"},
    {ServerServiceType::User, 111, &typeid(user::invite::GetUserInvitesResponse),
     "invite_GetUserInvitesResponse"},
    {ServerServiceType::User, 112, &typeid(user::invite::CreateInviteLinkResponse),
     "invite_CreateInviteLinkResponse"},
    {ServerServiceType::User, 113, &typeid(user::invite::GetInviteStatusResponse),
     "invite_GetInviteStatusResponse"},
    {ServerServiceType::User, 114, &typeid(user::invite::GetInviteGiftsResponse),
     "invite_GetInviteGiftsResponse"},
    {ServerServiceType::User, 115, &typeid(user::invite::ClaimReferralRewardResponse),
     "invite_ClaimReferralRewardResponse"},
    {ServerServiceType::User, 116, &typeid(user::invite::ReferralRewardClaimableEvent),
     "invite_ReferralRewardClaimableEvent"},
    {ServerServiceType::User, 117, &typeid(user::SendVerificationEmailResponse),
     "SendVerificationEmailResponse"},
    {ServerServiceType::User, 118, &typeid(user::EmailVerifiedEvent), "EmailVerifiedEvent"},
    {ServerServiceType::System, 1, &typeid(system::UpdateClientMetadataQuestion),
     "UpdateClientMetadataQuestion"},
    {ServerServiceType::System, 2, &typeid(system::SessionMetadataEvent), "SessionMetadataEvent"},
    {ServerServiceType::System, 3, &typeid(system::SpectatorSessionMetadataEvent),
     "SpectatorSessionMetadataEvent"},
    {ServerServiceType::System, 4, &typeid(system::ConnectionInfoEvent), "ConnectionInfoEvent"},
    {ServerServiceType::Feed, 1, &typeid(feed::GetTimelineResponse), "GetTimelineResponse"},
    {ServerServiceType::Feed, 2, &typeid(feed::GetCommentsResponse), "GetCommentsResponse"},
    {ServerServiceType::Feed, 3, &typeid(feed::GetPostsResponse), "GetPostsResponse"},
    {ServerServiceType::Feed, 4, &typeid(feed::CreateCommentResponse), "CreateCommentResponse"},
    {ServerServiceType::Feed, 5, &typeid(feed::CreatePostResponse), "CreatePostResponse"},
    {ServerServiceType::Feed, 6, &typeid(feed::DeletePostResponse), "DeletePostResponse"},
    {ServerServiceType::Feed, 7, &typeid(feed::DeleteCommentResponse), "DeleteCommentResponse"},
    {ServerServiceType::Feed, 8, &typeid(feed::LikePostResponse), "LikePostResponse"},
    {ServerServiceType::Feed, 9, &typeid(feed::LikeCommentResponse), "LikeCommentResponse"},
    {ServerServiceType::Feed, 10, &typeid(feed::FollowUserResponse), "FollowUserResponse"},
    {ServerServiceType::Feed, 11, &typeid(feed::GetFollowsResponse), "GetFollowsResponse"},
    {ServerServiceType::Feed, 12, &typeid(feed::GetActiveRoomsResponse), "GetActiveRoomsResponse"},
    {ServerServiceType::Feed, 13, &typeid(feed::GetBatchFollowResponse), "GetBatchFollowResponse"},
    {ServerServiceType::Feed, 14, &typeid(feed::GetFriendsResponse), "GetFriendsResponse"},
    {ServerServiceType::Feed, 15, &typeid(feed::GetPostResponse), "GetPostResponse"},
    {ServerServiceType::Feed, 16, &typeid(feed::UserFollowedEvent), "UserFollowedEvent"},
    {ServerServiceType::Feed, 17, &typeid(feed::SearchRoomsResponse), "SearchRoomsResponse"},
    {ServerServiceType::Feed, 18, &typeid(feed::SearchUsersResponse), "SearchUsersResponse"},
    {ServerServiceType::Feed, 19, &typeid(feed::SearchTagsResponse), "SearchTagsResponse"},
    {ServerServiceType::Feed, 20, &typeid(feed::UploadMediaResponse), "UploadMediaResponse"},
    {ServerServiceType::Feed, 21, &typeid(feed::GetExplorePostsResponse), "GetExplorePostsResponse"},
    {ServerServiceType::Feed, 22, &typeid(feed::CreateRepostResponse), "CreateRepostResponse"},
    {ServerServiceType::Feed, 23, &typeid(feed::GetTaggedPostsResponse), "GetTaggedPostsResponse"},
    {ServerServiceType::Feed, 24, &typeid(feed::ReportFeedContentResponse), "ReportFeedContentResponse"},
    {ServerServiceType::Feed, 25, &typeid(feed::RespondToFollowRequestResponse),
     "RespondToFollowRequestResponse"},
    {ServerServiceType::Feed, 26, &typeid(feed::GetFollowRequestsResponse), "GetFollowRequestsResponse"},
    {ServerServiceType::Feed, 27, &typeid(feed::UserRequestedFollowEvent), "UserRequestedFollowEvent"},
    {ServerServiceType::Feed, 28, &typeid(feed::PromotePostResponse), "PromotePostResponse"},
    {ServerServiceType::Feed, 29, &typeid(feed::GetLikesResponse), "GetLikesResponse"},
    {ServerServiceType::Feed, 30, &typeid(feed::GetRepostsResponse), "GetRepostsResponse"},
    {ServerServiceType::Feed, 31, &typeid(feed::NewFeedNotificationEvent), "NewFeedNotificationEvent"},
    {ServerServiceType::Feed, 32, &typeid(feed::CreateUploadLinksResponse), "CreateUploadLinksResponse"},
    {ServerServiceType::Feed, 33, &typeid(feed::UpdatePostResponse), "UpdatePostResponse"},
    {ServerServiceType::Feed, 34, &typeid(feed::GetDesignContestResponse), "GetDesignContestResponse"},
    {ServerServiceType::Feed, 35, &typeid(feed::GetContestSubmissionsResponse),
     "GetContestSubmissionsResponse"},
    {ServerServiceType::Feed, 36, &typeid(feed::GetAnnouncementListResponse), "GetAnnouncementListResponse"},
    {ServerServiceType::Feed, 37, &typeid(feed::RemoveFollowerResponse), "RemoveFollowerResponse"},
    {ServerServiceType::Feed, 38, &typeid(feed::TranslateContentResponse), "TranslateContentResponse"},
    {ServerServiceType::Inbox, 1, &typeid(inbox::ConversationUpdateResponse), "ConversationUpdateResponse"},
    {ServerServiceType::Inbox, 2, &typeid(inbox::GetConversationsResponse), "GetConversationsResponse"},
    {ServerServiceType::Inbox, 3, &typeid(inbox::GetMessagesResponse), "GetMessagesResponse"},
    {ServerServiceType::Inbox, 4, &typeid(inbox::SendMessageResponse), "SendMessageResponse"},
    {ServerServiceType::Inbox, 5, &typeid(inbox::CreateConversationResponse), "CreateConversationResponse"},
    {ServerServiceType::Inbox, 6, &typeid(inbox::DeleteConversationResponse), "DeleteConversationResponse"},
    {ServerServiceType::Inbox, 7, &typeid(inbox::FindConversationResponse), "FindConversationResponse"},
    {ServerServiceType::Inbox, 8, &typeid(inbox::GetConversationResponse), "GetConversationResponse"},
    {ServerServiceType::Inbox, 9, &typeid(inbox::LeaveConversationResponse), "LeaveConversationResponse"},
    {ServerServiceType::Inbox, 10, &typeid(inbox::TypingIndicatorEvent), "TypingIndicatorEvent"},
    {ServerServiceType::Inbox, 11, &typeid(inbox::JoinConversationResponse), "JoinConversationResponse"},
    {ServerServiceType::Inbox, 12, &typeid(inbox::GetTradeResponse), "GetTradeResponse"},
    {ServerServiceType::Inbox, 13, &typeid(inbox::SetTradeOfferResponse), "SetTradeOfferResponse"},
    {ServerServiceType::Inbox, 14, &typeid(inbox::SetTraderStateResponse), "SetTraderStateResponse"},
    {ServerServiceType::Inbox, 15, &typeid(inbox::StartTradeResponse), "StartTradeResponse"},
    {ServerServiceType::Inbox, 16, &typeid(inbox::CancelTradeResponse), "CancelTradeResponse"},
    {ServerServiceType::Inbox, 17, &typeid(inbox::ClearGiftResponse), "ClearGiftResponse"},
    {ServerServiceType::Inbox, 18, &typeid(inbox::GetGiftsResponse), "GetGiftsResponse"},
    {ServerServiceType::Inbox, 19, &typeid(inbox::RedeemGiftResponse), "RedeemGiftResponse"},
    {ServerServiceType::Inbox, 20, &typeid(inbox::GiftsExpiringEvent), "GiftsExpiringEvent"},
    {ServerServiceType::Inbox, 21, &typeid(inbox::NewGiftsEvent), "NewGiftsEvent"},
    {ServerServiceType::Inbox, 22, &typeid(inbox::SearchConversationsResponse),
     "SearchConversationsResponse"},
    {ServerServiceType::Inbox, 23, &typeid(inbox::MarkAllReadResponse), "MarkAllReadResponse"},
    {ServerServiceType::Inbox, 24, &typeid(inbox::BatchDeleteConversationsResponse),
     "BatchDeleteConversationsResponse"},
    {ServerServiceType::Inbox, 25, &typeid(inbox::NewMessageEventV2), "NewMessageEventV2"},
    {ServerServiceType::Inbox, 26, &typeid(inbox::TradeUpdateEventV2), "TradeUpdateEventV2"},
    {ServerServiceType::Inbox, 27, &typeid(inbox::SetPushTokenResponseV2), "SetPushTokenResponseV2"},
    {ServerServiceType::Inbox, 28, &typeid(inbox::DeleteMessageResponse), "DeleteMessageResponse"},
    {ServerServiceType::Inbox, 29, &typeid(inbox::UpdateMessageResponse), "UpdateMessageResponse"},
    {ServerServiceType::Inbox, 30, &typeid(inbox::MessageUpdatedEvent), "MessageUpdatedEvent"},
    {ServerServiceType::Inbox, 31, &typeid(inbox::CreateVoiceCallResponse), "CreateVoiceCallResponse"},
    {ServerServiceType::Inbox, 32, &typeid(inbox::GetVoiceCallResponse), "GetVoiceCallResponse"},
    {ServerServiceType::Inbox, 33, &typeid(inbox::JoinVoiceCallResponse), "JoinVoiceCallResponse"},
    {ServerServiceType::Inbox, 34, &typeid(inbox::LeaveVoiceCallResponse), "LeaveVoiceCallResponse"},
    {ServerServiceType::Inbox, 35, &typeid(inbox::VoiceCallInvitedEvent), "VoiceCallInvitedEvent"},
    {ServerServiceType::Inbox, 36, &typeid(inbox::VoiceCallUpdatedEvent), "VoiceCallUpdatedEvent"},
    {ServerServiceType::Inbox, 37, &typeid(inbox::InviteVoiceCallUsersResponse),
     "InviteVoiceCallUsersResponse"},
    {ServerServiceType::Inbox, 38, &typeid(inbox::SearchInviteVoiceCallUsersResponse),
     "SearchInviteVoiceCallUsersResponse"},
    {ServerServiceType::Inbox, 39, &typeid(inbox::UpdateVoiceCallMuteStatusResponse),
     "UpdateVoiceCallMuteStatusResponse"},
    {ServerServiceType::Inbox, 40, &typeid(inbox::PinMessageResponse), "PinMessageResponse"},
    {ServerServiceType::Inbox, 41, &typeid(inbox::GetPinnedMessagesResponse), "GetPinnedMessagesResponse"},
    {ServerServiceType::Inbox, 42, &typeid(inbox::PinnedMessageUpdatedEvent), "PinnedMessageUpdatedEvent"},
    {ServerServiceType::Inbox, 43, &typeid(inbox::CreateMessageMediaResponse), "CreateMessageMediaResponse"},
    {ServerServiceType::Inbox, 44, &typeid(inbox::RedeemUnclaimedGiftsResponse),
     "RedeemUnclaimedGiftsResponse"},
    {ServerServiceType::Inbox, 45, &typeid(inbox::SetMessageReactionResponse), "SetMessageReactionResponse"},
    {ServerServiceType::Inbox, 46, &typeid(inbox::GetMessageReactionsResponse),
     "GetMessageReactionsResponse"},
    {ServerServiceType::Inbox, 47, &typeid(inbox::InAppNotificationEvent), "InAppNotificationEvent"},
    {ServerServiceType::Inbox, 48, &typeid(inbox::ExchangeGiftResponse), "ExchangeGiftResponse"},
    {ServerServiceType::Inbox, 49, &typeid(inbox::ConversationStreakUpdatedEvent),
     "ConversationStreakUpdatedEvent"},
    {ServerServiceType::Inbox, 50, &typeid(inbox::ProcessQueuedRewardsResponse),
     "ProcessQueuedRewardsResponse"},
    {ServerServiceType::Notification, 1, &typeid(notification::LocationChangeEvent), "LocationChangeEvent"},
    {ServerServiceType::Notification, 2, &typeid(notification::NewMessageEvent), "NewMessageEvent"},
    {ServerServiceType::Notification, 3, &typeid(notification::PushTokenPopupEvent), "PushTokenPopupEvent"},
    {ServerServiceType::Notification, 4, &typeid(notification::ReceivedKarmaEvent), "ReceivedKarmaEvent"},
    {ServerServiceType::Notification, 5, &typeid(notification::TradeUpdateEvent), "TradeUpdateEvent"},
    {ServerServiceType::Notification, 6, &typeid(notification::LevelUpEvent), "LevelUpEvent"},
    {ServerServiceType::Notification, 7, &typeid(notification::StartedPartyEvent), "StartedPartyEvent"},
    {ServerServiceType::Notification, 8, &typeid(notification::InventoryChangeEventV2),
     "InventoryChangeEventV2"},
    {ServerServiceType::Notification, 9, &typeid(notification::SpamDetectedEventV2), "SpamDetectedEventV2"},
    {ServerServiceType::Notification, 10, &typeid(notification::MarketplaceItemSoldEvent),
     "MarketplaceItemSoldEvent"},
    {ServerServiceType::IsoRoom, 1, &typeid(iso::ConnectRoomResponse), "ConnectRoomResponse"},
    {ServerServiceType::IsoRoom, 2, &typeid(room::AvatarChangedEvent), "room_AvatarChangedEvent"},
    {ServerServiceType::IsoRoom, 3, &typeid(room::AvatarJoinedEvent), "room_AvatarJoinedEvent"},
    {ServerServiceType::IsoRoom, 4, &typeid(room::AvatarLeftEvent), "room_AvatarLeftEvent"},
    {ServerServiceType::IsoRoom, 5, &typeid(room::VWChatEvent), "room_VWChatEvent"},
    {ServerServiceType::IsoRoom, 6, &typeid(room::SetIndicatorEvent), "room_SetIndicatorEvent"},
    {ServerServiceType::IsoRoom, 7, &typeid(iso::RoomChangedEvent), "RoomChangedEvent"},
    {ServerServiceType::IsoRoom, 8, &typeid(iso::FloorHitEvent), "FloorHitEvent"},
    {ServerServiceType::IsoRoom, 9, &typeid(iso::GetRoomTemplatesResponse), "GetRoomTemplatesResponse"},
    {ServerServiceType::IsoRoom, 10, &typeid(iso::GetKarmaListResponse), "GetKarmaListResponse"},
    {ServerServiceType::IsoRoom, 11, &typeid(iso::ShowKarmaButtonEvent), "ShowKarmaButtonEvent"},
    {ServerServiceType::IsoRoom, 12, &typeid(iso::GetRoomDirectoryResponse), "GetRoomDirectoryResponse"},
    {ServerServiceType::IsoRoom, 13, &typeid(iso::DeployRoomStructuresResponse),
     "DeployRoomStructuresResponse"},
    {ServerServiceType::IsoRoom, 14, &typeid(iso::GetRoomListResponse), "GetRoomListResponse"},
    {ServerServiceType::IsoRoom, 15, &typeid(iso::PickupFurnitureResponse), "PickupFurnitureResponse"},
    {ServerServiceType::IsoRoom, 16, &typeid(iso::ModerateRoomResponse), "ModerateRoomResponse"},
    {ServerServiceType::IsoRoom, 17, &typeid(iso::party::CreatePartyResponse), "party_CreatePartyResponse"},
    {ServerServiceType::IsoRoom, 18, &typeid(iso::party::EditPartyResponse), "party_EditPartyResponse"},
    {ServerServiceType::IsoRoom, 19, &typeid(iso::party::EndPartyResponse), "party_EndPartyResponse"},
    {ServerServiceType::IsoRoom, 20, &typeid(iso::party::GavePartyHeartEvent), "party_GavePartyHeartEvent"},
    {ServerServiceType::IsoRoom, 21, &typeid(iso::party::GetPartiesResponse), "party_GetPartiesResponse"},
    {ServerServiceType::IsoRoom, 22, &typeid(iso::party::GetPartyDetailsResponse),
     "party_GetPartyDetailsResponse"},
    {ServerServiceType::IsoRoom, 23, &typeid(iso::party::GetPartyLeaderboardResponse),
     "party_GetPartyLeaderboardResponse"},
    {ServerServiceType::IsoRoom, 24, &typeid(iso::party::GetPartyResponse), "party_GetPartyResponse"},
    {ServerServiceType::IsoRoom, 25, &typeid(iso::party::GivePartyHeartResponse),
     "party_GivePartyHeartResponse"},
    {ServerServiceType::IsoRoom, 26, &typeid(iso::party::PartyUpdatedEvent), "party_PartyUpdatedEvent"},
    {ServerServiceType::IsoRoom, 27, &typeid(iso::party::GetDefaultPartyOptionsResponse),
     "party_GetDefaultPartyOptionsResponse"},
    {ServerServiceType::IsoRoom, 28, &typeid(iso::party::ChangeHostResponse), "party_ChangeHostResponse"},
    {ServerServiceType::IsoRoom, 29, &typeid(iso::GetRoomTeleportsResponse), "GetRoomTeleportsResponse"},
    {ServerServiceType::IsoRoom, 30, &typeid(iso::FurnitureUseEvent), "FurnitureUseEvent"},
    {ServerServiceType::IsoRoom, 31, &typeid(iso::AnchorHitEvent), "AnchorHitEvent"},
    {ServerServiceType::IsoRoom, 32, &typeid(iso::FloorHitResponse), "FloorHitResponse"},
    {ServerServiceType::IsoRoom, 33, &typeid(iso::AnchorHitResponse), "AnchorHitResponse"},
    {ServerServiceType::IsoRoom, 34, &typeid(iso::ChangeRoomPrivilegeResponse),
     "ChangeRoomPrivilegeResponse"},
    {ServerServiceType::IsoRoom, 35, &typeid(iso::SearchRoomsResponseV2), "SearchRoomsResponseV2"},
    {ServerServiceType::IsoRoom, 36, &typeid(iso::FurnitureUseResponse), "FurnitureUseResponse"},
    {ServerServiceType::IsoRoom, 37, &typeid(iso::FurnitureUseEventV2), "FurnitureUseEventV2"},
    {ServerServiceType::IsoRoom, 38, &typeid(iso::RoomChangedEventV2), "RoomChangedEventV2"},
    {ServerServiceType::IsoRoom, 39, &typeid(iso::GetRoomDirectoryResponseV2), "GetRoomDirectoryResponseV2"},
    {ServerServiceType::IsoRoom, 40, &typeid(iso::BanRoomFromDirectoryResponse),
     "BanRoomFromDirectoryResponse"},
    {ServerServiceType::IsoRoom, 41, &typeid(iso::GetRoomDirectoryCategoriesResponse),
     "GetRoomDirectoryCategoriesResponse"},
    {ServerServiceType::IsoRoom, 42, &typeid(iso::SpectatorCountChangedEvent), "SpectatorCountChangedEvent"},
    {ServerServiceType::IsoRoom, 43, &typeid(iso::GetSpectatorListResponse), "GetSpectatorListResponse"},
    {ServerServiceType::IsoRoom, 44, &typeid(iso::GetRoomDirectoryResponseV4), "GetRoomDirectoryResponseV4"},
    {ServerServiceType::IsoRoom, 45, &typeid(iso::GetRoomResponse), "GetRoomResponse"},
    {ServerServiceType::IsoRoom, 46, &typeid(iso::RoomModeratorsUpdatedEvent), "RoomModeratorsUpdatedEvent"},
    {ServerServiceType::IsoRoom, 47, &typeid(room::FriendJoinedEvent), "room_FriendJoinedEvent"},
    {ServerServiceType::Room, 1, &typeid(room::InviteUsersResponse), "InviteUsersResponse"},
    {ServerServiceType::Room, 2, &typeid(room::AvatarEmoteEvent), "AvatarEmoteEvent"},
    {ServerServiceType::Room, 3, &typeid(room::UpdateRoomProfileResponse), "UpdateRoomProfileResponse"},
    {ServerServiceType::Room, 4, &typeid(room::GetRoomProfileResponse), "GetRoomProfileResponse"},
    {ServerServiceType::Room, 5, &typeid(room::SendKarmaResponse), "SendKarmaResponse"},
    {ServerServiceType::Room, 6, &typeid(room::CreateRoomResponse), "CreateRoomResponse"},
    {ServerServiceType::Room, 7, &typeid(room::GetBannedUsersResponse), "GetBannedUsersResponse"},
    {ServerServiceType::Room, 8, &typeid(room::DeleteRoomResponse), "DeleteRoomResponse"},
    {ServerServiceType::Room, 9, &typeid(room::ChangeRoomEvent), "ChangeRoomEvent"},
    {ServerServiceType::Room, 10, &typeid(room::SetIdleAnimationResponse), "SetIdleAnimationResponse"},
    {ServerServiceType::Room, 11, &typeid(room::IdleAnimationChangedEvent), "IdleAnimationChangedEvent"},
    {ServerServiceType::Room, 12, &typeid(room::SendReactionResponse), "SendReactionResponse"},
    {ServerServiceType::Room, 13, &typeid(room::SentReactionEvent), "SentReactionEvent"},
    {ServerServiceType::Room, 14, &typeid(room::SpamDetectedEvent), "SpamDetectedEvent"},
    {ServerServiceType::Room, 15, &typeid(room::BoostRoomResponse), "BoostRoomResponse"},
    {ServerServiceType::Room, 16, &typeid(room::RoomBoostedEvent), "RoomBoostedEvent"},
    {ServerServiceType::Room, 17, &typeid(room::voice::AcceptSpeakerResponse), "voice_AcceptSpeakerResponse"},
    {ServerServiceType::Room, 18, &typeid(room::voice::AddVoiceTimeResponse), "voice_AddVoiceTimeResponse"},
    {ServerServiceType::Room, 19, &typeid(room::voice::InviteSpeakerResponse), "voice_InviteSpeakerResponse"},
    {ServerServiceType::Room, 20, &typeid(room::voice::RemoveSpeakerResponse), "voice_RemoveSpeakerResponse"},
    {ServerServiceType::Room, 21, &typeid(room::voice::SpeakerInvitationEvent),
     "voice_SpeakerInvitationEvent"},
    {ServerServiceType::Room, 22, &typeid(room::voice::VoiceTimeUpdatedEvent), "voice_VoiceTimeUpdatedEvent"},
    {ServerServiceType::Room, 23, &typeid(room::voice::ChangeMuteStatusResponse),
     "voice_ChangeMuteStatusResponse"},
    {ServerServiceType::Room, 24, &typeid(room::voice::EndVoiceTimeResponse), "voice_EndVoiceTimeResponse"},
    {ServerServiceType::Room, 25, &typeid(room::TipReactionEvent), "TipReactionEvent"},
    {ServerServiceType::Room, 26, &typeid(room::CancelQuickChatRoomJoinResponse),
     "CancelQuickChatRoomJoinResponse"},
    {ServerServiceType::Room, 27, &typeid(room::JoinQuickChatRoomResponse), "JoinQuickChatRoomResponse"},
    {ServerServiceType::Room, 28, &typeid(room::UpdateQuickChatRoomProgressEvent),
     "UpdateQuickChatRoomProgressEvent"},
    {ServerServiceType::Room, 29, &typeid(room::SendTipResponse), "SendTipResponse"},
    {ServerServiceType::Room, 30, &typeid(room::tip_jar::GetRecentTipsResponse),
     "tip_jar_GetRecentTipsResponse"},
    {ServerServiceType::Room, 31, &typeid(room::tip_jar::GetTopTippersResponse),
     "tip_jar_GetTopTippersResponse"},
    {ServerServiceType::Room, 32, &typeid(room::tip_jar::ClaimTipJarResponse), "tip_jar_ClaimTipJarResponse"},
    {ServerServiceType::Room, 33, &typeid(room::tip_jar::GetTipJarResponse), "tip_jar_GetTipJarResponse"},
    {ServerServiceType::Room, 34, &typeid(room::tip_jar::DeleteRecentTipMessageResponse),
     "tip_jar_DeleteRecentTipMessageResponse"},
    {ServerServiceType::Room, 35, &typeid(room::tip_jar::TipJarOwnerUpdateEvent),
     "tip_jar_TipJarOwnerUpdateEvent"},
    {ServerServiceType::Room, 36, &typeid(room::ChannelMessageEvent), "ChannelMessageEvent"},
    {ServerServiceType::Room, 37, &typeid(room::SendChannelMessageResponse), "SendChannelMessageResponse"},
    {ServerServiceType::Room, 38, &typeid(world::LeaveRoomResponse), "world_LeaveRoomResponse"},
    {ServerServiceType::Room, 39, &typeid(room::RoomModeratedEvent), "RoomModeratedEvent"},
    {ServerServiceType::Room, 40, &typeid(room::SendEmojiReactionResponse), "SendEmojiReactionResponse"},
    {ServerServiceType::Room, 41, &typeid(room::GetDirectoryResponse), "GetDirectoryResponse"},
    {ServerServiceType::Room, 42, &typeid(room::GetDirectorySectionResponse), "GetDirectorySectionResponse"},
    {ServerServiceType::Room, 43, &typeid(room::CreateExperienceInviteResponse),
     "CreateExperienceInviteResponse"},
    {ServerServiceType::Room, 44, &typeid(room::GetExperienceInviteResponse), "GetExperienceInviteResponse"},
    {ServerServiceType::Room, 45, &typeid(room::GetConnectedRoomResponse), "GetConnectedRoomResponse"},
    {ServerServiceType::Room, 46, &typeid(room::LogAdClickResponse), "LogAdClickResponse"},
    {ServerServiceType::Room, 47, &typeid(room::LogAdImpressionResponse), "LogAdImpressionResponse"},
    {ServerServiceType::Room, 48, &typeid(room::tip_jar::GetTipOptionsResponse),
     "tip_jar_GetTipOptionsResponse"},
    {ServerServiceType::Shop, 1, &typeid(shop::BuyItemCollectionOfferResponse),
     "BuyItemCollectionOfferResponse"},
    {ServerServiceType::Shop, 2, &typeid(shop::BuyItemResponse), "BuyItemResponse"},
    {ServerServiceType::Shop, 3, &typeid(shop::ClaimKompuGachaRewardsResponse),
     "ClaimKompuGachaRewardsResponse"},
    {ServerServiceType::Shop, 5, &typeid(shop::GetGachaResponse), "GetGachaResponse"},
    {ServerServiceType::Shop, 6, &typeid(shop::GetItemCollectionResponse), "GetItemCollectionResponse"},
    {ServerServiceType::Shop, 7, &typeid(shop::GetShopPageResponse), "GetShopPageResponse"},
    {ServerServiceType::Shop, 8, &typeid(shop::SellItemsResponse), "SellItemsResponse"},
    {ServerServiceType::Shop, 9, &typeid(shop::SpinGachaResponse), "SpinGachaResponse"},
    {ServerServiceType::Shop, 11, &typeid(shop::progression::GetProgressionRoomsResponse),
     "progression_GetProgressionRoomsResponse"},
    {ServerServiceType::Shop, 12, &typeid(shop::progression::GetProgressionRoomInfoResponse),
     "progression_GetProgressionRoomInfoResponse"},
    {ServerServiceType::Shop, 13, &typeid(shop::progression::SpinProgressionGachaResponse),
     "progression_SpinProgressionGachaResponse"},
    {ServerServiceType::Shop, 14, &typeid(shop::progression::GetGalleryInfoResponse),
     "progression_GetGalleryInfoResponse"},
    {ServerServiceType::Shop, 15, &typeid(shop::progression::GetAvailableDonateItemsResponse),
     "progression_GetAvailableDonateItemsResponse"},
    {ServerServiceType::Shop, 16, &typeid(shop::progression::GalleryDonateResponse),
     "progression_GalleryDonateResponse"},
    {ServerServiceType::Shop, 17, &typeid(shop::progression::GetDonateOrderResponse),
     "progression_GetDonateOrderResponse"},
    {ServerServiceType::Shop, 18, &typeid(shop::SetSeenItemsResponse), "SetSeenItemsResponse"},
    {ServerServiceType::Shop, 19, &typeid(shop::GetShopPageLinksResponse), "GetShopPageLinksResponse"},
    {ServerServiceType::Shop, 22, &typeid(shop::GetActiveGrabsItemsResponse), "GetActiveGrabsItemsResponse"},
    {ServerServiceType::Shop, 23, &typeid(shop::user_grab::ClaimUserGrabResponse),
     "user_grab_ClaimUserGrabResponse"},
    {ServerServiceType::Shop, 24, &typeid(shop::user_grab::EnableUserGrabResponse),
     "user_grab_EnableUserGrabResponse"},
    {ServerServiceType::Shop, 25, &typeid(shop::user_grab::GetUserGrabResponse),
     "user_grab_GetUserGrabResponse"},
    {ServerServiceType::Shop, 26, &typeid(shop::user_grab::GetUserGrabSpinHistoryResponse),
     "user_grab_GetUserGrabSpinHistoryResponse"},
    {ServerServiceType::Shop, 27, &typeid(shop::user_grab::SetUserGrabResponse),
     "user_grab_SetUserGrabResponse"},
    {ServerServiceType::Shop, 28, &typeid(shop::user_grab::SpinUserGrabResponse),
     "user_grab_SpinUserGrabResponse"},
    {ServerServiceType::Shop, 29, &typeid(shop::user_grab::UserGrabUpdatedEvent),
     "user_grab_UserGrabUpdatedEvent"},
    {ServerServiceType::Shop, 30, &typeid(shop::user_grab::NotifyUserGrabOwnerEvent),
     "user_grab_NotifyUserGrabOwnerEvent"},
    {ServerServiceType::Shop, 31, &typeid(shop::ItemOverrideUpdateEvent), "ItemOverrideUpdateEvent"},
    {ServerServiceType::Shop, 32, &typeid(shop::lucky_wheel::GetLuckyWheelResponse),
     "lucky_wheel_GetLuckyWheelResponse"},
    {ServerServiceType::Shop, 33, &typeid(shop::lucky_wheel::SpinLuckyWheelResponse),
     "lucky_wheel_SpinLuckyWheelResponse"},
    {ServerServiceType::Shop, 34, &typeid(shop::StarItemResponse), "StarItemResponse"},
    {ServerServiceType::Shop, 35, &typeid(shop::SpinGachaResponseV2), "SpinGachaResponseV2"},
    {ServerServiceType::Shop, 36, &typeid(shop::daily_videos::GetDailyVideoRewardResponse),
     "daily_videos_GetDailyVideoRewardResponse"},
    {ServerServiceType::Shop, 37, &typeid(shop::daily_videos::ClaimDailyVideoRewardResponse),
     "daily_videos_ClaimDailyVideoRewardResponse"},
    {ServerServiceType::Shop, 39, &typeid(shop::GetRewardStoreResponse), "GetRewardStoreResponse"},
    {ServerServiceType::Shop, 40, &typeid(shop::BuyRewardResponse), "BuyRewardResponse"},
    {ServerServiceType::Shop, 41, &typeid(shop::ClaimKompuGachaRewardsResponseV2),
     "ClaimKompuGachaRewardsResponseV2"},
    {ServerServiceType::Shop, 42, &typeid(shop::marketplace::GetMarketplaceItemsResponse),
     "marketplace_GetMarketplaceItemsResponse"},
    {ServerServiceType::Shop, 43, &typeid(shop::marketplace::GetListingsResponse),
     "marketplace_GetListingsResponse"},
    {ServerServiceType::Shop, 44, &typeid(shop::marketplace::GetMyListingsResponse),
     "marketplace_GetMyListingsResponse"},
    {ServerServiceType::Shop, 45, &typeid(shop::marketplace::BuyListingResponse),
     "marketplace_BuyListingResponse"},
    {ServerServiceType::Shop, 46, &typeid(shop::marketplace::GetListingMetadataResponse),
     "marketplace_GetListingMetadataResponse"},
    {ServerServiceType::Shop, 47, &typeid(shop::marketplace::CreateListingResponse),
     "marketplace_CreateListingResponse"},
    {ServerServiceType::Shop, 48, &typeid(shop::marketplace::CollectListingsPaymentResponse),
     "marketplace_CollectListingsPaymentResponse"},
    {ServerServiceType::Shop, 49, &typeid(shop::marketplace::RemoveListingResponse),
     "marketplace_RemoveListingResponse"},
    {ServerServiceType::Shop, 50, &typeid(shop::RedeemCouponCodeResponse), "RedeemCouponCodeResponse"},
    {ServerServiceType::Shop, 51, &typeid(shop::ItemCollectionStockUpdateEvent),
     "ItemCollectionStockUpdateEvent"},
    {ServerServiceType::Shop, 52, &typeid(shop::BuyItemCollectionOfferResponseV2),
     "BuyItemCollectionOfferResponseV2"},
    {ServerServiceType::Shop, 53, &typeid(shop::marketplace::RemoveExpiredListingsResponse),
     "marketplace_RemoveExpiredListingsResponse"},
    {ServerServiceType::Shop, 54, &typeid(shop::marketplace::GetNewlyAvailableItemsResponse),
     "marketplace_GetNewlyAvailableItemsResponse"},
    {ServerServiceType::Shop, 55, &typeid(shop::marketplace::GetFeaturedContentResponse),
     "marketplace_GetFeaturedContentResponse"},
    {ServerServiceType::Shop, 56, &typeid(shop::marketplace::GetHotItemsResponse),
     "marketplace_GetHotItemsResponse"},
    {ServerServiceType::Shop, 57, &typeid(shop::SetWishListItemResponse), "SetWishListItemResponse"},
    {ServerServiceType::Shop, 58, &typeid(shop::GetWishListResponse), "GetWishListResponse"},
    {ServerServiceType::Shop, 59, &typeid(shop::LoadWishListResponse), "LoadWishListResponse"},
    {ServerServiceType::Shop, 60, &typeid(shop::GetGachaProbabilitiesResponse),
     "GetGachaProbabilitiesResponse"},
    {ServerServiceType::Shop, 61, &typeid(shop::GetGachaSwapRewardsResponse), "GetGachaSwapRewardsResponse"},
    {ServerServiceType::Shop, 62, &typeid(shop::SwapGachaRewardsResponse), "SwapGachaRewardsResponse"},
    {ServerServiceType::Shop, 63, &typeid(shop::GetItemDetailsResponse), "GetItemDetailsResponse"},
    {ServerServiceType::Shop, 64, &typeid(shop::SearchItemsResponse), "SearchItemsResponse"},
    {ServerServiceType::Shop, 65, &typeid(shop::GetTokenShopResponse), "GetTokenShopResponse"},
    {ServerServiceType::Shop, 66, &typeid(shop::GetUserSupportDetailsResponse),
     "GetUserSupportDetailsResponse"},
    {ServerServiceType::Shop, 68, &typeid(shop::GetUserGrabTaxResponse), "GetUserGrabTaxResponse"},
    {ServerServiceType::Shop, 69, &typeid(shop::GetShopFeaturesResponse), "GetShopFeaturesResponse"},
    {ServerServiceType::Shop, 70, &typeid(shop::GetUnseenItemsResponse), "GetUnseenItemsResponse"},
    {ServerServiceType::Shop, 73, &typeid(shop::world::BuyWorldProductResponse),
     "world_BuyWorldProductResponse"},
    {ServerServiceType::Shop, 74, &typeid(shop::world::GetWorldProductResponse),
     "world_GetWorldProductResponse"},
    {ServerServiceType::Shop, 76, &typeid(shop::marketplace::RelistAllItemsResponse),
     "marketplace_RelistAllItemsResponse"},
    {ServerServiceType::Shop, 78, &typeid(shop::closet::GetClosetShopCategoriesResponse),
     "closet_GetClosetShopCategoriesResponse"},
    {ServerServiceType::Shop, 79, &typeid(shop::closet::GetClosetShopItemsResponse),
     "closet_GetClosetShopItemsResponse"},
    {ServerServiceType::Shop, 80, &typeid(shop::closet::GetCartPricesResponse),
     "closet_GetCartPricesResponse"},
    {ServerServiceType::Shop, 81, &typeid(shop::closet::BuyClosetCartResponse),
     "closet_BuyClosetCartResponse"},
    {ServerServiceType::Shop, 82, &typeid(shop::GetDropShopResponse), "GetDropShopResponse"},
    {ServerServiceType::Shop, 83, &typeid(shop::GetDropShopItemsResponse), "GetDropShopItemsResponse"},
    {ServerServiceType::Shop, 84, &typeid(shop::DropShopUpdateEvent), "DropShopUpdateEvent"},
    {ServerServiceType::Shop, 85, &typeid(shop::SetSeenDropsResponse), "SetSeenDropsResponse"},
    {ServerServiceType::Shop, 86, &typeid(shop::GetGiftPageResponse), "GetGiftPageResponse"},
    {ServerServiceType::Shop, 87, &typeid(shop::GetCurrencyShopResponse), "GetCurrencyShopResponse"},
    {ServerServiceType::Shop, 88, &typeid(shop::GetShopItemTabResponse), "GetShopItemTabResponse"},
    {ServerServiceType::Shop, 90, &typeid(shop::backdrop::GetAvailableBackdropsResponse),
     "backdrop_GetAvailableBackdropsResponse"},
    {ServerServiceType::Crew, 1, &typeid(crew::CreateCrewResponse), "CreateCrewResponse"},
    {ServerServiceType::Crew, 2, &typeid(crew::DisbandCrewResponse), "DisbandCrewResponse"},
    {ServerServiceType::Crew, 3, &typeid(crew::FindCrewsResponse), "FindCrewsResponse"},
    {ServerServiceType::Crew, 4, &typeid(crew::GetCrewMembersResponse), "GetCrewMembersResponse"},
    {ServerServiceType::Crew, 5, &typeid(crew::GetCrewActivitiesResponse), "GetCrewActivitiesResponse"},
    {ServerServiceType::Crew, 6, &typeid(crew::GetCrewRoomsResponse), "GetCrewRoomsResponse"},
    {ServerServiceType::Crew, 7, &typeid(crew::JoinCrewResponse), "JoinCrewResponse"},
    {ServerServiceType::Crew, 8, &typeid(crew::QuitCrewResponse), "QuitCrewResponse"},
    {ServerServiceType::Crew, 9, &typeid(crew::SendCrewInvitationResponse), "SendCrewInvitationResponse"},
    {ServerServiceType::Crew, 10, &typeid(crew::SetMemberStatusResponse), "SetMemberStatusResponse"},
    {ServerServiceType::Crew, 11, &typeid(crew::UpdateCrewResponse), "UpdateCrewResponse"},
    {ServerServiceType::Crew, 12, &typeid(crew::GetJoinRequestsResponse), "GetJoinRequestsResponse"},
    {ServerServiceType::Crew, 13, &typeid(crew::NewJoinRequestEvent), "NewJoinRequestEvent"},
    {ServerServiceType::Crew, 14, &typeid(crew::GetCrewProfileResponse), "GetCrewProfileResponse"},
    {ServerServiceType::Crew, 15, &typeid(crew::CrewUpdatedEvent), "CrewUpdatedEvent"},
    {ServerServiceType::Crew, 16, &typeid(crew::GetCrewInvitesResponse), "GetCrewInvitesResponse"},
    {ServerServiceType::Crew, 17, &typeid(crew::CancelCrewInviteResponse), "CancelCrewInviteResponse"},
    {ServerServiceType::Event, 1, &typeid(events::GetEventInfoResponse), "GetEventInfoResponse"},
    {ServerServiceType::Event, 2, &typeid(events::GetEventRoomInfoResponse), "GetEventRoomInfoResponse"},
    {ServerServiceType::Event, 3, &typeid(events::IncrementLuckyTokenBoostResponse),
     "IncrementLuckyTokenBoostResponse"},
    {ServerServiceType::Event, 4, &typeid(events::GetTierRewardsResponse), "GetTierRewardsResponse"},
    {ServerServiceType::Event, 5, &typeid(events::RefillEnergyResponse), "RefillEnergyResponse"},
    {ServerServiceType::Event, 6, &typeid(events::ClaimCrewChestCycleTierResponse),
     "ClaimCrewChestCycleTierResponse"},
    {ServerServiceType::Event, 7, &typeid(events::GetLeaderboardResponse), "GetLeaderboardResponse"},
    {ServerServiceType::Event, 8, &typeid(events::StartPartyTimeResponse), "StartPartyTimeResponse"},
    {ServerServiceType::Event, 9, &typeid(events::PartyTimeStartedEvent), "PartyTimeStartedEvent"},
    {ServerServiceType::Event, 10, &typeid(events::style::SubmitOutfitResponse),
     "style_SubmitOutfitResponse"},
    {ServerServiceType::Event, 11, &typeid(events::style::GetContestantsResponse),
     "style_GetContestantsResponse"},
    {ServerServiceType::Event, 12, &typeid(events::style::JudgeContestantsResponse),
     "style_JudgeContestantsResponse"},
    {ServerServiceType::Event, 13, &typeid(events::style::IncrementEntryLuckyTokenBoostResponse),
     "style_IncrementEntryLuckyTokenBoostResponse"},
    {ServerServiceType::Event, 14, &typeid(events::prank::PrankResponse), "prank_PrankResponse"},
    {ServerServiceType::Event, 15, &typeid(events::donate::DonateResponse), "donate_DonateResponse"},
    {ServerServiceType::Event, 16, &typeid(events::donate::ScavengeResponse), "donate_ScavengeResponse"},
    {ServerServiceType::Event, 17, &typeid(events::ReceivedEventRewardsEvent), "ReceivedEventRewardsEvent"},
    {ServerServiceType::Event, 18, &typeid(events::EventUpdatedEvent), "EventUpdatedEvent"},
    {ServerServiceType::Event, 19, &typeid(events::ShowCountdownPartyTimePopupEvent),
     "ShowCountdownPartyTimePopupEvent"},
    {ServerServiceType::Event, 20, &typeid(events::GetCrewRecentEventPerformanceResponse),
     "GetCrewRecentEventPerformanceResponse"},
    {ServerServiceType::Event, 21, &typeid(events::GetCrewEventDetailsResponse),
     "GetCrewEventDetailsResponse"},
    {ServerServiceType::Event, 22, &typeid(events::GetLeaderboardResponseV2), "GetLeaderboardResponseV2"},
    {ServerServiceType::Event, 23, &typeid(events::GetTierRewardsResponseV2), "GetTierRewardsResponseV2"},
    {ServerServiceType::Event, 24, &typeid(events::EventItemIdsUpdatedEvent), "EventItemIdsUpdatedEvent"},
    {ServerServiceType::Event, 25, &typeid(events::ootd::GetOOTDInfoResponse), "ootd_GetOOTDInfoResponse"},
    {ServerServiceType::Event, 26, &typeid(events::ootd::SubmitOOTDResponse), "ootd_SubmitOOTDResponse"},
    {ServerServiceType::Event, 27, &typeid(events::GetLocalRanksResponse), "GetLocalRanksResponse"},
    {ServerServiceType::Event, 28, &typeid(events::ootd::CheckOOTDResponse), "ootd_CheckOOTDResponse"},
    {ServerServiceType::World, 1, &typeid(world::ConnectWorldResponse), "ConnectWorldResponse"},
    {ServerServiceType::World, 2, &typeid(world::GetWorldProfileResponse), "GetWorldProfileResponse"},
    {ServerServiceType::World, 3, &typeid(world::SearchWorldsResponse), "SearchWorldsResponse"},
    {ServerServiceType::World, 4, &typeid(world::GetFeaturedWorldsResponse), "GetFeaturedWorldsResponse"},
    {ServerServiceType::World, 5, &typeid(world::GetFollowedWorldsResponse), "GetFollowedWorldsResponse"},
    {ServerServiceType::World, 6, &typeid(world::GetWorldFollowersResponse), "GetWorldFollowersResponse"},
    {ServerServiceType::World, 7, &typeid(world::FollowWorldResponse), "FollowWorldResponse"},
    {ServerServiceType::World, 8, &typeid(world::LikeWorldResponse), "LikeWorldResponse"},
    {ServerServiceType::World, 9, &typeid(world::ReviewWorldResponse), "ReviewWorldResponse"},
    {ServerServiceType::World, 10, &typeid(world::EditWorldReviewResponse), "EditWorldReviewResponse"},
    {ServerServiceType::World, 11, &typeid(world::GetWorldReviewsResponse), "GetWorldReviewsResponse"},
    {ServerServiceType::World, 12, &typeid(world::GetWorldReleaseNotesResponse),
     "GetWorldReleaseNotesResponse"},
    {ServerServiceType::World, 13, &typeid(world::GetFollowedWorldsResponseV2),
     "GetFollowedWorldsResponseV2"},
    {ServerServiceType::World, 14, &typeid(world::CreateOwnedRoomResponse), "CreateOwnedRoomResponse"},
    {ServerServiceType::World, 15, &typeid(world::UpdateOwnedRoomResponse), "UpdateOwnedRoomResponse"},
    {ServerServiceType::World, 16, &typeid(world::RenewOwnedRoomResponse), "RenewOwnedRoomResponse"},
    {ServerServiceType::World, 17, &typeid(world::CancelOwnedRoomResponse), "CancelOwnedRoomResponse"},
    {ServerServiceType::World, 18, &typeid(world::DeleteOwnedRoomResponse), "DeleteOwnedRoomResponse"},
    {ServerServiceType::World, 19, &typeid(world::BanUserResponse), "BanUserResponse"},
    {ServerServiceType::World, 20, &typeid(world::UnbanUserResponse), "UnbanUserResponse"},
    {ServerServiceType::World, 21, &typeid(world::GetBannedUsersResponse), "GetBannedUsersResponse"},
    {ServerServiceType::World, 31, &typeid(world::GetWorldsResponse), "GetWorldsResponse"},
};

// Every member carries its own table, so it raises its own signal; each is
// dispatched once here, with its room test passed.
TEST_F(DispatcherTest, EveryMemberCarriesItsOwnTable) {
    // The wrapped value sets both levels: there is a room, and its instance id is instance-1. The
    // contents below name the same id, so room events among the rows pass the room test and are
    // processed like the responses instead of being dropped.
    g_currentRoom = std::optional<std::string>("instance-1");
    // Service and tag pairs met so far. A row entered twice would raise the number of rows without
    // adding a member and so spoil the count at the end of the test.
    std::set<std::pair<int, int>> seen;
    // Table types met so far. Signals are chosen by table type, so two members with the same table
    // would reach the same listeners and could not be told apart; the test requires the types to
    // be distinct over all the services together, not just within one.
    std::set<std::type_index> tables;
    for (const auto& row : kMembers) {
        SCOPED_TRACE(std::string(EnumNameServerServiceType(row.Service)) + "." + row.Member);
        // MemberTable answers which table type a service and tag stand for, or null when the pair
        // names no member. It needs no frame, so the mapping can be checked apart from the reading
        // of a message.
        const auto* table = ServerMessageDispatcher::MemberTable(row.Service, static_cast<uint8_t>(row.Tag));
        // This has to be an ASSERT: the next check dereferences the pointer, so a missing member
        // must end the test here and not crash it.
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(std::type_index(*table), std::type_index(*row.Table));
        // No listener is registered, so this shows that the tag is accepted and its table can be
        // read, not that the right signal goes out; MembersRaiseTheirSignalWithTheEnvelopeId
        // checks that with listeners. The room id is passed for every row, and ContentPayload
        // writes it just for the two room services.
        EXPECT_NO_THROW(ServerMessageDispatcher::Dispatch(ContentFrame(
            row.Service, {static_cast<uint8_t>(row.Tag), true, std::string("instance-1")}, "id")));
        // insert reports in second whether the element was new, so a repeated service and tag
        // fails at the second row that has it.
        EXPECT_TRUE(seen.insert({static_cast<int>(row.Service), row.Tag}).second);
        EXPECT_TRUE(tables.insert(*row.Table).second) << "a table in two unions";
    }
    // Checks the other direction, that the dispatcher has no member the rows leave out. All 256 by
    // 256 pairs are asked for, including service numbers without a name, and the ones with a table
    // are counted. The loops use int because a uint8_t counter would wrap from 255 to 0 and not
    // end.
    size_t members = 0;
    for (int type = 0; type < 256; ++type) {
        for (int tag = 0; tag < 256; ++tag) {
            if (ServerMessageDispatcher::MemberTable(static_cast<ServerServiceType>(type),
                                                     static_cast<uint8_t>(tag)))
                ++members;
        }
    }
    // The loop above has shown that each row is a member and that no row repeats. If the number of
    // members is then equal to the number of rows, the two sets are the same, so there is no need
    // to compare them one by one. Adding a member to the dispatcher without a row here makes this
    // fail.
    EXPECT_EQ(members, std::size(kMembers)) << "a member the lists do not name";
}

// One member of each service and the members whose tables lie in another
// namespace, heard by real listeners.
TEST_F(DispatcherTest, MembersRaiseTheirSignalWithTheEnvelopeId) {
    // Tag is already a uint8_t here so that it can go into Content's braces without a narrowing
    // conversion. Dispatch is an instance of Raised and carries the expected message type, so a
    // row passes only if its own signal is raised.
    struct Case {
        ServerServiceType Service;
        uint8_t Tag;
        Heard (*Dispatch)(const ServerFrame&);
        const char* What;
    };
    // The rows include pairs that a mix-up of namespaces would confuse: IsoRoom 5, 47 and Room 38
    // take their tables from a namespace other than the service's own, and
    // feed::SearchRoomsResponse stands next to iso::SearchRoomsResponseV2. For many services the
    // highest tag is used, such as User 118 and Shop 90.
    const Case cases[] = {
        {ServerServiceType::User, 118, &Raised<user::EmailVerifiedEvent>, "EmailVerifiedEvent"},
        {ServerServiceType::User, 47, &Raised<user::pin::AuthPinResponse>, "pin_AuthPinResponse"},
        {ServerServiceType::System, 4, &Raised<system::ConnectionInfoEvent>, "ConnectionInfoEvent"},
        {ServerServiceType::Feed, 38, &Raised<feed::TranslateContentResponse>, "TranslateContentResponse"},
        {ServerServiceType::Feed, 17, &Raised<feed::SearchRoomsResponse>, "SearchRoomsResponse"},
        {ServerServiceType::Inbox, 50, &Raised<inbox::ProcessQueuedRewardsResponse>,
         "ProcessQueuedRewardsResponse"},
        {ServerServiceType::Notification, 10, &Raised<notification::MarketplaceItemSoldEvent>,
         "MarketplaceItemSoldEvent"},
        {ServerServiceType::IsoRoom, 5, &Raised<room::VWChatEvent>, "room_VWChatEvent"},
        {ServerServiceType::IsoRoom, 47, &Raised<room::FriendJoinedEvent>, "room_FriendJoinedEvent"},
        {ServerServiceType::IsoRoom, 26, &Raised<iso::party::PartyUpdatedEvent>, "party_PartyUpdatedEvent"},
        {ServerServiceType::IsoRoom, 35, &Raised<iso::SearchRoomsResponseV2>, "SearchRoomsResponseV2"},
        {ServerServiceType::Room, 48, &Raised<room::tip_jar::GetTipOptionsResponse>,
         "tip_jar_GetTipOptionsResponse"},
        {ServerServiceType::Room, 17, &Raised<room::voice::AcceptSpeakerResponse>,
         "voice_AcceptSpeakerResponse"},
        {ServerServiceType::Shop, 28, &Raised<shop::user_grab::SpinUserGrabResponse>,
         "user_grab_SpinUserGrabResponse"},
        {ServerServiceType::Shop, 90, &Raised<shop::backdrop::GetAvailableBackdropsResponse>,
         "backdrop_GetAvailableBackdropsResponse"},
        {ServerServiceType::Crew, 17, &Raised<crew::CancelCrewInviteResponse>, "CancelCrewInviteResponse"},
        {ServerServiceType::Event, 28, &Raised<events::ootd::CheckOOTDResponse>, "ootd_CheckOOTDResponse"},
        {ServerServiceType::World, 31, &Raised<world::GetWorldsResponse>, "GetWorldsResponse"},
        {ServerServiceType::World, 21, &Raised<world::GetBannedUsersResponse>, "GetBannedUsersResponse"},
        {ServerServiceType::Room, 38, &Raised<world::LeaveRoomResponse>, "world_LeaveRoomResponse"},
    };
    // IsoRoom 5, 26 and 47 are room events. Without a matching room they would be dropped and the
    // expected count of 1 would come out as 0; the other rows would be heard either way.
    g_currentRoom = std::optional<std::string>("instance-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const auto heard =
            c.Dispatch(ContentFrame(c.Service, {c.Tag, true, std::string("instance-1")}, "req-42"));
        // The count has to be exactly 1: zero would mean a wrong or missing signal, two that one
        // message was raised twice.
        EXPECT_EQ(heard.Count, 1);
        // Comparing an optional with a string is true only when the optional holds a value and
        // that value is equal, so a lost id fails here just as a changed one does.
        EXPECT_EQ(heard.Id, "req-42");
    }
    // The feed's search answer and the iso-room's are different tables.
    EXPECT_EQ(Raised<feed::SearchRoomsResponse>(ContentFrame(ServerServiceType::IsoRoom, {35})).Count, 0);
}

// An id that is missing from the envelope and one that is present but empty have to reach the
// listener as different values: nullopt for the first, an empty string for the second. Crew 15
// serves for both because it is not a room event and so needs no current room.
TEST_F(DispatcherTest, AnAbsentIdStaysAbsent) {
    const auto heard = Raised<crew::CrewUpdatedEvent>(ContentFrame(ServerServiceType::Crew, {15}));
    // This goes before the id check, because Raised also reports nullopt when nothing was heard;
    // without the count a lost message would look like a missing id.
    EXPECT_EQ(heard.Count, 1);
    EXPECT_EQ(heard.Id, std::nullopt);
    const auto empty = Raised<crew::CrewUpdatedEvent>(ContentFrame(ServerServiceType::Crew, {15}, ""));
    // Comparing with an empty std::string demands a value that is present. Had the empty id been
    // turned into an absent one, the optional would be empty and this would fail.
    EXPECT_EQ(empty.Id, std::string());
}

// A tag that no member claims has to fail with NotImplementedException and raise nothing. Message
// is compared as a whole, including the apostrophe before the name and the backtick after it, so a
// change of wording or punctuation in the dispatcher shows here. Tag 0 appears in the text as NONE
// and the other tags as their number.
TEST_F(DispatcherTest, TagsWithoutAMemberAreNotHandled) {
    struct Case {
        ServerServiceType Service;
        int Tag;
        const char* Message;
    };
    // The rows cover the ways a tag can miss: 0; a hole in the numbering, such as Shop 4, User 68
    // or World 22, 25 and 30; the first tag past the last member, such as Feed 39, IsoRoom 48 or
    // World 32; and the largest tag, 255. World goes from 21 straight to 31, so both edges of that
    // hole are tested.
    const Case cases[] = {
        {ServerServiceType::Feed, 0, "Server message 'Feed.NONE` not handled"},
        {ServerServiceType::Feed, 39, "Server message 'Feed.39` not handled"},
        {ServerServiceType::Shop, 93, "Server message 'Shop.93` not handled"},
        {ServerServiceType::Shop, 4, "Server message 'Shop.4` not handled"},
        {ServerServiceType::User, 68, "Server message 'User.68` not handled"},
        {ServerServiceType::Room, 0, "Server message 'Room.NONE` not handled"},
        {ServerServiceType::IsoRoom, 48, "Server message 'IsoRoom.48` not handled"},
        {ServerServiceType::Notification, 255, "Server message 'Notification.255` not handled"},
        {ServerServiceType::Event, 29, "Server message 'Event.29` not handled"},
        {ServerServiceType::Inbox, 0, "Server message 'Inbox.NONE` not handled"},
        {ServerServiceType::Inbox, 51, "Server message 'Inbox.51` not handled"},
        {ServerServiceType::World, 25, "Server message 'World.25` not handled"},
        {ServerServiceType::World, 22, "Server message 'World.22` not handled"},
        {ServerServiceType::World, 30, "Server message 'World.30` not handled"},
        {ServerServiceType::World, 32, "Server message 'World.32` not handled"},
    };
    // With the room matching, the room test gives no reason to drop the Room and IsoRoom rows, so
    // a silent return could not be explained by it and the exception has to come from the tag.
    g_currentRoom = std::optional<std::string>("instance-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        // A bystander for feed tag 1, the first feed member. It would hear something if an unknown
        // feed tag fell back to the start of the union. It is made anew for each row, so its count
        // concerns that row alone.
        Recorder<feed::GetTimelineResponse> unrelated;
        // EXPECT_THROW would check the type but not give access to the text, hence the try block.
        // An exception of another type is not caught here and ends the test as a failure.
        try {
            ServerMessageDispatcher::Dispatch(
                ContentFrame(c.Service, {static_cast<uint8_t>(c.Tag), true, std::string("instance-1")}));
            // Reached when Dispatch returns normally. ADD_FAILURE records the failure without
            // leaving the function, so the remaining rows still run.
            ADD_FAILURE() << "handled";
        } catch (const base::NotImplementedException& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(unrelated.Count, 0);
    }
}

// The Room tags that belong to whoever is in the room and so go through the room test. They are
// the members of the Room rows above whose name has Event in it; the others answer a request. A
// new event member has to be added here as well as to kMembers.
const std::set<int> kRoomEventTags = {2, 9, 11, 13, 14, 16, 21, 22, 25, 28, 35, 36, 39};
// The same for IsoRoom. The V2 members show that the end of the name is not what counts: 37 and 38
// are FurnitureUseEventV2 and RoomChangedEventV2 and are listed, while 35 and 39 are
// SearchRoomsResponseV2 and GetRoomDirectoryResponseV2 and are not.
const std::set<int> kIsoRoomEventTags = {2, 3, 4, 5, 6, 7, 8, 11, 20, 26, 30, 31, 37, 38, 42, 46, 47};

// Goes through all 256 tags, so it shows that the listed ones are room events and also that no
// other is. Nothing is dispatched and no room is set: IsRoomEvent judges the message by service
// and tag, and the comparison with the current room comes later, in Dispatch.
TEST_F(DispatcherTest, RoomEventsAreExactlyTheListedTags) {
    // Services that use some of the same tag numbers. Tag 2, for instance, is a room event for
    // Room and IsoRoom but a plain response for Feed, so a test of the tag without the service
    // would fail here.
    const ServerServiceType others[] = {
        ServerServiceType::User, ServerServiceType::Feed,  ServerServiceType::Inbox, ServerServiceType::Shop,
        ServerServiceType::Crew, ServerServiceType::Event, ServerServiceType::World};
    for (int tag = 0; tag < 256; ++tag) {
        SCOPED_TRACE(tag);
        const auto roomFrame = ContentFrame(ServerServiceType::Room, {static_cast<uint8_t>(tag)});
        const auto isoFrame = ContentFrame(ServerServiceType::IsoRoom, {static_cast<uint8_t>(tag)});
        // The question can be put to the message that was read or straight to the frame, and both
        // have to give the same answer. Read also accepts tags without a member, such as 200; it
        // is Dispatch that refuses those, so this loop can run over the whole range.
        EXPECT_EQ(ServerMessageDispatcher::Read(roomFrame).IsRoomEvent(), kRoomEventTags.count(tag) == 1);
        EXPECT_EQ(roomFrame.IsRoomEvent(), kRoomEventTags.count(tag) == 1);
        EXPECT_EQ(ServerMessageDispatcher::Read(isoFrame).IsRoomEvent(), kIsoRoomEventTags.count(tag) == 1);
        EXPECT_EQ(isoFrame.IsRoomEvent(), kIsoRoomEventTags.count(tag) == 1);
        for (const auto type : others) {
            const auto frame = ContentFrame(type, {static_cast<uint8_t>(tag)});
            EXPECT_FALSE(ServerMessageDispatcher::Read(frame).IsRoomEvent());
            EXPECT_FALSE(frame.IsRoomEvent());
        }
    }
}

// Checks who hears a message depending on the room. A room event is raised only if there is a
// current room and its instance id equals the message's room id, where absent matches absent.
// Responses reach their listener whatever the room, since they answer a request that may concern
// another room or none.
TEST_F(DispatcherTest, RoomEventsPassTheRoomTestAndResponsesSkipIt) {
    using Room = std::optional<std::optional<std::string>>;
    // The outer optional is empty here: the player is in no room.
    const Room none;
    const Room inInstance1 = std::optional<std::string>("instance-1");
    // An empty optional<string> put into the outer one gives a room whose instance id is absent.
    // Writing std::nullopt instead would empty the outer optional and give the same state as none,
    // and the rows for a room without an instance id would then test something else.
    const Room withoutInstance = std::optional<std::string>();
    // One dispatch under one state of the room. Current is what the hook will report and RoomId
    // what the message says; Expected is the number of times the listener should be called, 1 for
    // raised and 0 for dropped.
    struct Case {
        const char* What;
        Room Current;
        std::optional<std::string> RoomId;
        Heard (*Dispatch)(const ServerFrame&);
        ServerServiceType Service;
        uint8_t Tag;
        int Expected;
    };
    // A dropped event is not an error: the rows with 0 expect a quiet return, without an
    // exception. Three rows cover the absent ids: absent against absent is heard, absent against
    // instance-1 is not, and instance-1 against absent is not. A missing id is thus a value to be
    // matched and not a wildcard.
    const Case cases[] = {
        {"emote of the current room", inInstance1, "instance-1", &Raised<room::AvatarEmoteEvent>,
         ServerServiceType::Room, 2, 1},
        {"emote of another room", inInstance1, "instance-2", &Raised<room::AvatarEmoteEvent>,
         ServerServiceType::Room, 2, 0},
        {"room ids compare with their case", inInstance1, "Instance-1", &Raised<room::ChannelMessageEvent>,
         ServerServiceType::Room, 36, 0},
        {"emote with no current room", none, "instance-1", &Raised<room::AvatarEmoteEvent>,
         ServerServiceType::Room, 2, 0},
        {"iso join with no current room", none, "instance-1", &Raised<room::AvatarJoinedEvent>,
         ServerServiceType::IsoRoom, 3, 0},
        {"iso join of the current room", inInstance1, "instance-1", &Raised<room::AvatarJoinedEvent>,
         ServerServiceType::IsoRoom, 3, 1},
        {"absent room id, room without instance id", withoutInstance, std::nullopt,
         &Raised<room::AvatarJoinedEvent>, ServerServiceType::IsoRoom, 3, 1},
        {"absent room id, room with an instance id", inInstance1, std::nullopt,
         &Raised<room::AvatarJoinedEvent>, ServerServiceType::IsoRoom, 3, 0},
        {"room id, room without instance id", withoutInstance, "instance-1", &Raised<room::AvatarJoinedEvent>,
         ServerServiceType::IsoRoom, 3, 0},
        {"iso response with no current room", none, "instance-9", &Raised<iso::GetRoomResponse>,
         ServerServiceType::IsoRoom, 45, 1},
        {"a response named without the ending", none, std::nullopt, &Raised<iso::SearchRoomsResponseV2>,
         ServerServiceType::IsoRoom, 35, 1},
        {"room response of another room", inInstance1, "instance-2", &Raised<room::GetRoomProfileResponse>,
         ServerServiceType::Room, 4, 1},
        {"friend joined is a room event", none, "instance-1", &Raised<room::FriendJoinedEvent>,
         ServerServiceType::IsoRoom, 47, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Has to come before the dispatch, because the hook reads the variable while the message
        // is being dispatched. Each row sets its own state, so the order of the rows does not
        // matter.
        g_currentRoom = c.Current;
        // A RoomId of nullopt leaves slot 0 of the content out, while the room id of the other
        // rows is written there. Count is enough as the result, since these messages carry no
        // envelope id.
        EXPECT_EQ(c.Dispatch(ContentFrame(c.Service, {c.Tag, true, c.RoomId})).Count, c.Expected);
    }
    // From here on the dispatcher has no way to ask for the room. The variable is then set to the
    // very room the message names, a combination that was heard in the first row, so a count of 0
    // can only come from the missing hook.
    ServerMessageDispatcher::SetCurrentRoomHook(nullptr);
    g_currentRoom = inInstance1;
    EXPECT_EQ(
        Raised<room::AvatarEmoteEvent>(ContentFrame(ServerServiceType::Room, {2, true, "instance-1"})).Count,
        0)
        << "without the room layer's hook there is no current room";
}

// Some service types are skipped as a whole. The same kinds of payload make Read throw for
// services such as Feed, so the fact that nothing is thrown here shows that the payload of an
// ignored type is not looked at.
TEST_F(DispatcherTest, IgnoredTypesAreNeitherReadNorRaised) {
    // Three bytes are too few even for the four-byte root offset that a FlatBuffer starts with, so
    // trying to read them as a content would be refused.
    const std::vector<uint8_t> garbage = {1, 2, 3};
    // Given as numbers and cast to the enum, so the list can hold values whether or not they have
    // a name, up to 255.
    for (const int type : {1, 9, 11, 12, 17, 100, 255}) {
        SCOPED_TRACE(type);
        // The element types are spelled out because the loop runs over an initializer list, which
        // needs both elements to be of the same type. The second is an absent payload, not an
        // empty one.
        for (const auto& payload :
             {std::optional<std::vector<uint8_t>>(garbage), std::optional<std::vector<uint8_t>>()}) {
            const auto frame = Frame(static_cast<ServerServiceType>(type), payload, "x");
            EXPECT_NO_THROW(ServerMessageDispatcher::Dispatch(frame));
            // Read has to return normally for these types, and the message it gives is not a room
            // event, so a caller that asks before dispatching gets a usable answer.
            EXPECT_FALSE(ServerMessageDispatcher::Read(frame).IsRoomEvent());
        }
    }
}

// This uses the overload of Dispatch that takes a message already read, and gives it a
// default-constructed one. It has to return quietly: no exception for the missing content, and no
// error signal made up from the empty fields, which is why the recorder listens for ErrorResponse.
TEST_F(DispatcherTest, AMessageThatWasNeverReadRaisesNothing) {
    Recorder<fbs::networking::ErrorResponse> recorder;
    EXPECT_NO_THROW(ServerMessageDispatcher::Dispatch(ReceivedServerMessage()));
    EXPECT_EQ(recorder.Count, 0);
}

// For these two services the payload is the table itself, with no ServerContent and no union
// around it. The frames are therefore built with Frame from a finished ErrorResponse or
// KeepAliveEvent, not with ContentFrame.
TEST_F(DispatcherTest, ErrorsAndKeepAlivesRaiseTheirOwnTables) {
    flatbuffers::FlatBufferBuilder builder;
    // CreateString is an argument, so it has run before CreateErrorResponse opens its table, as
    // the builder requires. The flag is true so that reading it back proves more than a field that
    // was never set.
    builder.Finish(fbs::networking::CreateErrorResponse(builder, builder.CreateString("Nope"), true));
    // The bytes are copied because the builder is cleared and used again below for the second
    // message.
    const std::vector<uint8_t> error(builder.GetBufferPointer(),
                                     builder.GetBufferPointer() + builder.GetSize());
    {
        // The inner block ends this recorder before the builder is reused, and with it the message
        // it keeps.
        Recorder<fbs::networking::ErrorResponse> recorder;
        // The frame is a temporary that is gone at the end of this statement. The content read
        // further down through recorder.Last must therefore be kept alive by the message and not
        // by the frame.
        ServerMessageDispatcher::Dispatch(Frame(ServerServiceType::Error, error, "req-1"));
        // An ASSERT, because the lines after it index Ids and follow Last.Content; with nothing
        // heard the first would be out of range and the second empty.
        ASSERT_EQ(recorder.Count, 1);
        EXPECT_EQ(recorder.Ids[0], "req-1");
        EXPECT_EQ(recorder.Last.Content->message()->str(), "Nope");
        EXPECT_TRUE(recorder.Last.Content->logout());
    }
    // Clear drops the finished buffer and resets the builder, which may not be written to again
    // after Finish without it.
    builder.Clear();
    builder.Finish(socket::CreateKeepAliveEvent(builder, builder.CreateString("room-1")));
    const std::vector<uint8_t> keepAlive(builder.GetBufferPointer(),
                                         builder.GetBufferPointer() + builder.GetSize());
    Recorder<socket::KeepAliveEvent> recorder;
    ServerMessageDispatcher::Dispatch(Frame(ServerServiceType::KeepAlive, keepAlive));
    // As above, the test has to stop here if nothing arrived, since Last.Content would have
    // nothing to point to.
    ASSERT_EQ(recorder.Count, 1);
    EXPECT_EQ(recorder.Last.Content->room_id()->str(), "room-1");
}

// A tag that names a member while its value is missing is a broken message, and it has to be
// reported as such whoever is listening. The last check is the exception: SetUp leaves no current
// room, so the Room 2 event is dropped by the room test before anyone looks for its table.
TEST_F(DispatcherTest, AMemberWithoutItsTableFailsEvenWithoutListeners) {
    // Tag 1 says GetTimelineResponse, but the content has no value next to it. The content itself
    // is a valid FlatBuffer, so it gets through reading; what fails is the step from the tag to
    // the member's table.
    const auto frame = ContentFrame(ServerServiceType::Feed, {1, false});
    // Runs before any recorder exists. If the table were fetched only when someone listens, the
    // fault would go unnoticed here and show up later, depending on which parts of the program had
    // registered.
    EXPECT_THROW(ServerMessageDispatcher::Dispatch(frame), FlatBufferCheckException);
    // The same frame again, now with a listener for the right type. The exception is still
    // expected, and the count shows that the listener was not handed a message without content
    // before it was thrown.
    Recorder<feed::GetTimelineResponse> recorder;
    EXPECT_THROW(ServerMessageDispatcher::Dispatch(frame), FlatBufferCheckException);
    EXPECT_EQ(recorder.Count, 0);
    // A room event that is dropped is not read.
    EXPECT_NO_THROW(ServerMessageDispatcher::Dispatch(ContentFrame(ServerServiceType::Room, {2, false})));
}

// A payload that cannot be a FlatBuffer of the expected root table is refused by Read already,
// before there is anything to dispatch. This covers the union services as well as Error and
// KeepAlive, whose root is a different table. The envelopes are well formed, so the failure
// concerns the payload.
TEST_F(DispatcherTest, PayloadsThatAreNoBufferOfTheirRootAreRefused) {
    // Long enough to have a root offset, but that offset points far outside the eight bytes, so
    // following it without checking would read past the end of the payload.
    const std::vector<uint8_t> garbage = {0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0};
    for (const auto type : {ServerServiceType::Feed, ServerServiceType::Room, ServerServiceType::Error,
                            ServerServiceType::KeepAlive, ServerServiceType::System}) {
        SCOPED_TRACE(EnumNameServerServiceType(type));
        EXPECT_THROW(ServerMessageDispatcher::Read(Frame(type, garbage)), ProtocolException);
        // A missing payload counts as an error for these services too, unlike for the ignored
        // types, where Read returns normally without one.
        EXPECT_THROW(ServerMessageDispatcher::Read(Frame(type, std::nullopt)), ProtocolException);
    }
    // Asking a frame whether it is a room event means finding the tag inside the payload, so this
    // call can throw in the same way as Read. Callers that ask the frame first have to be prepared
    // for that.
    EXPECT_THROW(Frame(ServerServiceType::IsoRoom, garbage).IsRoomEvent(), ProtocolException);
}

// Dispatch does not swallow what a listener throws. With two messages the run goes like this: on
// the first, calls becomes 1, the exception leaves Dispatch and later stays 0; on the second,
// calls becomes 2, nothing is thrown and later becomes 1. An exception thus costs the rest of that
// one message and leaves the signal usable.
TEST_F(DispatcherTest, AThrowingListenerStopsLaterOnesAndTheNextMessageIsDispatched) {
    int later = 0;
    int calls = 0;
    // Throws on its first call only, so the same registered listener can show both the failure and
    // the recovery. The delegates are written out here because Recorder has no way to throw.
    SignalDelegate<ServerMessage<inbox::NewGiftsEvent>> thrower(
        [&](const ServerMessage<inbox::NewGiftsEvent>&) {
            if (++calls == 1)
                throw std::runtime_error("listener failed");
        });
    SignalDelegate<ServerMessage<inbox::NewGiftsEvent>> after(
        [&](const ServerMessage<inbox::NewGiftsEvent>&) { ++later; });
    // The order of registration matters: thrower has to be called before after, otherwise the
    // second listener would already have counted the first message and later would be 1 where 0 is
    // expected.
    Signal<ServerMessage<inbox::NewGiftsEvent>>::AddListener(thrower);
    Signal<ServerMessage<inbox::NewGiftsEvent>>::AddListener(after);
    // The listener's own exception type has to arrive at the caller, not a wrapper or one of the
    // protocol exceptions. Inbox 21 is the NewGiftsEvent both delegates listen to.
    EXPECT_THROW(ServerMessageDispatcher::Dispatch(ContentFrame(ServerServiceType::Inbox, {21})),
                 std::runtime_error);
    EXPECT_EQ(later, 0);
    // A fresh frame for the same event. It has to reach both listeners, which shows that the
    // earlier exception did not leave the signal stuck in the middle of a call or drop a listener.
    ServerMessageDispatcher::Dispatch(ContentFrame(ServerServiceType::Inbox, {21}));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(later, 1);
    // Both lambdas capture locals by reference and, unlike with Recorder, nothing unregisters them
    // at the end of the scope. They have to be off the signal before calls and later go away.
    Signal<ServerMessage<inbox::NewGiftsEvent>>::RemoveListener(thrower);
    Signal<ServerMessage<inbox::NewGiftsEvent>>::RemoveListener(after);
}

// A listener may copy the message and read it long after the dispatch. The test destroys the
// builder, the frame and the received message one after the other and then reads a field and the
// id from the copy, so both have to be kept alive by the copy itself.
TEST_F(DispatcherTest, AKeptContentOutlivesItsFrameAndMessage) {
    // Declared outside the inner block, so it is the one object that survives it. The listener
    // below assigns to it by reference.
    ServerMessage<system::ConnectionInfoEvent> kept;
    SignalDelegate<ServerMessage<system::ConnectionInfoEvent>> keeper(
        [&](const ServerMessage<system::ConnectionInfoEvent>& message) { kept = message; });
    Signal<ServerMessage<system::ConnectionInfoEvent>>::AddListener(keeper);
    {
        flatbuffers::FlatBufferBuilder builder;
        // ContentPayload writes a table without fields, which would leave nothing to read back.
        // This content is built by hand so that is_restored has a value that was set here and can
        // be recognised afterwards.
        const auto event = system::CreateConnectionInfoEvent(builder, true);
        builder.Finish(system::CreateServerContent(builder, system::AnyServerContent::ConnectionInfoEvent,
                                                   event.Union()));
        // The frame is held by pointer so that it can be destroyed at a chosen moment instead of
        // at the end of the block. The same goes for the received message below.
        auto frame = std::make_unique<ServerFrame>(Frame(
            ServerServiceType::System,
            std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()),
            "5f0c2a9e4b1d3c7a8e6f0b21"));
        auto received = std::make_unique<ReceivedServerMessage>(ServerMessageDispatcher::Read(*frame));
        // Destroying the frame between Read and Dispatch shows that the received message does not
        // refer back to the frame it was read from. A caller may therefore read in one place and
        // dispatch later.
        frame.reset();
        ServerMessageDispatcher::Dispatch(*received);
        // Now the received message is gone too, and what is left of the bytes depends on the copy
        // in kept. A content that merely pointed into the message would be dangling from here on.
        received.reset();
    }
    // The delegate writes to kept, so it is taken off the signal before the checks; an ASSERT that
    // fails below would leave the function, and then the removal would not be reached.
    Signal<ServerMessage<system::ConnectionInfoEvent>>::RemoveListener(keeper);
    // Ends the test if the listener was not called, since the next line follows the content.
    ASSERT_TRUE(kept.Content);
    EXPECT_TRUE(kept.Content->is_restored());
    EXPECT_EQ(kept.Id, "5f0c2a9e4b1d3c7a8e6f0b21");
}

// Read has to hand on the envelope's type, id and sequence unchanged next to the tag found inside
// the payload. The values differ from one another and from their defaults, so a field that was
// mixed up or not copied would be seen.
TEST_F(DispatcherTest, ReadKeepsTheEnvelopeFields) {
    const auto frame =
        Frame(ServerServiceType::Shop, ContentPayload(ServerServiceType::Shop, {34}), "r-9", 41);
    const auto received = ServerMessageDispatcher::Read(frame);
    EXPECT_EQ(received.Type(), ServerServiceType::Shop);
    EXPECT_EQ(received.Id(), "r-9");
    EXPECT_EQ(received.Sequence(), 41u);
    // This is the union tag inside the payload, while Type is the service in the envelope; the
    // pair Shop and 34 selects StarItemResponse.
    EXPECT_EQ(received.ContentType(), 34);
    // The same frame is dispatched after it has been read once. Reading must therefore leave the
    // frame unchanged, so that it can be read again and still give the same member.
    EXPECT_EQ(Raised<shop::StarItemResponse>(frame).Count, 1);
}

// Compresses bytes into one complete gzip stream, the form the inflater expects. The zlib calls
// are checked with EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be
// used in a function that returns a vector.
std::vector<uint8_t> Gzipped(const std::vector<uint8_t>& bytes) {
    // The braces zero the structure. zlib looks at its allocator fields during initialisation, and
    // null there means the default allocator; left unset they would be taken for function
    // pointers.
    z_stream stream{};
    // Window bits of 15 are the largest window, and adding 16 makes deflate write a gzip header
    // and trailer instead of the zlib ones.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is asked after the initialisation, so that it can take the chosen settings and
    // the gzip wrapper into account. It gives the largest size a single call can need, which is
    // what allows the one call to deflate below without a loop for more output.
    std::vector<uint8_t> out(deflateBound(&stream, bytes.size()));
    // zlib declares next_in without const in its default configuration, but deflate does not write
    // to its input, so casting the constness away does no harm.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH with the whole input and enough room for the output ends the stream in one call.
    // Z_OK would mean that output was still pending and the data incomplete, so it has to be
    // Z_STREAM_END.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The vector was sized for the worst case. Cutting it to total_out removes the unused zeros,
    // which would otherwise follow the gzip trailer as extra input.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Builds the same envelope as Frame but returns its bytes, because the inflater test needs
// something to compress and not a finished ServerFrame. Payload and id are required here and the
// sequence is fixed at 3, which the test reads back.
std::vector<uint8_t> EnvelopeBytes(ServerServiceType type, const std::vector<uint8_t>& payload,
                                   const std::string& id) {
    flatbuffers::FlatBufferBuilder builder;
    const auto payloadOffset = builder.CreateVector(payload);
    builder.Finish(socket::CreateServerMessage(builder, builder.CreateString(id), type, payloadOffset, 3));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// Straight from the connection's inflater: the message keeps its own copy,
// so the next inflate cannot change it, and the inflater's cap applies.
TEST_F(DispatcherTest, ReadFromTheInflaterKeepsItsOwnCopy) {
    // One inflater serves both messages on purpose. Anything the first message borrowed from it
    // would be overwritten or released by the second inflate, which is the mistake this test is
    // there to catch.
    GzipInflater inflater;
    const auto first = ServerMessageDispatcher::Read(
        inflater, Gzipped(EnvelopeBytes(ServerServiceType::Crew,
                                        ContentPayload(ServerServiceType::Crew, {15}), "first")));
    // A different service, tag and id than the first, so that a mix-up of the two would show in
    // each of the values compared below.
    const auto second = ServerMessageDispatcher::Read(
        inflater, Gzipped(EnvelopeBytes(ServerServiceType::Shop,
                                        ContentPayload(ServerServiceType::Shop, {34}), "second")));
    // The first message is checked after the second has been inflated; checking it earlier would
    // prove nothing about the copy.
    EXPECT_EQ(first.Id(), "first");
    EXPECT_EQ(first.ContentType(), 15);
    EXPECT_EQ(first.Sequence(), 3u);
    EXPECT_EQ(second.Id(), "second");
    // The fields above could have been stored as separate values, so the message is also
    // dispatched. That makes the dispatcher go to the content bytes again, which have to be intact
    // as well. Crew 15 needs no current room.
    Recorder<crew::CrewUpdatedEvent> recorder;
    ServerMessageDispatcher::Dispatch(first);
    EXPECT_EQ(recorder.Count, 1);

    // An inflater with a cap of 64 is given a message whose payload alone is 200 bytes, so the
    // inflated envelope must exceed the cap. What counts is the size after inflating and not that
    // of the compressed bytes.
    GzipInflater small(64);
    const auto big = Gzipped(EnvelopeBytes(ServerServiceType::Crew, std::vector<uint8_t>(200, 0), "big"));
    EXPECT_THROW(ServerMessageDispatcher::Read(small, big), ProtocolException);
    // Four bytes that do not start like a gzip stream. The failure to inflate is reported as
    // ProtocolException too, so a caller needs to handle one type for both oversized and
    // unreadable input. The inflater used here has already handled two good messages.
    EXPECT_THROW(ServerMessageDispatcher::Read(inflater, std::vector<uint8_t>{1, 2, 3, 4}),
                 ProtocolException);
}

}  // namespace
}  // namespace ql
