// The iso-room service: its two unions, the pairing of its requests and
// answers, the requests whose fields follow rules, and the readers of what
// the room acts on.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "core/Log.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/RoomEventTags.h"
#include "protocol/Socket_generated.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/rooms/IsoRoomReaders.h"
#include "protocol/rooms/IsoRoomRequests.h"

namespace ql::rooms {
namespace {

namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;
using fbs::networking::socket::ClientServiceType;
using fbs::networking::socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// A member as the table names it: the tag the union gives the table type,
// the tag and name expected, and the name the union gives that tag.
struct MemberRow {
    // Taken from the generated traits at compile time, so it depends on the table type alone and
    // can disagree with the hand-written Tag.
    int TagOfTable;
    int Tag;
    std::string Name;
    // Looked up from Tag, not from TagOfTable. A row with the wrong expected tag therefore fails
    // on the number and on the name as well.
    std::string NameOfTag;
};

// Builds one client row from two sources: the table type gives the actual tag, the arguments give
// the expected one. A type that is no member of the union still compiles, because the general
// traits template yields NONE, which is 0; the row then fails in the test since expected tags
// start at 1.
template <class T>
MemberRow ClientRow(int tag, const char* name) {
    const auto ofTable = iso::AnyClientContentTraits<T>::enum_value;
    // The values fill MemberRow in declaration order, so reordering its fields means reordering
    // this list and the one in ServerRow.
    return {static_cast<int>(ofTable), tag, name,
            iso::EnumNameAnyClientContent(static_cast<iso::AnyClientContent>(tag))};
}

// The same for the server union. It needs its own traits and name function because a table can sit
// in both unions under different tags: VWChatEvent is 1 from the client and 5 from the server,
// SetIndicatorEvent 4 and 6.
template <class T>
MemberRow ServerRow(int tag, const char* name) {
    const auto ofTable = iso::AnyServerContentTraits<T>::enum_value;
    return {static_cast<int>(ofTable), tag, name,
            iso::EnumNameAnyServerContent(static_cast<iso::AnyServerContent>(tag))};
}

// The member table of each row is the type named: room_ members carry the
// room namespace's tables, party_ members the party namespace's.
const MemberRow kClientMembers[] = {
    ClientRow<room::VWChatEvent>(1, "room_VWChatEvent"),
    ClientRow<iso::ChangeRoomFurnitureEvent>(2, "ChangeRoomFurnitureEvent"),
    ClientRow<room::ChangeAvatarEvent>(3, "room_ChangeAvatarEvent"),
    ClientRow<room::SetIndicatorEvent>(4, "room_SetIndicatorEvent"),
    ClientRow<room::LeaveCurrentRoomEvent>(5, "room_LeaveCurrentRoomEvent"),
    ClientRow<iso::GetRoomTemplatesRequest>(6, "GetRoomTemplatesRequest"),
    ClientRow<iso::GetKarmaListRequest>(7, "GetKarmaListRequest"),
    ClientRow<iso::ResetKarmaTimerEvent>(8, "ResetKarmaTimerEvent"),
    ClientRow<iso::GetRoomDirectoryRequest>(9, "GetRoomDirectoryRequest"),
    ClientRow<iso::DeployRoomStructuresRequest>(10, "DeployRoomStructuresRequest"),
    ClientRow<iso::GetRoomListRequest>(11, "GetRoomListRequest"),
    ClientRow<iso::PickupFurnitureRequest>(12, "PickupFurnitureRequest"),
    ClientRow<iso::ModerateRoomRequest>(13, "ModerateRoomRequest"),
    ClientRow<iso::party::CreatePartyRequest>(14, "party_CreatePartyRequest"),
    ClientRow<iso::party::EditPartyRequest>(15, "party_EditPartyRequest"),
    ClientRow<iso::party::EndPartyRequest>(16, "party_EndPartyRequest"),
    ClientRow<iso::party::GetPartiesRequest>(17, "party_GetPartiesRequest"),
    ClientRow<iso::party::GetPartyDetailsRequest>(18, "party_GetPartyDetailsRequest"),
    ClientRow<iso::party::GetPartyLeaderboardRequest>(19, "party_GetPartyLeaderboardRequest"),
    ClientRow<iso::party::GetPartyRequest>(20, "party_GetPartyRequest"),
    ClientRow<iso::party::GivePartyHeartRequest>(21, "party_GivePartyHeartRequest"),
    ClientRow<iso::party::GetDefaultPartyOptionsRequest>(22, "party_GetDefaultPartyOptionsRequest"),
    ClientRow<iso::party::ChangeHostRequest>(23, "party_ChangeHostRequest"),
    ClientRow<iso::GetRoomTeleportsRequest>(24, "GetRoomTeleportsRequest"),
    ClientRow<iso::FurnitureUseEvent>(25, "FurnitureUseEvent"),
    ClientRow<iso::AnchorHitRequest>(26, "AnchorHitRequest"),
    ClientRow<iso::FloorHitRequest>(27, "FloorHitRequest"),
    ClientRow<iso::ChangeRoomPrivilegeRequest>(28, "ChangeRoomPrivilegeRequest"),
    ClientRow<iso::SearchRoomsRequestV2>(29, "SearchRoomsRequestV2"),
    ClientRow<iso::GetRoomDirectoryRequestV2>(30, "GetRoomDirectoryRequestV2"),
    ClientRow<iso::FurnitureUseEventV2>(31, "FurnitureUseEventV2"),
    ClientRow<iso::FurnitureUseRequest>(32, "FurnitureUseRequest"),
    ClientRow<iso::GetRoomDirectoryRequestV3>(33, "GetRoomDirectoryRequestV3"),
    ClientRow<iso::BanRoomFromDirectoryRequest>(34, "BanRoomFromDirectoryRequest"),
    ClientRow<iso::GetRoomDirectoryCategoriesRequest>(35, "GetRoomDirectoryCategoriesRequest"),
    ClientRow<iso::GetSpectatorListRequest>(36, "GetSpectatorListRequest"),
    ClientRow<iso::GetRoomDirectoryRequestV4>(37, "GetRoomDirectoryRequestV4"),
    ClientRow<iso::GetRoomRequest>(38, "GetRoomRequest"),
    ClientRow<iso::RoomModeratorsUpdatedEvent>(39, "RoomModeratorsUpdatedEvent"),
};
// Numbered independently of the client members, so an answer rarely has its request's tag:
// GetRoomRequest is 38 and GetRoomResponse 45. The directory answers go from V2 at 39 to V4 at 44,
// with no V3 among them.
const MemberRow kServerMembers[] = {
    ServerRow<iso::ConnectRoomResponse>(1, "ConnectRoomResponse"),
    ServerRow<room::AvatarChangedEvent>(2, "room_AvatarChangedEvent"),
    ServerRow<room::AvatarJoinedEvent>(3, "room_AvatarJoinedEvent"),
    ServerRow<room::AvatarLeftEvent>(4, "room_AvatarLeftEvent"),
    ServerRow<room::VWChatEvent>(5, "room_VWChatEvent"),
    ServerRow<room::SetIndicatorEvent>(6, "room_SetIndicatorEvent"),
    ServerRow<iso::RoomChangedEvent>(7, "RoomChangedEvent"),
    ServerRow<iso::FloorHitEvent>(8, "FloorHitEvent"),
    ServerRow<iso::GetRoomTemplatesResponse>(9, "GetRoomTemplatesResponse"),
    ServerRow<iso::GetKarmaListResponse>(10, "GetKarmaListResponse"),
    ServerRow<iso::ShowKarmaButtonEvent>(11, "ShowKarmaButtonEvent"),
    ServerRow<iso::GetRoomDirectoryResponse>(12, "GetRoomDirectoryResponse"),
    ServerRow<iso::DeployRoomStructuresResponse>(13, "DeployRoomStructuresResponse"),
    ServerRow<iso::GetRoomListResponse>(14, "GetRoomListResponse"),
    ServerRow<iso::PickupFurnitureResponse>(15, "PickupFurnitureResponse"),
    ServerRow<iso::ModerateRoomResponse>(16, "ModerateRoomResponse"),
    ServerRow<iso::party::CreatePartyResponse>(17, "party_CreatePartyResponse"),
    ServerRow<iso::party::EditPartyResponse>(18, "party_EditPartyResponse"),
    ServerRow<iso::party::EndPartyResponse>(19, "party_EndPartyResponse"),
    ServerRow<iso::party::GavePartyHeartEvent>(20, "party_GavePartyHeartEvent"),
    ServerRow<iso::party::GetPartiesResponse>(21, "party_GetPartiesResponse"),
    ServerRow<iso::party::GetPartyDetailsResponse>(22, "party_GetPartyDetailsResponse"),
    ServerRow<iso::party::GetPartyLeaderboardResponse>(23, "party_GetPartyLeaderboardResponse"),
    ServerRow<iso::party::GetPartyResponse>(24, "party_GetPartyResponse"),
    ServerRow<iso::party::GivePartyHeartResponse>(25, "party_GivePartyHeartResponse"),
    ServerRow<iso::party::PartyUpdatedEvent>(26, "party_PartyUpdatedEvent"),
    ServerRow<iso::party::GetDefaultPartyOptionsResponse>(27, "party_GetDefaultPartyOptionsResponse"),
    ServerRow<iso::party::ChangeHostResponse>(28, "party_ChangeHostResponse"),
    ServerRow<iso::GetRoomTeleportsResponse>(29, "GetRoomTeleportsResponse"),
    ServerRow<iso::FurnitureUseEvent>(30, "FurnitureUseEvent"),
    ServerRow<iso::AnchorHitEvent>(31, "AnchorHitEvent"),
    ServerRow<iso::FloorHitResponse>(32, "FloorHitResponse"),
    ServerRow<iso::AnchorHitResponse>(33, "AnchorHitResponse"),
    ServerRow<iso::ChangeRoomPrivilegeResponse>(34, "ChangeRoomPrivilegeResponse"),
    ServerRow<iso::SearchRoomsResponseV2>(35, "SearchRoomsResponseV2"),
    ServerRow<iso::FurnitureUseResponse>(36, "FurnitureUseResponse"),
    ServerRow<iso::FurnitureUseEventV2>(37, "FurnitureUseEventV2"),
    ServerRow<iso::RoomChangedEventV2>(38, "RoomChangedEventV2"),
    ServerRow<iso::GetRoomDirectoryResponseV2>(39, "GetRoomDirectoryResponseV2"),
    ServerRow<iso::BanRoomFromDirectoryResponse>(40, "BanRoomFromDirectoryResponse"),
    ServerRow<iso::GetRoomDirectoryCategoriesResponse>(41, "GetRoomDirectoryCategoriesResponse"),
    ServerRow<iso::SpectatorCountChangedEvent>(42, "SpectatorCountChangedEvent"),
    ServerRow<iso::GetSpectatorListResponse>(43, "GetSpectatorListResponse"),
    ServerRow<iso::GetRoomDirectoryResponseV4>(44, "GetRoomDirectoryResponseV4"),
    ServerRow<iso::GetRoomResponse>(45, "GetRoomResponse"),
    ServerRow<iso::RoomModeratorsUpdatedEvent>(46, "RoomModeratorsUpdatedEvent"),
    ServerRow<room::FriendJoinedEvent>(47, "room_FriendJoinedEvent"),
};

// Lists what the generated union really contains by asking its name function about each possible
// tag. Tags the union does not define give an empty name and are left out, so the map holds just
// the defined members, sorted by tag.
template <class Enum>
std::map<int, std::string> Members(const char* (*name)(Enum)) {
    std::map<int, std::string> members;
    // Starts at 1 because 0 is NONE, which has a name of its own and would be counted as a member.
    // The counter is an int since a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int tag = 1; tag <= 255; ++tag) {
        const std::string n = name(static_cast<Enum>(tag));
        if (!n.empty())
            members[tag] = n;
    }
    return members;
}

TEST(IsoRoomUnionTest, EveryMemberHasItsTagNameAndTable) {
    // Spans let the two arrays, of 39 and 47 rows, share one loop although their types differ in
    // length.
    for (const std::span<const MemberRow> rows : {std::span<const MemberRow>(kClientMembers),
                                                   std::span<const MemberRow>(kServerMembers)}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.Name);
            // EXPECT rather than ASSERT, so one run reports each row that is off, which helps when
            // an inserted member has shifted all the tags after it.
            EXPECT_EQ(row.TagOfTable, row.Tag);
            EXPECT_EQ(row.NameOfTag, row.Name);
        }
    }
    // Nothing beyond them: client 1-39 and server 1-47 without gaps.
    const auto client = Members(&iso::EnumNameAnyClientContent);
    const auto server = Members(&iso::EnumNameAnyServerContent);
    // The size and the highest key work together: the keys start at 1 at the lowest, so 39
    // different keys with 39 as the largest can only be 1 to 39. A member added to the schema
    // without a row here makes the sizes differ.
    EXPECT_EQ(client.size(), std::size(kClientMembers));
    EXPECT_EQ(server.size(), std::size(kServerMembers));
    EXPECT_EQ(client.rbegin()->first, 39);
    EXPECT_EQ(server.rbegin()->first, 47);
}

// Checks IsRoomEventTag against the member names, and the names against a written-out list of
// tags. A new server member has to be classified here as well as in IsRoomEventTag.
TEST(IsoRoomUnionTest, EveryServerMemberNotEndingInResponseIsARoomEvent) {
    // The 17 tags that are events; the other 30 of the 47 are answers.
    const std::set<int> events = {2, 3, 4, 5, 6, 7, 8, 11, 20, 26, 30, 31, 37, 38, 42, 46, 47};
    for (const auto& row : kServerMembers) {
        SCOPED_TRACE(row.Name);
        // The versioned answers (SearchRoomsResponseV2) are answers too.
        const bool response = row.Name.find("Response") != std::string::npos;
        // The tag is narrowed to a byte, the width the function takes; the largest here is 47, so
        // nothing is lost.
        EXPECT_EQ(IsRoomEventTag(ServerServiceType::IsoRoom, static_cast<uint8_t>(row.Tag)), !response);
        EXPECT_EQ(events.count(row.Tag) == 1, !response);
    }
    // The two values just outside the union, NONE below the first member and 48 above the last,
    // must not count as events.
    EXPECT_FALSE(IsRoomEventTag(ServerServiceType::IsoRoom, 0));
    EXPECT_FALSE(IsRoomEventTag(ServerServiceType::IsoRoom, 48));
}

// Records the tag of a request against the tag of its answer. Both numbers come from types, with
// IsoRoomAnswer naming the answer's table, so the map shows the pairing the code is compiled with.
// GetRoomTemplatesRequest, for instance, adds 6 -> 9.
template <class Request>
void AddPair(std::map<int, int>& pairs) {
    pairs[static_cast<int>(iso::AnyClientContentTraits<Request>::enum_value)] =
        static_cast<int>(iso::AnyServerContentTraits<IsoRoomAnswer<Request>>::enum_value);
}

// Collects the pairs of all the listed types: the comma fold calls AddPair once for each, left to
// right, on the same map. Listing a type twice would only write the same entry again.
template <class... Requests>
std::map<int, int> AnswerTags() {
    std::map<int, int> pairs;
    (AddPair<Requests>(pairs), ...);
    return pairs;
}

TEST(IsoRoomUnionTest, EveryRequestWaitsForTheResponseOfItsStem) {
    using namespace iso;
    // Lists 29 request types by hand, since C++ cannot walk a union's members. A new request that
    // waits for an answer has to be added here. GetRoomDirectoryRequestV3 is left out because it
    // has none.
    const auto pairs = AnswerTags<
        GetRoomTemplatesRequest, GetKarmaListRequest, GetRoomDirectoryRequest, DeployRoomStructuresRequest,
        GetRoomListRequest, PickupFurnitureRequest, ModerateRoomRequest, party::CreatePartyRequest,
        party::EditPartyRequest, party::EndPartyRequest, party::GetPartiesRequest, party::GetPartyDetailsRequest,
        party::GetPartyLeaderboardRequest, party::GetPartyRequest, party::GivePartyHeartRequest,
        party::GetDefaultPartyOptionsRequest, party::ChangeHostRequest, GetRoomTeleportsRequest, AnchorHitRequest,
        FloorHitRequest, ChangeRoomPrivilegeRequest, SearchRoomsRequestV2, GetRoomDirectoryRequestV2,
        FurnitureUseRequest, BanRoomFromDirectoryRequest, GetRoomDirectoryCategoriesRequest,
        GetSpectatorListRequest, GetRoomDirectoryRequestV4, GetRoomRequest>();
    // Turns the server rows into a lookup by name, so that an answer's name, built from the
    // request's, leads to its expected tag.
    std::map<std::string, int> serverTags;
    for (const auto& row : kServerMembers)
        serverTags[row.Name] = row.Tag;
    for (const auto& row : kClientMembers) {
        if (!row.Name.ends_with("Request"))
            continue;
        SCOPED_TRACE(row.Name);
        // 7 is the length of "Request". GetRoomRequest is cut to GetRoom, becomes GetRoomResponse
        // and leads to tag 45.
        std::string stem = row.Name.substr(0, row.Name.size() - 7);
        std::string answer = stem + "Response";
        if (row.Name.ends_with("RequestV2") || row.Name.ends_with("RequestV4"))
            answer = row.Name.substr(0, row.Name.size() - 9) + "Response" + row.Name.substr(row.Name.size() - 2);
        if (row.Name == "GetRoomDirectoryRequestV3") {
            EXPECT_EQ(pairs.count(row.Tag), 0u) << "the third version has no answer";
            continue;
        }
        // Stops the test with the row's name in the trace; without it, at() on the next line would
        // throw for a request missing from the list above.
        ASSERT_EQ(pairs.count(row.Tag), 1u);
        EXPECT_EQ(pairs.at(row.Tag), serverTags.at(answer));
    }
    // The parties: 14-23 answered by 17-28, with the heart and update events
    // between them.
    const std::map<int, int> parties = {{14, 17}, {15, 18}, {16, 19}, {17, 21}, {18, 22},
                                        {19, 23}, {20, 24}, {21, 25}, {22, 27}, {23, 28}};
    // Compares against fixed numbers, independent of the names. The distance between request and
    // answer is not constant: 16 -> 19 is three, 17 -> 21 is four because event 20 lies between,
    // and 22 -> 27 is five because event 26 does too.
    for (const auto& [request, answer] : parties)
        EXPECT_EQ(pairs.at(request), answer) << request;
    EXPECT_TRUE(IsRoomEventTag(ServerServiceType::IsoRoom, 20));
    EXPECT_TRUE(IsRoomEventTag(ServerServiceType::IsoRoom, 26));
}

// ---- Requests ---------------------------------------------------------------

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The builder comes from the pool and is handed on to the wrapping call below, so it must not
    // be touched here after that move.
    auto builder = FlatBufferBuilderPool::Get();
    // The offset means something only within this builder, so the callback has to write into the
    // one it is given and the same builder has to be wrapped with the result.
    const auto offset = write(*builder);
    const ClientRequest request = WrapIsoRoomRequest(std::move(builder), offset);
    // The service type stands in two places, on the request object and inside the serialized
    // message, and both must say IsoRoom.
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::IsoRoom);
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::IsoRoom);
    // The message's payload is a byte vector that holds a FlatBuffer of its own, with
    // ClientContent as root. Decoding it to JSON shows which fields were really written: a field
    // left at its default is a missing key here, while a generated accessor would return the
    // default and hide the difference.
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Room",
                                 "fbs.networking.socket.room.iso.ClientContent");
}

// The JSON form of a union: the member's name in content_type beside the table in content. Tests
// compare the whole object, so an unexpected extra field fails them as well as a missing one.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

TEST(IsoRoomRequestTest, MovingAndUsingFurniture) {
    // The three numbers are x, y and z. y is 0, the default, and so has no key in the result. The
    // extra braces around the spot make it a list with one object, since a walk sends its
    // locations as a vector.
    EXPECT_EQ(Written<iso::FloorHitRequest>([](B& b) {
                  return IsoRoomRequests::WalkTo(b, "r-1", 3, 0, 4.5f, fbs::geometry::IsoDirection::BackLeft);
              }),
              Member("FloorHitRequest", {{"room_id", "r-1"},
                                         {"locations", {{{"x", 3.0}, {"z", 4.5}}}},
                                         {"face_direction", "BackLeft"}}));
    // Index 2 is written, unlike the index 0 further down.
    EXPECT_EQ(Written<iso::AnchorHitRequest>([](B& b) { return IsoRoomRequests::SitOn(b, "r-1", "f-9", 2); }),
              Member("AnchorHitRequest", {{"room_id", "r-1"}, {"entity_id", "f-9"}, {"anchor_ix", 2}}));
    // Legacy anchor 0 is the default and stays unwritten.
    EXPECT_EQ(Written<iso::AnchorHitRequest>([](B& b) { return IsoRoomRequests::SitOn(b, "r-1", "a-1", 0); }),
              Member("AnchorHitRequest", {{"room_id", "r-1"}, {"entity_id", "a-1"}}));

    // Without an action named, the piece's first room action goes.
    B descriptor;
    // Two actions, so the test shows that the first one is taken: UseTeleport is expected and
    // RollDice ignored.
    const std::vector<fbs::furniture::FurnitureVWAction> actions = {fbs::furniture::FurnitureVWAction::UseTeleport,
                                                                    fbs::furniture::FurnitureVWAction::RollDice};
    // The buffer must be finished before its root can be read, and descriptor must outlive
    // pieceActions, which points into it.
    descriptor.Finish(fbs::furniture::CreateFurnitureAction(descriptor, descriptor.CreateVector(actions)));
    const auto* pieceActions = flatbuffers::GetRoot<fbs::furniture::FurnitureAction>(descriptor.GetBufferPointer());
    // Use returns an optional, empty when there is no action to send. It is dereferenced directly
    // because this piece has actions.
    EXPECT_EQ(Written<iso::FurnitureUseRequest>([&](B& b) {
                  return *IsoRoomRequests::Use(b, "r-1", "f-2", std::nullopt, pieceActions, true);
              }),
              Member("FurnitureUseRequest",
                     {{"room_id", "r-1"}, {"furniture_id", "f-2"}, {"action", "UseTeleport"}, {"instant", true}}));
    // A named action is enough by itself: the piece's own list may be null. Instant is false here,
    // which is the default, so its key is absent.
    EXPECT_EQ(Written<iso::FurnitureUseRequest>([&](B& b) {
                  return *IsoRoomRequests::Use(b, "r-1", "f-2", fbs::furniture::FurnitureVWAction::ChangeAppearance,
                                               nullptr, false);
              }),
              Member("FurnitureUseRequest",
                     {{"room_id", "r-1"}, {"furniture_id", "f-2"}, {"action", "ChangeAppearance"}}));
    // A piece without room actions sends nothing and writes nothing.
    B empty;
    // Created without a vector, so the table exists but its list of actions does not. The null
    // pointer further down covers a piece without the table at all.
    empty.Finish(fbs::furniture::CreateFurnitureAction(empty));
    B unused;
    // Strings count towards a builder's size as soon as they are created. An unchanged size after
    // both calls shows that Use looks for an action before it writes the room or furniture id.
    const auto before = unused.GetSize();
    EXPECT_FALSE(IsoRoomRequests::Use(unused, "r-1", "f-2", std::nullopt,
                                      flatbuffers::GetRoot<fbs::furniture::FurnitureAction>(empty.GetBufferPointer()),
                                      false));
    EXPECT_FALSE(IsoRoomRequests::Use(unused, "r-1", "f-2", std::nullopt, nullptr, false));
    EXPECT_EQ(unused.GetSize(), before);
}

TEST(IsoRoomRequestTest, DesigningAndManagingTheRoom) {
    // No changed piece still carries the list.
    EXPECT_EQ(Written<iso::DeployRoomStructuresRequest>(
                  [](B& b) { return IsoRoomRequests::Deploy(b, "r-1", {}); }),
              Member("DeployRoomStructuresRequest", {{"room_id", "r-1"}, {"structures", Json::array()}}));
    // Strings and furniture tables are created before the request, because FlatBuffers does not
    // allow one object to be started inside another that is still open.
    EXPECT_EQ(Written<iso::DeployRoomStructuresRequest>([](B& b) {
                  const auto id = b.CreateString("f-1");
                  const auto descriptor = b.CreateString("sofa");
                  const flatbuffers::Offset<fbs::furniture::FurnitureEntity> pieces[] = {
                      fbs::furniture::CreateFurnitureEntity(b, id, descriptor)};
                  const auto backdrop = fbs::furniture::CreateFurnitureEntity(b, b.CreateString("f-2"),
                                                                              b.CreateString("sunset"));
                  // The backdrop is an optional last argument. The call above leaves it out and
                  // its result has no backdrop key; here it is an entity of its own, outside the
                  // list of structures.
                  return IsoRoomRequests::Deploy(b, "r-1", pieces, backdrop);
              }),
              Member("DeployRoomStructuresRequest",
                     {{"room_id", "r-1"},
                      {"structures", {{{"id", "f-1"}, {"descriptor_id", "sofa"}}}},
                      {"backdrop", {{"id", "f-2"}, {"descriptor_id", "sunset"}}}}));
    // Only the first right is granted. The second flag is false, the default, so no key for it
    // appears.
    EXPECT_EQ(Written<iso::ChangeRoomPrivilegeRequest>(
                  [](B& b) { return IsoRoomRequests::SetRights(b, "r-1", "u-2", true, false); }),
              Member("ChangeRoomPrivilegeRequest", {{"room_id", "r-1"}, {"user_id", "u-2"}, {"is_designer", true}}));

    // Every choice the menu offers, and nothing else: Kick and Unban carry
    // length 0, which is not written.
    struct Case {
        // What is passed to Moderate; the other two fields are what it has to become on the wire.
        Moderation Choice;
        const char* Action;
        // In seconds: five minutes are 5 * 60 = 300 and a day is 24 * 3600 = 86400. The ban
        // without end uses 2147483647, the largest signed 32-bit value.
        int Length;
    };
    const Case cases[] = {
        {Moderation::Kick, "Kick", 0},
        {Moderation::BanOneHour, "Ban", 3600},
        {Moderation::BanOneDay, "Ban", 86400},
        {Moderation::BanForever, "Ban", 2147483647},
        {Moderation::MuteFiveMinutes, "Mute", 300},
        {Moderation::MuteFifteenMinutes, "Mute", 900},
        {Moderation::MuteOneHour, "Mute", 3600},
        {Moderation::Unban, "Unban", 0},
    };
    for (const auto& c : cases) {
        // The length is part of the trace because Ban and Mute occur three times each; Ban3600 and
        // Ban86400 tell the rows apart.
        SCOPED_TRACE(c.Action + std::to_string(c.Length));
        Json fields = {{"room_id", "r-1"}, {"user_id", "u-2"}};
        // Kick is the action's default value and is not written, so a kick consists of the room
        // and the user alone. Unban is not the default and does appear, though its length does
        // not.
        if (std::string(c.Action) != "Kick")
            fields["action"] = c.Action;
        if (c.Length != 0)
            fields["action_length"] = c.Length;
        EXPECT_EQ(Written<iso::ModerateRoomRequest>(
                      [&](B& b) { return IsoRoomRequests::Moderate(b, "r-1", "u-2", c.Choice); }),
                  Member("ModerateRoomRequest", fields));
    }
}

TEST(IsoRoomRequestTest, FindingRooms) {
    // Shared by the calls below, whose lambdas capture it by reference; they run inside Written,
    // while the vector is still alive.
    const std::vector<std::string> languages = {"de", "en"};
    // No language and no category: the list is empty, the filter absent.
    EXPECT_EQ(Written<iso::GetRoomDirectoryRequestV4>(
                  [](B& b) { return IsoRoomRequests::DirectoryPage(b, {}, 0, {}); }),
              Member("GetRoomDirectoryRequestV4", {{"content_languages", Json::array()}}));
    // A feature alone: the category is 0, Chat, and unwritten.
    EXPECT_EQ(Written<iso::GetRoomDirectoryRequestV4>([&](B& b) {
                  // Page 2 is written, while the page 0 of the calls before and after leaves no
                  // key.
                  return IsoRoomRequests::DirectoryPage(b, languages, 2,
                                                        {std::nullopt, fbs::room::directory::DirectoryRoomFeature::Voice});
              }),
              Member("GetRoomDirectoryRequestV4",
                     {{"content_languages", {"de", "en"}}, {"page", 2}, {"category_filter", {{"feature", "Voice"}}}}));
    EXPECT_EQ(Written<iso::GetRoomDirectoryRequestV4>([&](B& b) {
                  // The counterpart, a category without a feature: the filter table is present as
                  // soon as either of the two is set, and holds only that one.
                  return IsoRoomRequests::DirectoryPage(b, languages, 0,
                                                        {fbs::room::directory::DirectoryRoomCategory::Trade, std::nullopt});
              }),
              Member("GetRoomDirectoryRequestV4",
                     {{"content_languages", {"de", "en"}}, {"category_filter", {{"category", "Trade"}}}}));
    // The search text goes out exactly as typed: the markup is neither escaped nor stripped.
    EXPECT_EQ(Written<iso::SearchRoomsRequestV2>(
                  [&](B& b) { return IsoRoomRequests::Search(b, "<b>chill</b>", 1, languages); }),
              Member("SearchRoomsRequestV2",
                     {{"text", "<b>chill</b>"}, {"page", 1}, {"content_languages", {"de", "en"}}}));
    // Rooms of a user and rooms of a crew use the same request table and differ only in which id
    // is filled in. The other id must stay absent.
    EXPECT_EQ(Written<iso::GetRoomListRequest>([](B& b) { return IsoRoomRequests::RoomsOfUser(b, "u-1", 0); }),
              Member("GetRoomListRequest", {{"user_id", "u-1"}}));
    EXPECT_EQ(Written<iso::GetRoomListRequest>([](B& b) { return IsoRoomRequests::RoomsOfCrew(b, "c-1", 3); }),
              Member("GetRoomListRequest", {{"crew_id", "c-1"}, {"page", 3}}));
}

// The check for required fields runs when a table is finished, inside the generated Create
// functions, so a faulty request fails where it is built and not only when it is read.
TEST(IsoRoomRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"walk without a room", [](B& b) {
             // Gives the walk a real location, so the missing room is the only thing that can make
             // this case throw. The 0 passed for the room is the null offset, which leaves the
             // field unwritten.
             const flatbuffers::Offset<fbs::geometry::Vec3> spot[] = {fbs::geometry::CreateVec3(b)};
             iso::CreateFloorHitRequest(b, 0, b.CreateVector(spot, 1));
         }},
        {"walk without locations", [](B& b) { iso::CreateFloorHitRequest(b, b.CreateString("r-1")); }},
        {"anchor without entity", [](B& b) { iso::CreateAnchorHitRequest(b, b.CreateString("r-1")); }},
        {"use without a piece", [](B& b) { iso::CreateFurnitureUseRequest(b, b.CreateString("r-1")); }},
        {"deploy without structures",
         [](B& b) { iso::CreateDeployRoomStructuresRequest(b, b.CreateString("r-1")); }},
        {"moderation without a user", [](B& b) { iso::CreateModerateRoomRequest(b, b.CreateString("r-1")); }},
        {"rights without a user", [](B& b) { iso::CreateChangeRoomPrivilegeRequest(b, b.CreateString("r-1")); }},
        {"teleports without a room", [](B& b) { iso::CreateGetRoomTeleportsRequest(b); }},
        {"spectators without a room", [](B& b) { iso::CreateGetSpectatorListRequest(b); }},
        {"pickup without a room", [](B& b) { iso::CreatePickupFurnitureRequest(b); }},
    };
    for (const auto& [name, build] : missing) {
        // Each case gets a new builder, so nothing left behind by a failed build reaches the next
        // one.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
}

// A room holds hundreds of pieces: one the server sent without its ids must
// not make the whole room fail verification.
TEST(IsoRoomFurnitureTest, ARoomWithADamagedPieceStillVerifies) {
    B b;
    // The second piece is created with neither id nor descriptor.
    const flatbuffers::Offset<fbs::furniture::FurnitureEntity> pieces[] = {
        fbs::furniture::CreateFurnitureEntity(b, b.CreateString("f-1"), b.CreateString("sofa")),
        fbs::furniture::CreateFurnitureEntity(b),
    };
    b.Finish(fbs::room::iso::CreateRoom(b, 0, b.CreateString("loft"), b.CreateVector(pieces, 2)));
    // Verification descends into each element of the vector. If the schema marked the ids as
    // required, this one piece would make VerifyBuffer return false for the whole room.
    flatbuffers::Verifier verifier(b.GetBufferPointer(), b.GetSize());
    ASSERT_TRUE(verifier.VerifyBuffer<fbs::room::iso::Room>(nullptr));
    const auto* room = flatbuffers::GetRoot<fbs::room::iso::Room>(b.GetBufferPointer());
    ASSERT_EQ(room->furniture()->size(), 2u);
    // The price of accepting such a piece: its ids read as null, so code walking the furniture
    // must check them before calling str().
    EXPECT_EQ(room->furniture()->Get(1)->descriptor_id(), nullptr);
}

// ---- Readers ----------------------------------------------------------------

class IsoRoomReadTest : public ::testing::Test {
protected:
    // Collects the warnings logged during a test. The handler is kept in a member because TearDown
    // needs the same object to remove it again.
    void SetUp() override {
        _onLog = Log::LogAddedHandler([this](LogLevel level, const std::string& text) {
            // Other levels are ignored, so a test can count warnings exactly without being upset
            // by unrelated log lines.
            if (level == LogLevel::Warning)
                warnings.push_back(text);
        });
        Log::LogAdded.Add(_onLog);
    }
    // The handler captures this. Left registered, it would be called by a later test's logging
    // after this fixture is gone.
    void TearDown() override { Log::LogAdded.Remove(_onLog); }

    // Loads a fixture and keeps both its bytes and the opened buffer until the test ends, so
    // tables and pointers read from it stay valid. The returned reference itself lasts only until
    // the next Open, since adding to _contents may move its elements.
    const VerifiedBuffer<iso::ServerContent>& Open(const std::string& fixture) {
        _bytes.push_back(test::LoadFixture(fixture + ".bin"));
        _contents.push_back(VerifiedBuffer<iso::ServerContent>::Open(_bytes.back(), "iso-room content"));
        return _contents.back();
    }
    // The root table lies in the buffer and not in the vector's element, so tests may hold on to
    // it for longer than the reference from Open.
    const iso::ServerContent& Content(const std::string& fixture) { return *Open(fixture).Root(); }

    std::vector<std::string> warnings;

private:
    Log::LogAddedHandler _onLog;
    // When this vector grows, the inner vectors are moved and keep their heap storage, so fixtures
    // loaded earlier stay at their addresses.
    std::vector<std::vector<uint8_t>> _bytes;
    std::vector<VerifiedBuffer<iso::ServerContent>> _contents;
};

TEST_F(IsoRoomReadTest, FurnitureUsesReadTheEffectOfTheirTag) {
    // content_as_ returns null when the union holds another member, so dereferencing it relies on
    // the fixture containing a FurnitureUseEventV2.
    const auto teleport = IsoRoomReaders::Read(*Content("iso_use_teleport").content_as_FurnitureUseEventV2());
    EXPECT_EQ(teleport.UserId, "u-1");
    EXPECT_EQ(teleport.FurnitureId, "f-1");
    EXPECT_TRUE(teleport.Instant);
    // At most one of the three effect pointers is set, chosen by the content's tag. It points into
    // the fixture's buffer and is not a copy.
    ASSERT_NE(teleport.Teleport, nullptr);
    EXPECT_EQ(teleport.Teleport->destination_room_id()->str(), "r-2");
    EXPECT_EQ(teleport.Teleport->destination_teleporter_id()->str(), "f-7");
    EXPECT_EQ(teleport.ChangeAppearance, nullptr);
    EXPECT_EQ(teleport.RollDice, nullptr);

    const auto look = IsoRoomReaders::Read(*Content("iso_use_appearance").content_as_FurnitureUseEventV2());
    ASSERT_NE(look.ChangeAppearance, nullptr);
    EXPECT_EQ(look.ChangeAppearance->state()->str(), "lit");
    EXPECT_FALSE(look.Instant);

    const auto dice = IsoRoomReaders::Read(*Content("iso_use_dice").content_as_FurnitureUseEventV2());
    ASSERT_NE(dice.RollDice, nullptr);
    // Dice are the last effect with a table, at tag 3; the test below goes on from 4.
    EXPECT_EQ(dice.EffectTag, 3);
    EXPECT_EQ(IsoRoomReaders::DiceFace(*dice.RollDice), std::nullopt) << "roll 7 shows the default face";
}

TEST_F(IsoRoomReadTest, FurnitureUseMemberFourAndAboveKeepOnlyTheirTag) {
    // 4 is the first tag without a table, 5 the next, and 200 lies far beyond.
    for (uint8_t tag : {4, 5, 200}) {
        SCOPED_TRACE(tag);
        // A value the client has no table for: the server's claimed contents.
        B b;
        // All strings come first, since none may be created once a table has been started.
        const auto user = b.CreateString("u-1");
        const auto piece = b.CreateString("f-1");
        const auto unknown = b.CreateString("x");
        // There is no generated Create function for an unknown member, so its table is put
        // together by hand with a single string field.
        flatbuffers::uoffset_t start = b.StartTable();
        // 4 is the vtable offset of a table's first field: the two 16-bit sizes at the start of
        // the vtable take up the bytes before it.
        b.AddOffset(4, unknown);
        const auto value = flatbuffers::Offset<void>(b.EndTable(start));
        iso::FurnitureUseEventV2Builder event(b);
        event.add_user_id(user);
        event.add_furniture_id(piece);
        // The cast is needed because the generated enum has no name for these tags.
        event.add_content_type(static_cast<iso::AnyFurnitureUseContent>(tag));
        event.add_content(value);
        b.Finish(event.Finish());
        flatbuffers::Verifier verifier(b.GetBufferPointer(), b.GetSize());
        // The generated verifier accepts union tags it does not know, so such an event passes and
        // it is up to the reader to leave the content alone.
        ASSERT_TRUE(verifier.VerifyBuffer<iso::FurnitureUseEventV2>(nullptr));
        const auto use = IsoRoomReaders::Read(*flatbuffers::GetRoot<iso::FurnitureUseEventV2>(b.GetBufferPointer()));
        // The raw tag survives, and so do the ids, so a caller can still tell which piece was used
        // and that the effect is unknown.
        EXPECT_EQ(use.EffectTag, tag);
        EXPECT_EQ(use.FurnitureId, "f-1");
        EXPECT_EQ(use.Teleport, nullptr);
        EXPECT_EQ(use.ChangeAppearance, nullptr);
        EXPECT_EQ(use.RollDice, nullptr);
    }
}

TEST(IsoRoomDiceTest, OnlyFacesOneToSixStopTheDice) {
    // Both ends of the valid range, 1 and 6, their neighbours 0 and 7, and 255, the largest value
    // the byte can hold.
    for (int roll : {0, 1, 6, 7, 255}) {
        B b;
        b.Finish(iso::CreateFurnitureUseRollDice(b, static_cast<uint8_t>(roll)));
        const auto face =
            IsoRoomReaders::DiceFace(*flatbuffers::GetRoot<iso::FurnitureUseRollDice>(b.GetBufferPointer()));
        if (roll >= 1 && roll <= 6)
            EXPECT_EQ(face, roll);
        else
            EXPECT_EQ(face, std::nullopt) << roll;
    }
}

TEST_F(IsoRoomReadTest, AnAnchorIsGrantedOnlyForTheSameEntityAndIndex) {
    // The fixture grants anchor 2 of f-9. Each refusal below changes just one of the two, so both
    // have to be compared.
    const auto& granted = *Content("iso_anchor_granted").content_as_AnchorHitResponse();
    EXPECT_TRUE(IsoRoomReaders::AnchorGranted(granted, "f-9", 2));
    EXPECT_FALSE(IsoRoomReaders::AnchorGranted(granted, "f-8", 2)) << "another entity";
    EXPECT_FALSE(IsoRoomReaders::AnchorGranted(granted, "f-9", 1)) << "another index";
    // Index 0 is tried as well because it is the default: it must not pass for "any index".
    EXPECT_FALSE(IsoRoomReaders::AnchorGranted(granted, "f-9", 0)) << "another index";
    // Without an entity nothing is granted, not even for an empty one.
    const auto& bare = *Content("iso_anchor_no_entity").content_as_AnchorHitResponse();
    // An absent entity must not be treated as an empty string, or this call would find the two
    // equal.
    EXPECT_FALSE(IsoRoomReaders::AnchorGranted(bare, "", 2));
    EXPECT_FALSE(IsoRoomReaders::AnchorGranted(bare, "f-9", 2));
}

TEST_F(IsoRoomReadTest, AFloorWalkWithoutItsSpotIsDroppedWithALogLine) {
    const auto walk = IsoRoomReaders::Read(*Content("iso_floor_hit").content_as_FloorHitEvent());
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->UserId, "u-3");
    EXPECT_FLOAT_EQ(walk->Location->x(), 5);
    EXPECT_FLOAT_EQ(walk->Location->z(), 2);
    EXPECT_EQ(walk->Facing, fbs::geometry::IsoDirection::BackRight);
    // A complete walk logs nothing, so the single warning counted below must come from the second
    // read.
    EXPECT_TRUE(warnings.empty());

    EXPECT_EQ(IsoRoomReaders::Read(*Content("iso_floor_hit_no_location").content_as_FloorHitEvent()), std::nullopt);
    ASSERT_EQ(warnings.size(), 1u);
    // The line has to name the missing field, so the log tells what the server left out.
    EXPECT_NE(warnings[0].find("Location"), std::string::npos) << warnings[0];
}

TEST_F(IsoRoomReadTest, AStoredRoomAssetGivesTheLayoutAndTheFurniture) {
    // The furniture is read in place and belongs to the fixture's buffer, which has to outlive the
    // result.
    const auto room = IsoRoomReaders::ReadStoredRoom(Open("iso_room_asset"));
    EXPECT_EQ(room.LayoutName, "loft_small");
    ASSERT_NE(room.Furniture, nullptr);
    ASSERT_EQ(room.Furniture->size(), 2u);
    EXPECT_EQ(room.Furniture->Get(0)->id()->str(), "f-1");
    EXPECT_EQ(room.Furniture->Get(1)->descriptor_id()->str(), "lamp");
    // The join answer without its room fails the join, and so does an asset.
    EXPECT_THROW(IsoRoomReaders::ReadStoredRoom(Open("iso_connect_response")), ProtocolException);
    // Written as try and catch because the message matters too: it must name the missing Room. If
    // nothing is thrown, ADD_FAILURE is reached and fails the test.
    try {
        IsoRoomReaders::JoinedRoom(*Content("iso_connect_response").content_as_ConnectRoomResponse());
        ADD_FAILURE() << "no room read";
    } catch (const ProtocolException& e) {
        EXPECT_NE(std::string(e.what()).find("Room"), std::string::npos) << e.what();
    }
    // An asset holding another member names it.
    try {
        // The walk is a valid server content but the wrong member. FloorHitEvent has tag 8 in the
        // server union, which is the number expected in the message.
        IsoRoomReaders::ReadStoredRoom(Open("iso_floor_hit"));
        ADD_FAILURE() << "a floor walk read as a room";
    } catch (const ProtocolException& e) {
        EXPECT_NE(std::string(e.what()).find("member 8"), std::string::npos) << e.what();
    }
}

TEST_F(IsoRoomReadTest, AJoinAnswerCarriesSpectatingModeratorsAndDescriptors) {
    // The fixture that serves as the stored asset above is itself a ConnectRoomResponse, so a
    // stored room and a join answer share one format and one fixture covers both.
    const auto& answer = *Content("iso_room_asset").content_as_ConnectRoomResponse();
    EXPECT_TRUE(answer.is_spectating());
    ASSERT_EQ(answer.moderator_ids()->size(), 2u);
    EXPECT_EQ(answer.moderator_ids()->Get(1)->str(), "u-5");
    ASSERT_EQ(answer.descriptors()->size(), 1u);
    // JoinedRoom gives access to the room inside the answer; the fields checked before it belong
    // to the answer itself.
    EXPECT_EQ(IsoRoomReaders::JoinedRoom(answer).info()->name()->str(), "Loft");
}

}  // namespace
}  // namespace ql::rooms
