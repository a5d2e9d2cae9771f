// The room service: its two unions member by member, the writers that
// follow rules beyond their tables (decoded with flatc, never with our own
// readers), the tables' required fields and defaults, and the readers of
// answers and events that cannot do without one of their tables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ProtocolTestSupport.h"
#include "core/Log.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/RoomEventTags.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/rooms/IndicatorModels.h"
#include "protocol/rooms/RoomAnswers.h"
#include "protocol/rooms/RoomRequests.h"

namespace ql::rooms {
namespace {

using fbs::networking::socket::ClientServiceType;
using fbs::networking::socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
namespace voice = room_fbs::voice;
namespace tip_jar = room_fbs::tip_jar;
namespace socket = fbs::networking::socket;

// Asks the generated name function about every tag a one-byte union can hold except 0, the NONE
// tag, and keeps those with a name. The scan goes on to 255 instead of stopping at the last known
// member, so a member added at the end shows up in the size of the map.
template <class Enum>
std::map<int, std::string> Members(const char* (*name)(Enum)) {
    std::map<int, std::string> members;
    for (int tag = 1; tag <= 255; ++tag) {
        // An empty name means the tag belongs to no member. The function must return a string even
        // then, since a std::string cannot be built from a null pointer.
        const std::string n = name(static_cast<Enum>(tag));
        if (!n.empty())
            members[tag] = n;
    }
    return members;
}

// A member's tag as its table's traits give it, with the name the member
// must have: the table's name, prefixed with the last part of its
// namespace where that differs from the union's.
struct MemberRow {
    // Held as an int so that rows from the client enum and the server enum share one type and
    // compare directly with loop counters.
    int Tag;
    std::string Name;
};

// "voice_" and "voice::AcceptSpeakerRequest" name "voice_AcceptSpeakerRequest".
std::string Prefixed(const char* prefix, std::string table) {
    // Only the last "::" counts. In "socket::world::LeaveRoomRequest" it is found at index 13, so
    // the name starts at 15 and the prefix "world_" gives "world_LeaveRoomRequest". A table
    // written without a namespace is taken whole.
    const auto last = table.rfind("::");
    return prefix + (last == std::string::npos ? table : table.substr(last + 2));
}

// The tag comes from the type and the name from the spelling of the argument, because #Table turns
// it into text as written at the place of use. For a type outside the union the generated traits
// give NONE, which is 0, so such a row fails the tag check.
#define QL_CLIENT(prefix, Table)                                                                        \
    MemberRow {                                                                                         \
        static_cast<int>(room_fbs::AnyClientContentTraits<Table>::enum_value), Prefixed(prefix, #Table) \
    }
// The server union needs its own macro because one table can stand in both unions under different
// tags: AvatarEmoteEvent is 5 for the client and 2 for the server.
#define QL_SERVER(prefix, Table)                                                                        \
    MemberRow {                                                                                         \
        static_cast<int>(room_fbs::AnyServerContentTraits<Table>::enum_value), Prefixed(prefix, #Table) \
    }

// Checks each union from two sides: the rows below give tag and name through the table types,
// while Members asks the generated name function by number. Both must agree on every tag, so
// neither a renumbered member nor a renamed one gets through.
TEST(RoomServiceUnionTest, EveryMemberHasItsTagNamePrefixAndTable) {
    using namespace room_fbs;
    // In tag order 1, 2, ...: a row out of place or a member naming another
    // table fails on its tag.
    const std::vector<MemberRow> client = {QL_CLIENT("", ConnectRoomRequest),
                                           QL_CLIENT("", LeaveCurrentRoomEvent),
                                           QL_CLIENT("socket_", socket::KeepAliveEvent),
                                           QL_CLIENT("", InviteUsersRequest),
                                           QL_CLIENT("", AvatarEmoteEvent),
                                           QL_CLIENT("", CreateRoomRequest),
                                           QL_CLIENT("", UpdateRoomProfileRequest),
                                           QL_CLIENT("", GetRoomProfileRequest),
                                           QL_CLIENT("", SendKarmaRequest),
                                           QL_CLIENT("", GetBannedUsersRequest),
                                           QL_CLIENT("", DeleteRoomRequest),
                                           QL_CLIENT("", SetIdleAnimationRequest),
                                           QL_CLIENT("", SendReactionRequest),
                                           QL_CLIENT("", BoostRoomRequest),
                                           QL_CLIENT("voice_", voice::AcceptSpeakerRequest),
                                           QL_CLIENT("voice_", voice::AddVoiceTimeRequest),
                                           QL_CLIENT("voice_", voice::InviteSpeakerRequest),
                                           QL_CLIENT("voice_", voice::RemoveSpeakerRequest),
                                           QL_CLIENT("voice_", voice::ChangeMuteStatusRequest),
                                           QL_CLIENT("voice_", voice::EndVoiceTimeRequest),
                                           QL_CLIENT("", CancelQuickChatRoomJoinRequest),
                                           QL_CLIENT("", JoinQuickChatRoomRequest),
                                           QL_CLIENT("", SendTipRequest),
                                           QL_CLIENT("tip_jar_", tip_jar::GetRecentTipsRequest),
                                           QL_CLIENT("tip_jar_", tip_jar::GetTopTippersRequest),
                                           QL_CLIENT("tip_jar_", tip_jar::ClaimTipJarRequest),
                                           QL_CLIENT("tip_jar_", tip_jar::GetTipJarRequest),
                                           QL_CLIENT("tip_jar_", tip_jar::DeleteRecentTipMessageRequest),
                                           QL_CLIENT("", SendChannelMessageRequest),
                                           QL_CLIENT("world_", socket::world::LeaveRoomRequest),
                                           QL_CLIENT("", SendEmojiReactionRequest),
                                           QL_CLIENT("", GetDirectoryRequest),
                                           QL_CLIENT("", GetDirectorySectionRequest),
                                           QL_CLIENT("", CreateExperienceInviteRequest),
                                           QL_CLIENT("", GetExperienceInviteRequest),
                                           QL_CLIENT("", GetConnectedRoomRequest),
                                           QL_CLIENT("", LogAdClickRequest),
                                           QL_CLIENT("", LogAdImpressionRequest),
                                           QL_CLIENT("tip_jar_", tip_jar::GetTipOptionsRequest)};
    // The server numbering is independent of the client's. Here too the position in the list is
    // the expected tag, so a new member goes exactly where its tag puts it and shifts nothing
    // before it.
    const std::vector<MemberRow> server = {QL_SERVER("", InviteUsersResponse),
                                           QL_SERVER("", AvatarEmoteEvent),
                                           QL_SERVER("", UpdateRoomProfileResponse),
                                           QL_SERVER("", GetRoomProfileResponse),
                                           QL_SERVER("", SendKarmaResponse),
                                           QL_SERVER("", CreateRoomResponse),
                                           QL_SERVER("", GetBannedUsersResponse),
                                           QL_SERVER("", DeleteRoomResponse),
                                           QL_SERVER("", ChangeRoomEvent),
                                           QL_SERVER("", SetIdleAnimationResponse),
                                           QL_SERVER("", IdleAnimationChangedEvent),
                                           QL_SERVER("", SendReactionResponse),
                                           QL_SERVER("", SentReactionEvent),
                                           QL_SERVER("", SpamDetectedEvent),
                                           QL_SERVER("", BoostRoomResponse),
                                           QL_SERVER("", RoomBoostedEvent),
                                           QL_SERVER("voice_", voice::AcceptSpeakerResponse),
                                           QL_SERVER("voice_", voice::AddVoiceTimeResponse),
                                           QL_SERVER("voice_", voice::InviteSpeakerResponse),
                                           QL_SERVER("voice_", voice::RemoveSpeakerResponse),
                                           QL_SERVER("voice_", voice::SpeakerInvitationEvent),
                                           QL_SERVER("voice_", voice::VoiceTimeUpdatedEvent),
                                           QL_SERVER("voice_", voice::ChangeMuteStatusResponse),
                                           QL_SERVER("voice_", voice::EndVoiceTimeResponse),
                                           QL_SERVER("", TipReactionEvent),
                                           QL_SERVER("", CancelQuickChatRoomJoinResponse),
                                           QL_SERVER("", JoinQuickChatRoomResponse),
                                           QL_SERVER("", UpdateQuickChatRoomProgressEvent),
                                           QL_SERVER("", SendTipResponse),
                                           QL_SERVER("tip_jar_", tip_jar::GetRecentTipsResponse),
                                           QL_SERVER("tip_jar_", tip_jar::GetTopTippersResponse),
                                           QL_SERVER("tip_jar_", tip_jar::ClaimTipJarResponse),
                                           QL_SERVER("tip_jar_", tip_jar::GetTipJarResponse),
                                           QL_SERVER("tip_jar_", tip_jar::DeleteRecentTipMessageResponse),
                                           QL_SERVER("tip_jar_", tip_jar::TipJarOwnerUpdateEvent),
                                           QL_SERVER("", ChannelMessageEvent),
                                           QL_SERVER("", SendChannelMessageResponse),
                                           QL_SERVER("world_", socket::world::LeaveRoomResponse),
                                           QL_SERVER("", RoomModeratedEvent),
                                           QL_SERVER("", SendEmojiReactionResponse),
                                           QL_SERVER("", GetDirectoryResponse),
                                           QL_SERVER("", GetDirectorySectionResponse),
                                           QL_SERVER("", CreateExperienceInviteResponse),
                                           QL_SERVER("", GetExperienceInviteResponse),
                                           QL_SERVER("", GetConnectedRoomResponse),
                                           QL_SERVER("", LogAdClickResponse),
                                           QL_SERVER("", LogAdImpressionResponse),
                                           QL_SERVER("tip_jar_", tip_jar::GetTipOptionsResponse)};
    // Collected by number alone, without the rows, so these maps can contain members for which no
    // row was written.
    const auto clientNames = Members(&EnumNameAnyClientContent);
    const auto serverNames = Members(&EnumNameAnyServerContent);
    // Guards the lists themselves: a forgotten last row would otherwise just make the loops below
    // shorter.
    ASSERT_EQ(client.size(), 39u);
    ASSERT_EQ(server.size(), 48u);
    // The loops visit rows, not names, so a member without a row is noticed only by this count.
    EXPECT_EQ(clientNames.size(), 39u);
    EXPECT_EQ(serverNames.size(), 48u);
    for (std::size_t i = 0; i < client.size(); ++i) {
        // Index 0 stands for tag 1, as 0 is NONE. For example, index 14 is
        // voice::AcceptSpeakerRequest with tag 15.
        EXPECT_EQ(client[i].Tag, static_cast<int>(i + 1)) << client[i].Name;
        // A tag without a name is compared as an empty string. Calling at() unguarded would throw
        // and end the test before the remaining rows were checked.
        EXPECT_EQ(clientNames.count(client[i].Tag) ? clientNames.at(client[i].Tag) : "", client[i].Name);
    }
    for (std::size_t i = 0; i < server.size(); ++i) {
        EXPECT_EQ(server[i].Tag, static_cast<int>(i + 1)) << server[i].Name;
        // The same guard as for the client: a missing tag yields an empty string, and the failure
        // shows the name the row expected.
        EXPECT_EQ(serverNames.count(server[i].Tag) ? serverNames.at(server[i].Tag) : "", server[i].Name);
    }
}

#undef QL_CLIENT
#undef QL_SERVER

// Pins the set of event tags twice, once as literal numbers and once through the naming rule, so
// that a new server member has to be classified deliberately.
TEST(RoomServiceUnionTest, RoomEventsAreTheServerMembersNotEndingInResponse) {
    const auto names = Members(&room_fbs::EnumNameAnyServerContent);
    std::set<int> events;
    // Starts at 0 and runs past the last member, 48, so NONE and unassigned numbers must not count
    // as events either.
    for (int tag = 0; tag <= 255; ++tag) {
        if (IsRoomEventTag(ServerServiceType::Room, static_cast<uint8_t>(tag)))
            events.insert(tag);
    }
    // Thirteen of the 48 server members are events, which leaves 35 responses. A new event has to
    // be added here as well as to the union list above.
    EXPECT_EQ(events, (std::set<int>{2, 9, 11, 13, 14, 16, 21, 22, 25, 28, 35, 36, 39}));
    for (const auto& [tag, name] : names) {
        // "Response" has 8 letters. The size check comes first because size() - 8 would wrap
        // around for a shorter name and compare would then throw std::out_of_range.
        const bool response = name.size() > 8 && name.compare(name.size() - 8, 8, "Response") == 0;
        // Works in both directions: an event missing from the set fails, and so does a response
        // that got into it. "RoomBoostedEvent", tag 16, must be in the set; "BoostRoomResponse",
        // tag 15, must not.
        EXPECT_EQ(events.count(tag) == 1, !response) << name;
    }
}

// Follows RoomAnswer from the request type to the answer type and stores both as tags, the
// request's from the client union and the answer's from the server union. An answer type that is
// no member of the server union would be stored as 0.
template <class Request>
void AddAnswer(std::map<int, int>& pairs) {
    const auto request = room_fbs::AnyClientContentTraits<Request>::enum_value;
    const auto answer = room_fbs::AnyServerContentTraits<RoomAnswer<Request>>::enum_value;
    pairs[static_cast<int>(request)] = static_cast<int>(answer);
}

// The fold over the comma operator calls AddAnswer once for each type in the pack. The map is
// keyed by request tag, so the order of the types does not affect the comparison.
template <class... Requests>
std::map<int, int> AnswerTags() {
    std::map<int, int> pairs;
    (AddAnswer<Requests>(pairs), ...);
    return pairs;
}

// Uses literal tags because no fixed distance leads from a request to its answer. The first four
// voice pairs are 2 apart, but mute goes from 19 to 23, since the events 21 and 22 lie between the
// voice responses.
TEST(RoomServiceUnionTest, VoiceAndTipJarRequestsWaitForTheirOwnResponses) {
    const auto voiceTags =
        AnswerTags<voice::AcceptSpeakerRequest, voice::AddVoiceTimeRequest, voice::InviteSpeakerRequest,
                   voice::RemoveSpeakerRequest, voice::ChangeMuteStatusRequest, voice::EndVoiceTimeRequest>();
    EXPECT_EQ(voiceTags, (std::map<int, int>{{15, 17}, {16, 18}, {17, 19}, {18, 20}, {19, 23}, {20, 24}}));
    const auto tipJarTags =
        AnswerTags<tip_jar::GetRecentTipsRequest, tip_jar::GetTopTippersRequest, tip_jar::ClaimTipJarRequest,
                   tip_jar::GetTipJarRequest, tip_jar::DeleteRecentTipMessageRequest,
                   tip_jar::GetTipOptionsRequest>();
    // Five tip jar pairs are 6 apart; GetTipOptionsRequest stands at the end of both unions and
    // goes from 39 to 48.
    EXPECT_EQ(tipJarTags, (std::map<int, int>{{24, 30}, {25, 31}, {26, 32}, {27, 33}, {28, 34}, {39, 48}}));
    // The voice events between the answers.
    EXPECT_STREQ(room_fbs::EnumNameAnyServerContent(static_cast<room_fbs::AnyServerContent>(21)),
                 "voice_SpeakerInvitationEvent");
    EXPECT_STREQ(room_fbs::EnumNameAnyServerContent(static_cast<room_fbs::AnyServerContent>(22)),
                 "voice_VoiceTimeUpdatedEvent");
}

// The counterpart of AddAnswer with names in place of tags, which lets the test below derive the
// expected answer from the request's own name.
template <class Request>
void AddAnswerName(std::map<std::string, std::string>& pairs) {
    const auto request = room_fbs::AnyClientContentTraits<Request>::enum_value;
    const auto answer = room_fbs::AnyServerContentTraits<RoomAnswer<Request>>::enum_value;
    pairs[room_fbs::EnumNameAnyClientContent(request)] = room_fbs::EnumNameAnyServerContent(answer);
}

// Covers the requests whose answer follows from the name. Of the 39 client members, the six voice
// and six tip jar requests are checked above, and the join is checked at the end of this test. The
// leave event, the keep-alive, the emote event and the world leave request are not in the list,
// which leaves 22.
TEST(RoomServiceUnionTest, EveryOtherRequestWaitsForItsStemsResponseAndTheJoinForTheIsoAnswer) {
    using namespace room_fbs;
    std::map<std::string, std::string> pairs;
    // The tuple pointer serves only to let the lambda deduce its type pack. It is null and is not
    // dereferenced, so no request table is ever constructed.
    [&]<class... R>(std::tuple<R...>*) {
        (AddAnswerName<R>(pairs), ...);
    }(static_cast<std::tuple<
          InviteUsersRequest, CreateRoomRequest, UpdateRoomProfileRequest, GetRoomProfileRequest,
          SendKarmaRequest, GetBannedUsersRequest, DeleteRoomRequest, SetIdleAnimationRequest,
          SendReactionRequest, BoostRoomRequest, CancelQuickChatRoomJoinRequest, JoinQuickChatRoomRequest,
          SendTipRequest, SendChannelMessageRequest, SendEmojiReactionRequest, GetDirectoryRequest,
          GetDirectorySectionRequest, CreateExperienceInviteRequest, GetExperienceInviteRequest,
          GetConnectedRoomRequest, LogAdClickRequest, LogAdImpressionRequest>*>(nullptr));
    // Names are the keys, so a type listed twice would collapse into one entry and lower the
    // count. The assertion also keeps the loop below from passing on an empty map.
    ASSERT_EQ(pairs.size(), 22u);
    for (const auto& [request, answer] : pairs) {
        std::string expected = request;
        // Replaces the 7 letters of "Request", turning "SendTipRequest" into "SendTipResponse".
        // Without that word in the name, find would return npos and replace would throw.
        expected.replace(expected.find("Request"), 7, "Response");
        EXPECT_EQ(answer, expected) << request;
    }
    // The join is sent as a room service member, but its answer type belongs to the iso union, so
    // its tag has to be looked up in the iso traits. In the room service's server union there is
    // no ConnectRoomResponse.
    const auto join = iso::AnyServerContentTraits<RoomAnswer<ConnectRoomRequest>>::enum_value;
    EXPECT_STREQ(iso::EnumNameAnyServerContent(join), "ConnectRoomResponse");
}

// ---- Writers ------------------------------------------------------------

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The offset that write returns has meaning only inside this builder, so the same builder is
    // handed on to be wrapped. After the move it must not be touched here.
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = write(*builder);
    const ClientRequest request = WrapRoomRequest(std::move(builder), offset);
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Room);
    // The request is nested: the payload is a ClientMessage that names the service, and its own
    // payload is a byte vector holding the ClientContent buffer. The outer layer is opened with
    // the verifying reader, and only the inner bytes go to flatc.
    const auto message = VerifiedBuffer<socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::Room);
    // The root type has to be named because the iso-room service has a ClientContent table of its
    // own, with other members.
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Room",
                                 "fbs.networking.socket.room.ClientContent");
}

// Hides the request type behind a plain function returning Json, so that requests of different
// types fit into one table of cases. Nothing is written until the loop calls it. Lambdas that
// capture test locals by reference must therefore be called while those locals exist. The type is
// given explicitly, as it cannot be deduced from a lambda.
template <class Request>
std::function<Json()> Case(std::function<flatbuffers::Offset<Request>(B&)> write) {
    return [write] { return Written<Request>(write); };
}

// Builds the form in which flatc prints a union: the member's name under content_type and its
// table under content. The comparison covers the whole object, so a field that should have stayed
// off the wire fails a test just as a missing one does. The order of the keys does not matter.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// Each case lists the complete content, so the fields left out matter as much as those given: an
// address by code name must carry no owner_id, and one by owner no codename.
TEST(RoomRequestTest, TheJoinNamesItsRoomOneWayAndCarriesTheUsersSettings) {
    using R = RoomRequests;
    using Connect = room_fbs::ConnectRoomRequest;
    const std::vector<std::string> none;
    const std::vector<std::string> languages = {"de", "fr"};
    // The first value goes out as room_id whatever the kind; the third goes out as codename or
    // owner_id depending on the kind. The last is the optional destination.
    const JoinAddress byId{"r-1", JoinAddressKind::RoomId, "", std::nullopt};
    const JoinAddress byCode{"r-1", JoinAddressKind::CodeName, "attic", "dest-4"};
    const JoinAddress byOwner{"", JoinAddressKind::Owner, "u-9", std::nullopt};
    JoinOrigin invited;
    invited.Deeplink = "quillmar://room/attic";
    invited.ExperienceInviteId = "inv-1";
    JoinOrigin confirmed;
    confirmed.AdminAccessOverride = true;

    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"by id, no language",
         Case<Connect>([&](B& b) {
             // With no preferred language the code falls back to "en", and an origin with nothing
             // set adds no fields.
             return R::Connect(b, byId, {false, none}, {});
         }),
         {{"room_id", "r-1"}, {"connection_type", "PlayerOrSpectator"}, {"preferred_language_code", "en"}}},
        {"by code name: no owner",
         Case<Connect>([&](B& b) {
             // Only the first preferred language is sent: from "de" and "fr" the request carries
             // "de". The room id still goes along with the code name.
             return R::Connect(b, byCode, {false, languages}, {});
         }),
         {{"room_id", "r-1"},
          {"codename", "attic"},
          {"destination_id", "dest-4"},
          {"connection_type", "PlayerOrSpectator"},
          {"preferred_language_code", "de"}}},
        {"by owner: no code name, the empty raw id",
         Case<Connect>([&](B& b) {
             // The address has no raw id, yet room_id appears as an empty string instead of being
             // left out.
             return R::Connect(b, byOwner, {false, none}, {});
         }),
         {{"room_id", ""},
          {"owner_id", "u-9"},
          {"connection_type", "PlayerOrSpectator"},
          {"preferred_language_code", "en"}}},
        {"hidden spectator",
         Case<Connect>([&](B& b) {
             // The flag alone changes connection_type from PlayerOrSpectator to Spectator. The
             // deeplink and the invite id come from the origin and appear only because they were
             // set.
             return R::Connect(b, byId, {true, languages}, invited);
         }),
         {{"room_id", "r-1"},
          {"connection_type", "Spectator"},
          {"preferred_language_code", "de"},
          {"deeplink", "quillmar://room/attic"},
          {"experience_invite_id", "inv-1"}}},
        {"the confirmed retry",
         Case<Connect>([&](B& b) {
             // admin_access_override shows up in this case alone; left at false it is not on the
             // wire.
             return R::Connect(b, byId, {false, none}, confirmed);
         }),
         {{"room_id", "r-1"},
          {"connection_type", "PlayerOrSpectator"},
          {"preferred_language_code", "en"},
          {"admin_access_override", true}}},
    };
    // All cases write the same union member, so the type is added here and the table holds just
    // the content.
    for (const auto& [name, write, content] : cases)
        EXPECT_EQ(write(), Member("ConnectRoomRequest", content)) << name;
}

// A FlatBuffers builder skips a scalar equal to its schema default, and the reader fills the
// default in again. The decoded JSON therefore shows what was really sent: a missing boost_amount
// stands for 1 and a missing allows_spectating for true.
TEST(RoomRequestTest, DefaultsOfOneAndTrueStayOffTheWireAndOtherValuesGoOn) {
    using R = RoomRequests;
    RoomSettings open;
    open.Name = "<b>Den</b>";
    open.MaxCount = 25;
    // Starts as a copy, so name and player count stay equal in both and the expected contents
    // differ only by the three settings changed below.
    RoomSettings closed = open;
    closed.AllowsSpectating = false;
    closed.AccessPolicy = fbs::room::AccessPolicy::CrewOnly;
    closed.Description = "  as typed  ";

    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"one boost", Case<room_fbs::BoostRoomRequest>([](B& b) { return R::Boost(b, "r-1", "inst-1", 1); }),
         Member("BoostRoomRequest",
                {{"room_id", "r-1"}, {"cost_type", "RoomBoostToken"}, {"instance_id", "inst-1"}})},
        {"three boosts",
         Case<room_fbs::BoostRoomRequest>([](B& b) { return R::Boost(b, "r-1", "inst-1", 3); }),
         Member("BoostRoomRequest", {{"room_id", "r-1"},
                                     {"cost_type", "RoomBoostToken"},
                                     {"boost_amount", 3},
                                     {"instance_id", "inst-1"}})},
        // The name as the user wrote it: escaping is the screens' part.
        {"create, spectators allowed", Case<room_fbs::CreateRoomRequest>([&](B& b) {
             // Neither the crew, passed as nullopt, nor the description, which was not set, leaves
             // a field behind. The access policy is at its default and is missing as well.
             return R::CreateRoom(b, open, "loft", std::nullopt);
         }),
         Member("CreateRoomRequest", {{"name", "<b>Den</b>"}, {"max_count", 25}, {"layout_name", "loft"}})},
        {"create, no spectators",
         Case<room_fbs::CreateRoomRequest>([&](B& b) { return R::CreateRoom(b, closed, "loft", "crew-1"); }),
         Member("CreateRoomRequest", {{"name", "<b>Den</b>"},
                                      {"room_description", "  as typed  "},
                                      {"max_count", 25},
                                      {"access_policy", "CrewOnly"},
                                      {"layout_name", "loft"},
                                      {"crew_id", "crew-1"},
                                      {"allows_spectating", false}})},
        {"update, spectators allowed", Case<room_fbs::UpdateRoomProfileRequest>([&](B& b) {
             // The false home flag is a default and stays away, as do the two pictures that were
             // not given.
             return R::UpdateProfile(b, "r-1", open, false, std::nullopt, std::nullopt);
         }),
         Member("UpdateRoomProfileRequest", {{"room_id", "r-1"}, {"name", "<b>Den</b>"}, {"max_count", 25}})},
        {"update, home room, no spectators, pictures", Case<room_fbs::UpdateRoomProfileRequest>([&](B& b) {
             // The thumbnail is passed before the picture. Both are file keys of the same type, so
             // the two distinct values are what would reveal a swap. The description keeps its
             // outer spaces, as this writer does not trim.
             return R::UpdateProfile(b, "r-1", closed, true, "thumb-1", "image-1");
         }),
         Member("UpdateRoomProfileRequest", {{"room_id", "r-1"},
                                             {"name", "<b>Den</b>"},
                                             {"room_description", "  as typed  "},
                                             {"max_count", 25},
                                             {"access_policy", "CrewOnly"},
                                             {"is_home", true},
                                             {"thumbnail_file_key", "thumb-1"},
                                             {"allows_spectating", false},
                                             {"image_file_key", "image-1"}})},
        {"profile by code name: the empty id",
         Case<room_fbs::GetRoomProfileRequest>([](B& b) { return R::ProfileByCodeName(b, "attic"); }),
         Member("GetRoomProfileRequest", {{"room_id", ""}, {"code_name", "attic"}})},
        {"profile by id",
         Case<room_fbs::GetRoomProfileRequest>([](B& b) { return R::ProfileById(b, "r-1"); }),
         Member("GetRoomProfileRequest", {{"room_id", "r-1"}})},
        {"directory without languages or filters", Case<room_fbs::GetDirectoryRequest>([](B& b) {
             // The Home placement is the default and disappears, whereas the two lists are written
             // even when empty and decode as [] instead of being absent.
             return R::Directory(b, room_fbs::RoomDirectoryPlacement::Home, std::nullopt, {}, {},
                                 std::nullopt);
         }),
         Member("GetDirectoryRequest", {{"content_languages", Json::array()}, {"filters", Json::array()}})},
        {"directory search", Case<room_fbs::GetDirectoryRequest>([](B& b) {
             // The vectors live inside the lambda because the request is written only when the
             // loop runs the case, and they have to last until Directory has copied their strings
             // into the builder.
             const std::vector<std::string> languages = {"pt"};
             const std::vector<std::string> filters = {"music"};
             // Every argument differs from its default here, so every field must appear, the
             // placement included.
             return R::Directory(b, room_fbs::RoomDirectoryPlacement::Search, "sp-1", languages, filters,
                                 "jazz");
         }),
         Member("GetDirectoryRequest", {{"placement", "Search"},
                                        {"placement_id", "sp-1"},
                                        {"content_languages", {"pt"}},
                                        {"filters", {"music"}},
                                        {"search", "jazz"}})},
        {"idle animation none chosen", Case<room_fbs::SetIdleAnimationRequest>([](B& b) {
             // Without a chosen animation the literal "idle" is sent instead of leaving the field
             // out. The field called room_id receives the instance id.
             return R::SetIdleAnimation(b, "inst-1", std::nullopt);
         }),
         Member("SetIdleAnimationRequest", {{"room_id", "inst-1"}, {"animation", "idle"}})},
    };
    // The cases belong to different union members, so each expected value already contains its
    // content_type.
    for (const auto& [name, write, content] : cases)
        EXPECT_EQ(write(), content) << name;
}

// Several requests have a field called room_id, but it does not mean the same id in all of them.
// Mixing the two up would still build and pass verification, so the values are compared.
TEST(RoomRequestTest, TheMuteChangeCarriesTheInstanceIdTheOtherVoiceAndTipJarRequestsTheRoomId) {
    using R = RoomRequests;
    // The two ids differ on purpose of the comparison: "r-1" or "inst-1" in the decoded room_id
    // tells which one the writer picked.
    const RoomIds room{"r-1", "inst-1"};
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"mute", Case<voice::ChangeMuteStatusRequest>([&](B& b) {
             // The last two arguments are muted and deafened. Only the true one reaches the wire,
             // so muting leaves no trace of deafened.
             return R::ChangeMuteStatus(b, room, "u-1", true, false);
         }),
         Member("voice_ChangeMuteStatusRequest",
                {{"room_id", "inst-1"}, {"user_id", "u-1"}, {"muted", true}})},
        {"unmute while deafened", Case<voice::ChangeMuteStatusRequest>([&](B& b) {
             // The reverse of the case above: muted is false and absent, and deafened alone is
             // written. The two flags travel independently of each other.
             return R::ChangeMuteStatus(b, room, "u-1", false, true);
         }),
         Member("voice_ChangeMuteStatusRequest",
                {{"room_id", "inst-1"}, {"user_id", "u-1"}, {"deafened", true}})},
        {"accept", Case<voice::AcceptSpeakerRequest>([&](B& b) { return R::AcceptSpeaker(b, room); }),
         Member("voice_AcceptSpeakerRequest", {{"room_id", "r-1"}})},
        {"add time", Case<voice::AddVoiceTimeRequest>([&](B& b) { return R::AddVoiceTime(b, room); }),
         Member("voice_AddVoiceTimeRequest", {{"room_id", "r-1"}})},
        {"invite", Case<voice::InviteSpeakerRequest>([&](B& b) { return R::InviteSpeaker(b, room, "u-2"); }),
         Member("voice_InviteSpeakerRequest", {{"room_id", "r-1"}, {"user_id", "u-2"}})},
        {"remove", Case<voice::RemoveSpeakerRequest>([&](B& b) { return R::RemoveSpeaker(b, room, "u-2"); }),
         Member("voice_RemoveSpeakerRequest", {{"room_id", "r-1"}, {"user_id", "u-2"}})},
        {"end", Case<voice::EndVoiceTimeRequest>([&](B& b) { return R::EndVoiceTime(b, room); }),
         Member("voice_EndVoiceTimeRequest", {{"room_id", "r-1"}})},
        {"tip jar", Case<tip_jar::GetTipJarRequest>([&](B& b) { return R::GetTipJar(b, room, "tj-1"); }),
         Member("tip_jar_GetTipJarRequest", {{"tip_jar_id", "tj-1"}, {"room_id", "r-1"}})},
        {"claim", Case<tip_jar::ClaimTipJarRequest>([&](B& b) { return R::ClaimTipJar(b, room, "tj-1"); }),
         Member("tip_jar_ClaimTipJarRequest", {{"tip_jar_id", "tj-1"}, {"room_id", "r-1"}})},
        {"first recent page",
         Case<tip_jar::GetRecentTipsRequest>([&](B& b) { return R::RecentTips(b, room, 0); }),
         Member("tip_jar_GetRecentTipsRequest", {{"room_id", "r-1"}})},
        {"top tippers page 2",
         Case<tip_jar::GetTopTippersRequest>([&](B& b) { return R::TopTippers(b, room, 2); }),
         Member("tip_jar_GetTopTippersRequest", {{"room_id", "r-1"}, {"page", 2}})},
        {"delete message", Case<tip_jar::DeleteRecentTipMessageRequest>([&](B& b) {
             // The tip's id and the room's id are both strings, so exchanging them would compile;
             // the decoded field names settle which is which. In the paged requests above, page 0
             // is the default and is missing, while page 2 is written.
             return R::DeleteRecentTipMessage(b, room, "rt-1");
         }),
         Member("tip_jar_DeleteRecentTipMessageRequest", {{"recent_tip_id", "rt-1"}, {"room_id", "r-1"}})},
    };
    for (const auto& [name, write, content] : cases)
        EXPECT_EQ(write(), content) << name;
}

// Chat returns an optional offset: empty when nothing but white space was typed, and otherwise the
// event with the trimmed text. Markup passes through unchanged.
TEST(RoomRequestTest, ChatLinesGoTrimmedAndNothingIsWrittenForAnEmptyOne) {
    using R = RoomRequests;
    // Trimming affects the two ends only. Characters between the first and the last visible one
    // are kept, even when they are white space themselves.
    const std::tuple<const char*, std::string, std::optional<std::string>, Json> sent[] = {
        {"public", " \t hi <b>all</b>\n", std::nullopt,
         Member("room_VWChatEvent",
                {{"message", "hi <b>all</b>"}, {"room_id", "inst-1"}, {"user_id", "u-1"}})},
        // No-break and ideographic spaces around it, a no-break space inside.
        {"unicode spaces", "\u00a0\u3000ok\u00a0then\u2003", std::nullopt,
         Member("room_VWChatEvent",
                {{"message", "ok\u00a0then"}, {"room_id", "inst-1"}, {"user_id", "u-1"}})},
        {"whisper", "psst", "u-2",
         Member(
             "room_VWChatEvent",
             {{"message", "psst"}, {"room_id", "inst-1"}, {"user_id", "u-1"}, {"whisper_target_id", "u-2"}})},
    };
    for (const auto& [name, text, whisper, content] : sent) {
        auto builder = FlatBufferBuilderPool::Get();
        const auto chat = R::Chat(*builder, "inst-1", "u-1", text, whisper);
        // Fatal, unlike the expectations below, because the offset is dereferenced next and an
        // empty optional must not be.
        ASSERT_TRUE(chat.has_value()) << name;
        // The chat line is an iso-room member.
        const ClientRequest request = ClientContentExtensions::ToClientRequest(*chat, builder);
        // The service type and the union have to match: with the room service's type the receiver
        // would look up the tag among the wrong members.
        EXPECT_EQ(request.ClientServiceType, ClientServiceType::IsoRoom);
        const auto message = VerifiedBuffer<socket::ClientMessage>::Open(request.Payload, "message");
        EXPECT_EQ(test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()),
                                        "Room", "fbs.networking.socket.room.iso.ClientContent"),
                  content)
            << name;
    }
    // The blank lines cover no text at all, ASCII spaces and controls, and Unicode spaces
    // including the line separator U+2028.
    for (const std::string blank : {"", "   ", "\t\r\n", "\u00a0\u2028\u3000"}) {
        B builder;
        EXPECT_FALSE(R::Chat(builder, "inst-1", "u-1", blank, std::nullopt).has_value());
        // The check for blank text has to come before the first string is created. Otherwise the
        // ids would already lie in the builder although no event refers to them.
        EXPECT_EQ(builder.GetSize(), 0u) << "nothing written";
    }
    // Bytes that are no UTF-8 are text, not space.
    B builder;
    // C2 is the first byte of the pair C2 A0, the no-break space. Without its second byte it is no
    // space, so one byte remains after trimming and the line is written.
    EXPECT_TRUE(R::Chat(builder, "inst-1", "u-1", " \xC2 ", std::nullopt).has_value());
}

// The sender's id fills both client_id and target_avatar_id, so the avatar is its own target, and
// the emote's id fills both emote_state and emote_id.
TEST(RoomRequestTest, TheEmoteNamesTheLocalAvatarTwiceAndTheEmoteTwice) {
    EXPECT_EQ(Written<room_fbs::AvatarEmoteEvent>(
                  [](B& b) { return RoomRequests::Emote(b, "inst-1", "u-1", "emote-wave"); }),
              Member("AvatarEmoteEvent", {{"client_id", "u-1"},
                                          {"room_id", "inst-1"},
                                          {"target_avatar_id", "u-1"},
                                          {"emote_state", "emote-wave"},
                                          {"emote_id", "emote-wave"}}));
}

// The status goes out as an iso-room member; without one it is cleared.
TEST(RoomRequestTest, TheStatusIndicatorNamesTheLocalUserAndTheInstance) {
    // Both runs go through the same call; just the indicator differs. This shows that clearing the
    // status is the same event with one field less.
    for (const bool typing : {true, false}) {
        auto builder = FlatBufferBuilderPool::Get();
        // A default-constructed offset is 0, which the builder takes as a field not set. The
        // indicator has to be finished before the event around it is started, since FlatBuffers
        // does not allow one table to be built inside another.
        const auto indicator =
            typing ? WriteStatusIndicator(*builder, fbs::room::indicator::UserStatusType::Typing)
                   : flatbuffers::Offset<fbs::room::indicator::Indicator>();
        const auto event = RoomRequests::SetIndicator(*builder, "inst-1", "u-1", indicator);
        const ClientRequest request = ClientContentExtensions::ToClientRequest(event, builder);
        EXPECT_EQ(request.ClientServiceType, ClientServiceType::IsoRoom);
        const auto message = VerifiedBuffer<socket::ClientMessage>::Open(request.Payload, "message");
        const Json decoded =
            test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Room",
                                  "fbs.networking.socket.room.iso.ClientContent");
        // The member name carries the "room_" prefix because the event's table lives outside the
        // iso namespace whose union lists it.
        EXPECT_EQ(decoded["content_type"], "room_SetIndicatorEvent");
        EXPECT_EQ(decoded["content"]["entity_id"], "u-1");
        EXPECT_EQ(decoded["content"]["room_id"], "inst-1");
        // The presence of the field is the whole difference: an empty indicator table would not do
        // for a cleared status, the field has to be missing.
        EXPECT_EQ(decoded["content"].contains("indicator"), typing) << decoded.dump();
        // Searches the printed indicator for the status name, so the check does not depend on how
        // deeply the status is nested. It applies to the typing run alone, as the other has no
        // indicator to look into.
        if (typing)
            EXPECT_NE(decoded["content"]["indicator"].dump().find("Typing"), std::string::npos)
                << decoded.dump();
    }
}

// The leave message is built with the generated function directly and passes through the same
// wrapping as the other requests. The next test shows the same function refusing to build without
// the room id.
TEST(RoomRequestTest, LeavingGoesOutAsTheRoomServicesMemberAndNeedsTheRoomId) {
    EXPECT_EQ(Written<room_fbs::LeaveCurrentRoomEvent>(
                  [](B& b) { return room_fbs::CreateLeaveCurrentRoomEvent(b, b.CreateString("r-1")); }),
              Member("LeaveCurrentRoomEvent", {{"room_id", "r-1"}}));
}

// A table's end operation refuses it without a required field, so nothing
// is sent; the other fields of each case are written.
TEST(RoomRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    // A string is left out either by passing 0 as its offset or by leaving the argument to its
    // default. Each case gives up one required field and, where the table has others, supplies
    // them, so the exception can be traced to that field.
    const std::tuple<const char*, std::function<void(B&)>> cases[] = {
        {"leave without room id", [](B& b) { room_fbs::CreateLeaveCurrentRoomEvent(b); }},
        {"accept without room id", [](B& b) { voice::CreateAcceptSpeakerRequest(b); }},
        {"mute without user",
         [](B& b) { voice::CreateChangeMuteStatusRequest(b, b.CreateString("inst-1"), 0, true); }},
        {"tip jar without its id",
         [](B& b) { tip_jar::CreateGetTipJarRequest(b, 0, b.CreateString("r-1")); }},
        {"tip without item",
         [](B& b) { room_fbs::CreateSendTipRequest(b, b.CreateString("u-2"), 0, b.CreateString("r-1")); }},
        {"create without layout",
         [](B& b) { room_fbs::CreateCreateRoomRequest(b, fbs::room::RoomType::Iso, b.CreateString("Den")); }},
        {"profile without room id",
         [](B& b) { room_fbs::CreateGetRoomProfileRequest(b, 0, b.CreateString("attic")); }},
        {"ad click without metadata", [](B& b) { room_fbs::CreateLogAdClickRequest(b, 0, true); }},
        {"invite without address", [](B& b) { room_fbs::CreateCreateExperienceInviteRequest(b); }},
        {"emoji reaction without reaction",
         [](B& b) {
             // Room and user are given, and the reaction is the argument left to its default.
             room_fbs::CreateSendEmojiReactionRequest(b, b.CreateString("r-1"), b.CreateString("u-2"));
         }},
    };
    for (const auto& [name, build] : cases) {
        // Each case gets its own builder, because a refused table leaves the bytes written so far
        // behind.
        B builder;
        EXPECT_THROW(build(builder), FlatBufferCheckException) << name;
    }
}

// ---- Readers ------------------------------------------------------------

// A fixture's bytes with the verified view over them; the bytes' heap block
// stays where it is when the holder moves.
template <class Root>
struct Held {
    // Declared before Buffer, so it is destroyed after it and the view does not outlive its bytes.
    // Moving a vector passes its heap block on, whereas copying one allocates another block.
    std::vector<uint8_t> Bytes;
    VerifiedBuffer<Root> Buffer;
};

// Loads a recorded message by name, without the extension, and verifies it. The bytes are stored
// in the holder before the view is opened, so the view refers to the block that is returned and
// not to a temporary one.
template <class Root>
Held<Root> Open(const std::string& fixture) {
    Held<Root> held;
    held.Bytes = test::LoadFixture(fixture + ".bin");
    held.Buffer = VerifiedBuffer<Root>::Open(held.Bytes, "fixture");
    return held;
}

// Returns the union member together with the holder of its bytes. Callers have to keep both, even
// where the first is not used again: dropping the holder frees the memory the pointer refers to.
template <class T>
std::pair<Held<room_fbs::ServerContent>, const T*> RoomContent(const std::string& fixture) {
    auto held = Open<room_fbs::ServerContent>(fixture);
    // Yields null when the fixture holds another member than T. The pointer is taken before the
    // holder is moved and remains valid, since it leads into the heap block and not into the
    // holder.
    const T* member = held.Buffer.Root()->template content_as<T>();
    return {std::move(held), member};
}

// Runs the given code and returns the texts logged at warning level meanwhile, in the order they
// came. Other levels are ignored, so additional debug output does not disturb the counts.
std::vector<std::string> Warnings(const std::function<void()>& run) {
    std::vector<std::string> lines;
    // Kept in a variable because the same handler has to be passed to Remove. It writes into a
    // local vector by reference, so it must be unsubscribed before this function returns.
    const Log::LogAddedHandler onLog([&lines](LogLevel level, const std::string& text) {
        if (level == LogLevel::Warning)
            lines.push_back(text);
    });
    Log::LogAdded.Add(onLog);
    run();
    Log::LogAdded.Remove(onLog);
    return lines;
}

// An answer can be well formed and still lack the table it exists to deliver. The accessors return
// a reference, which cannot express absence, so they throw a ProtocolException naming the response
// and the field.
TEST(RoomAnswerTest, AnswersWithoutTheTableTheyStandForFailTheRequest) {
    const auto [profile, withProfile] = RoomContent<room_fbs::GetRoomProfileResponse>("room_profile");
    ASSERT_NE(withProfile, nullptr);
    const auto& read = RoomAnswers::Profile(*withProfile);
    EXPECT_EQ(read.layout_name()->str(), "loft");
    // The markup is still there, so this reader does not escape the name; whoever displays it has
    // to.
    EXPECT_EQ(read.info()->name()->str(), "<b>Den</b>") << "read as the owner wrote it";
    const auto [boost, withWallet] = RoomContent<room_fbs::BoostRoomResponse>("room_boost");
    EXPECT_EQ(RoomAnswers::Wallet(*withWallet).room_boost_tokens(), 2u);
    const auto [jar, withJar] = RoomContent<tip_jar::GetTipJarResponse>("room_tip_jar");
    EXPECT_EQ(RoomAnswers::TipJar(*withJar).tippers_count(), 4u);

    // These fixtures hold the same responses without the inner table. They pass verification,
    // which means the field is optional in the schema and its absence is caught by the accessor
    // alone.
    const auto [a, noProfile] = RoomContent<room_fbs::GetRoomProfileResponse>("room_profile_none");
    const auto [b, noUpdated] = RoomContent<room_fbs::UpdateRoomProfileResponse>("room_update_profile_none");
    const auto [c, noWallet] = RoomContent<room_fbs::BoostRoomResponse>("room_boost_no_wallet");
    const auto [d, noJar] = RoomContent<tip_jar::GetTipJarResponse>("room_tip_jar_none");
    // The first element is both the case's label and the exact text expected in the exception.
    const std::tuple<const char*, std::function<void()>> cases[] = {
        {"GetRoomProfileResponse has no Profile.", [&] { RoomAnswers::Profile(*noProfile); }},
        {"UpdateRoomProfileResponse has no Profile.", [&] { RoomAnswers::Profile(*noUpdated); }},
        {"BoostRoomResponse has no Wallet.", [&] { RoomAnswers::Wallet(*noWallet); }},
        {"GetTipJarResponse has no TipJar.", [&] { RoomAnswers::TipJar(*noJar); }},
    };
    for (const auto& [message, read] : cases) {
        // Caught by hand instead of with EXPECT_THROW, because the message is compared as well as
        // the type.
        try {
            read();
            // Reached only when the accessor returned normally. The failure is recorded and the
            // loop goes on with the next case.
            ADD_FAILURE() << message;
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

// The counterpart to the test above: here a missing field is an ordinary answer, to be read as
// null, nullopt or 0, and does not fail the request.
TEST(RoomAnswerTest, ListsEndWithoutANextPageAndAbsentInvitesOrClaimsAreNone) {
    const auto [page, more] = RoomContent<room_fbs::GetDirectorySectionResponse>("room_section_page");
    const auto [last, end] = RoomContent<room_fbs::GetDirectorySectionResponse>("room_section_last");
    EXPECT_EQ(RoomAnswers::NextPage(*more), std::optional<std::string_view>("p-2"));
    EXPECT_EQ(more->entries()->size(), 2u);
    // The end of a list is told by the missing page token and not by an empty page: this last page
    // still has one entry.
    EXPECT_EQ(RoomAnswers::NextPage(*end), std::nullopt);
    EXPECT_EQ(end->entries()->size(), 1u);

    const auto [invite, withInvite] = RoomContent<room_fbs::GetExperienceInviteResponse>("room_invite");
    const auto [none, withoutInvite] = RoomContent<room_fbs::GetExperienceInviteResponse>("room_invite_none");
    ASSERT_NE(withInvite->invite(), nullptr);
    EXPECT_EQ(withInvite->invite()->invite_id()->str(), "inv-1");
    // Callers have to check for null themselves, since the generated accessor reports an absent
    // table that way and does not throw.
    EXPECT_EQ(withoutInvite->invite(), nullptr);
    const auto [claim, claimed] = RoomContent<tip_jar::ClaimTipJarResponse>("room_claim_none");
    EXPECT_EQ(claimed->claimed_item(), nullptr);
    // Voice time without speakers or an end: none left, no countdown.
    const auto [voiceTime, updated] = RoomContent<voice::VoiceTimeUpdatedEvent>("room_voice_time_empty");
    // An absent vector reads as null, not as an empty one, so it must be checked before it is
    // iterated. An absent number simply reads as its default, here 0.
    EXPECT_EQ(updated->speakers(), nullptr);
    EXPECT_EQ(updated->voice_chat_ends_in(), 0u);
}

// Unlike an incomplete answer, an incomplete event does not throw: no request is waiting for it.
// Read returns null and logs one warning, and the caller skips the event.
TEST(RoomEventReadTest, EventsWithoutTheirTableAreDroppedWithALogLine) {
    const auto [change, withAddress] = RoomContent<room_fbs::ChangeRoomEvent>("room_change");
    ASSERT_NE(RoomEvents::Read(*withAddress), nullptr);
    EXPECT_EQ(RoomEvents::Read(*withAddress)->code_name()->str(), "attic");
    // The avatar event belongs to the iso union, so it is opened with the iso root instead of
    // through RoomContent, which is tied to the room service's ServerContent.
    const auto joined = Open<room_fbs::iso::ServerContent>("iso_avatar_joined");
    ASSERT_NE(RoomEvents::Read(*joined.Buffer->content_as_room_AvatarJoinedEvent()), nullptr);

    const auto [a, noAddress] = RoomContent<room_fbs::ChangeRoomEvent>("room_change_no_address");
    const auto [b, noGold] = RoomContent<tip_jar::TipJarOwnerUpdateEvent>("room_tip_owner_no_gold");
    const auto noAvatar = Open<room_fbs::iso::ServerContent>("iso_avatar_joined_no_avatar");
    std::vector<bool> dropped;
    // The three reads run inside the capture and only store their results, which are checked
    // afterwards, so that the log lines and the return values come from the same calls.
    const auto lines = Warnings([&] {
        dropped.push_back(RoomEvents::Read(*noAddress) == nullptr);
        dropped.push_back(RoomEvents::Read(*noAvatar.Buffer->content_as_room_AvatarJoinedEvent()) == nullptr);
        dropped.push_back(RoomEvents::Read(*noGold) == nullptr);
    });
    EXPECT_EQ(dropped, (std::vector<bool>{true, true, true}));
    // Exactly one line per dropped event. This has to be fatal, because the checks below index the
    // vector, and it follows the order of the calls: change, avatar, gold.
    ASSERT_EQ(lines.size(), 3u);
    // Looks for the text within the line, so anything the log puts before or after the message
    // does not matter.
    EXPECT_NE(lines[0].find("ChangeRoomEvent has no Address."), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("AvatarJoinedEvent has no Avatar."), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("TipJarOwnerUpdateEvent has no GoldEarned."), std::string::npos) << lines[2];
}

// EmoteTarget decides whose avatar plays the emote: the target when one is named, and otherwise
// the sender from client_id.
TEST(RoomEventReadTest, AnEmoteWithAnEmptyTargetPlaysOnTheSender) {
    const auto [emote, event] = RoomContent<room_fbs::AvatarEmoteEvent>("room_emote_no_target");
    EXPECT_EQ(RoomEvents::EmoteTarget(*event), "u-2");
    B b;
    // The arguments are the sender "u-2", the instance, the target "u-3", no emote state and the
    // emote id. Sender and target differ, so the result shows which was used. Finish has to come
    // before GetRoot, as it writes the root offset that GetRoot follows.
    b.Finish(room_fbs::CreateAvatarEmoteEventDirect(b, "u-2", "inst-1", "u-3", nullptr, "wave"));
    EXPECT_EQ(
        RoomEvents::EmoteTarget(*flatbuffers::GetRoot<room_fbs::AvatarEmoteEvent>(b.GetBufferPointer())),
        "u-3");
}

}  // namespace
}  // namespace ql::rooms
