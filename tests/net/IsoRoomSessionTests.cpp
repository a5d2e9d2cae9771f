// The iso-room service through the session against the loopback main
// server: requests go out in IsoRoom (8) envelopes and are answered by
// (service, tag) with hand-written fixtures under IsoRoom (8); an answer
// ends the request it names by id and member, errors fail it, room events
// (parties' among them) reach the room they name and no other, and what our
// writers put on the wire reads back with flatc.
#include "core/async/AsyncCancelException.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/rooms/IsoRoomReaders.h"
#include "protocol/rooms/IsoRoomRequests.h"
#include "tests/net/ServiceSessionTest.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
namespace iso = fbs::networking::socket::room::iso;
using rooms::IsoRoomAnswer;
using rooms::IsoRoomReaders;
using rooms::IsoRoomRequests;

// The room schema has its own client union, so the numbers here are unrelated to those of other
// services. Party requests belong to the same union and go through the same traits.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(iso::AnyClientContentTraits<T>::enum_value);
}

// The fixture name comes without its extension, and the content is always sent under the IsoRoom
// service.
MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::IsoRoom, LoadFixture(std::string(fixture) + ".bin"));
}

// The room the test stands in, as the room layer reports it.
std::optional<std::string> g_room;
// With no room set it returns false and leaves the output untouched. Otherwise the output is a
// view into g_room, valid only until g_room is changed or reset.
bool CurrentRoom(std::optional<std::string_view>& instanceId) {
    if (!g_room)
        return false;
    instanceId = *g_room;
    return true;
}

// The dispatcher takes the room hook as a plain function, which cannot carry a fixture pointer.
// That is why the current room lives in a global rather than in a member.
class IsoRoomSessionTest : public ServiceSessionTest<IsoRoomAnswer> {
protected:
    void SetUp() override {
        // Installed before the base fixture starts, so the hook is already there for whatever the
        // session receives.
        ServerMessageDispatcher::SetCurrentRoomHook(&CurrentRoom);
        ServiceSessionTest::SetUp();
    }
    // The hook and g_room both outlive the fixture object. Clearing them keeps one test's room out
    // of the next, and the room event test relies on starting with no room.
    void TearDown() override {
        ServerMessageDispatcher::SetCurrentRoomHook(nullptr);
        g_room.reset();
        SessionTest::TearDown();
    }

    Json Decoded(const MainServer::Received& frame) {
        return DecodeWithFlatc(frame.payload, "Room", "fbs.networking.socket.room.iso.ClientContent");
    }
};

TEST_F(IsoRoomSessionTest, EachAnswerEndsTheRequestItNamesWhateverItsRoom) {
    server->React(ClientServiceType::IsoRoom, Tag<iso::AnchorHitRequest>(), Answer("iso_anchor_granted"));
    // Answered for another room than the one the user is in: answers pass.
    server->React(ClientServiceType::IsoRoom, Tag<iso::FloorHitRequest>(), Answer("iso_floor_hit_response"));
    // Party request 17, answered by member 21.
    server->React(ClientServiceType::IsoRoom, Tag<iso::party::GetPartiesRequest>(), Answer("iso_parties_response"));
    // The user's room is set before anything is sent, so the walk's answer, which names another
    // room, meets a current room that it does not match.
    g_room = "r-1";

    // The reader is given the same furniture id and anchor that were requested, "f-9" and 2, and
    // the text is "sat" only if the answer grants that pair.
    const auto anchor = Send<iso::AnchorHitRequest>(
        [](B& b) { return IsoRoomRequests::SitOn(b, "r-1", "f-9", 2); },
        [](const auto& answer) { return std::string(IsoRoomReaders::AnchorGranted(answer, "f-9", 2) ? "sat" : "stood"); });
    const auto walk = Send<iso::FloorHitRequest>(
        [](B& b) { return IsoRoomRequests::WalkTo(b, "r-1", 1, 0, 2, fbs::geometry::IsoDirection::FrontLeft); },
        [](const auto&) { return std::string("walked"); });
    // This request is sent with no fields, so an empty table is started and ended by hand and its
    // raw offset wrapped in the request's type.
    const auto parties = Send<iso::party::GetPartiesRequest>(
        [](B& b) { return flatbuffers::Offset<iso::party::GetPartiesRequest>(b.EndTable(b.StartTable())); },
        [](const auto&) { return std::string("listed"); });
    Await(anchor);
    Await(walk);
    Await(parties);
    EXPECT_EQ(anchor->error, nullptr);
    EXPECT_EQ(anchor->read, "sat");
    EXPECT_EQ(walk->error, nullptr);
    EXPECT_EQ(walk->read, "walked");
    EXPECT_EQ(parties->error, nullptr);
    EXPECT_EQ(parties->read, "listed");
    // Each went out in its own IsoRoom envelope with an id.
    for (const auto tag : {Tag<iso::AnchorHitRequest>(), Tag<iso::FloorHitRequest>(),
                           Tag<iso::party::GetPartiesRequest>()}) {
        const auto received = server->ReceivedOf(ClientServiceType::IsoRoom, tag);
        // Exactly one frame per tag shows that nothing was sent twice, and the ASSERT guards the
        // index below. The tag is cast to int because a uint8_t would be streamed as a character.
        ASSERT_EQ(received.size(), 1u) << int(tag);
        EXPECT_TRUE(received[0].id.has_value());
    }
}

TEST_F(IsoRoomSessionTest, ErrorsAndOtherMembersWithTheIdFailTheRequest) {
    // The anchor request below is never ended by its answer, so the limit is shortened before
    // sending to keep the wait for its timeout brief.
    session->SetRequestTimeout(400ms);
    MainServer::ErrorFields refused;
    refused.message = "Not a moderator";
    server->React(ClientServiceType::IsoRoom, Tag<iso::ModerateRoomRequest>(), MainServer::Reaction::Error(refused));
    // A FloorHitResponse under the anchor's id is not what it waits for.
    server->React(ClientServiceType::IsoRoom, Tag<iso::AnchorHitRequest>(), Answer("iso_floor_hit_response"));
    const auto moderated = Send<iso::ModerateRoomRequest>(
        [](B& b) { return IsoRoomRequests::Moderate(b, "r-1", "u-2", rooms::Moderation::Kick); },
        [](const auto&) { return std::string("done"); });
    const auto anchor = Send<iso::AnchorHitRequest>([](B& b) { return IsoRoomRequests::SitOn(b, "r-1", "f-9", 2); },
                                                    [](const auto&) { return std::string("answered"); });
    // The refusal comes back from the server at once, while the anchor request has to run into its
    // timeout, so it is awaited second.
    Await(moderated);
    Await(anchor);
    EXPECT_NE(moderated->error, nullptr);
    EXPECT_EQ(moderated->read, "");
    // The error type is what tells the cases apart: a cancel means that the wait ran out, not that
    // the mismatched answer was taken as a reply or as a refusal.
    EXPECT_NE(As<AsyncCancelException>(anchor->error), nullptr) << "another member with the same id times out";
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(IsoRoomSessionTest, RoomEventsReachOnlyTheRoomTheyName) {
    std::vector<std::string> walks;
    SignalDelegate<ServerMessage<iso::FloorHitEvent>> onWalk([&](const ServerMessage<iso::FloorHitEvent>& m) {
        const auto walk = IsoRoomReaders::Read(*m.Content);
        // The id is copied into a string because the list outlives the message it was read from.
        // An event that reaches the listener but cannot be read is recorded as "dropped", which
        // keeps it distinct from one that was never delivered.
        walks.push_back(walk ? std::string(walk->UserId) : "dropped");
    });
    int partyUpdates = 0;
    SignalDelegate<ServerMessage<iso::party::PartyUpdatedEvent>> onParty(
        [&](const ServerMessage<iso::party::PartyUpdatedEvent>&) { ++partyUpdates; });
    Signal<ServerMessage<iso::FloorHitEvent>>::AddListener(onWalk);
    Signal<ServerMessage<iso::party::PartyUpdatedEvent>>::AddListener(onParty);

    // No room yet: everything is dropped.
    const auto sent = server->SentMessages().size();
    server->Push(ServerServiceType::IsoRoom, LoadFixture("iso_floor_hit.bin"));
    server->Push(ServerServiceType::IsoRoom, LoadFixture("iso_party_updated.bin"));
    // Nothing should reach the listeners here, so there is no arrival to wait for. The server's
    // own count is used instead: if it stood at 3 before the pushes, this waits until it is 5.
    ASSERT_TRUE(RunUntil([&] { return server->SentMessages().size() >= sent + 2; }));
    // Sent does not yet mean received. The extra time lets a wrongly delivered event show up
    // before the counts are taken.
    RunFor(150ms);
    // Both results are copied now, because the same counters go on to collect the events pushed
    // after the room is set.
    const std::vector<std::string> beforeJoin = walks;
    const int partiesBeforeJoin = partyUpdates;

    // The room changes on a live session, with no reconnect and no new listeners. The fixtures
    // dropped a moment ago are now expected to get through.
    g_room = "r-1";
    // The events for the other room go first, so if they were let through they would appear ahead
    // of the expected entries and spoil the exact comparison below.
    server->Push(ServerServiceType::IsoRoom, LoadFixture("iso_floor_hit_other_room.bin"));
    server->Push(ServerServiceType::IsoRoom, LoadFixture("iso_party_updated_other_room.bin"));
    server->Push(ServerServiceType::IsoRoom, LoadFixture("iso_floor_hit.bin"));
    server->Push(ServerServiceType::IsoRoom, LoadFixture("iso_floor_hit_no_location.bin"));
    server->Push(ServerServiceType::IsoRoom, LoadFixture("iso_party_updated.bin"));
    const bool arrived = RunUntil([&] { return walks.size() == 2 && partyUpdates == 1; });
    // The wait ends as soon as the expected counts are reached. Running on a little longer gives a
    // surplus event the chance to raise them and fail the checks.
    RunFor(100ms);

    // The listeners refer to locals of this test, so they are removed before the assertions below,
    // any of which may return early.
    Signal<ServerMessage<iso::party::PartyUpdatedEvent>>::RemoveListener(onParty);
    Signal<ServerMessage<iso::FloorHitEvent>>::RemoveListener(onWalk);
    EXPECT_TRUE(beforeJoin.empty());
    EXPECT_EQ(partiesBeforeJoin, 0);
    ASSERT_TRUE(arrived);
    // The walk without its spot reached the room and was dropped there.
    EXPECT_EQ(walks, (std::vector<std::string>{"u-3", "dropped"}));
    EXPECT_EQ(partyUpdates, 1);
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(IsoRoomSessionTest, WhatTheWritersSendReadsBackWithFlatc) {
    server->React(ClientServiceType::IsoRoom, Tag<iso::DeployRoomStructuresRequest>(), Answer("iso_deploy_response"));
    server->React(ClientServiceType::IsoRoom, Tag<iso::ModerateRoomRequest>(), Answer("iso_moderate_response"));
    // Deploying an empty list is deliberate input: the decoded request must still carry structures
    // as an empty array instead of leaving the field out.
    const auto deployed = Send<iso::DeployRoomStructuresRequest>(
        [](B& b) { return IsoRoomRequests::Deploy(b, "r-1", {}); }, [](const auto&) { return std::string(); });
    const auto banned = Send<iso::ModerateRoomRequest>(
        [](B& b) { return IsoRoomRequests::Moderate(b, "r-1", "u-2", rooms::Moderation::BanForever); },
        [](const auto&) { return std::string(); });
    Await(deployed);
    Await(banned);
    EXPECT_EQ(deployed->error, nullptr);
    EXPECT_EQ(banned->error, nullptr);
    const auto deploy = server->ReceivedOf(ClientServiceType::IsoRoom, Tag<iso::DeployRoomStructuresRequest>());
    const auto ban = server->ReceivedOf(ClientServiceType::IsoRoom, Tag<iso::ModerateRoomRequest>());
    // The sizes are asserted first because the decoding below indexes the first frame of each
    // list.
    ASSERT_EQ(deploy.size(), 1u);
    ASSERT_EQ(ban.size(), 1u);
    EXPECT_EQ(Decoded(deploy[0]), (Json{{"content_type", "DeployRoomStructuresRequest"},
                                        {"content", {{"room_id", "r-1"}, {"structures", Json::array()}}}}));
    // BanForever has no action of its own on the wire. It is written as the action Ban with a
    // length of 2147483647, the largest signed 32-bit value.
    EXPECT_EQ(Decoded(ban[0]),
              (Json{{"content_type", "ModerateRoomRequest"},
                    {"content",
                     {{"room_id", "r-1"}, {"user_id", "u-2"}, {"action", "Ban"}, {"action_length", 2147483647}}}}));
}

}  // namespace
}  // namespace ql::test
