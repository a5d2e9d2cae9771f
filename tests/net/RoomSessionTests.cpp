// The room service through the session against the loopback main server:
// the join goes out under Room (7) and is answered under IsoRoom (8) by the
// request's id; a refusal for want of an administrator override fails it
// and the confirmed retry carries the override; room events of both room
// services reach the client only for the room it is in, and wait while a
// join runs, while responses arrive whatever room they name; leaving goes
// out under Room. What our writers put on the wire reads back with flatc.
#include "app/networking/RequiresAdminOverrideException.h"
#include "core/async/AsyncCancelException.h"
#include "net/RoomJoin.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/ProtocolException.h"
#include "protocol/rooms/RoomAnswers.h"
#include "protocol/rooms/RoomRequests.h"
#include "tests/net/SessionTestSupport.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
namespace room = fbs::networking::socket::room;

// Rooms are joined, entered and left over one connected session, while the tests watch the frames
// the server receives and the signals the client raises. Join starts a coroutine that fills a
// shared JoinOutcome, and Await runs the client until it is done. A join pauses room events; after
// a failure they resume, after a success they stay held until RoomJoin::Enter names the instance.
// Being in a room is static state of RoomJoin, which is why TearDown leaves a room a test is still
// in.
constexpr std::uint8_t kConnectTag = static_cast<std::uint8_t>(room::AnyClientContent::ConnectRoomRequest);
constexpr std::uint8_t kLeaveTag = static_cast<std::uint8_t>(room::AnyClientContent::LeaveCurrentRoomEvent);

// The reaction replies with the id of the request it answers, in contrast to WrongId, which the
// test of a stray answer uses with the same fixture.
MainServer::Reaction JoinAnswer() {
    return MainServer::Reaction::Answer(ServerServiceType::IsoRoom, LoadFixture("iso_connect_room.bin"));
}

// Written by the join's coroutine and read by the test. It is held by shared pointer, so a join
// still running when a test gives up writes to memory that is still alive.
struct JoinOutcome {
    // Set last on success and failure alike, so once it is true the other members no longer
    // change.
    bool done = false;
    // Set before the fields are read: true together with an error means an answer came but could
    // not be read.
    bool answered = false;
    // What the answer says of the room joined.
    std::string instanceId;
    bool spectating = false;
    std::exception_ptr error;
};

class RoomSessionTest : public SessionTest {
protected:
    // The environment and the login answer must be in place before Connect, which uses both.
    // Waiting for Connected here lets a test send its first request at once.
    void SetUp() override {
        SessionTest::SetUp();
        UseEnvironment(server->SocketUrl());
        server->AnswerLoginsWith("user-7");
        LoginCredentials device;
        device.LoginType = AnyLoginType::LoginDeviceId;
        device.AccessToken = "device-1";
        session->Connect(device);
        ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    }

    void TearDown() override {
        // A test that stopped at a failed assertion may still be in the room, and that would carry
        // over into the next test. Leaving needs the session, so it comes before the base class
        // takes it down.
        if (RoomJoin::InRoom())
            RoomJoin::Leave(*session, "r-1");
        ServerMessageDispatcher::SetCurrentRoomHook(nullptr);
        SessionTest::TearDown();
    }

    // Returns as soon as the coroutine is started, so the outcome must be awaited before it is
    // read. The arguments are captured by value because the coroutine goes on after this call has
    // returned.
    std::shared_ptr<JoinOutcome> Join(rooms::JoinAddress address, bool hiddenSpectator,
                                      rooms::JoinOrigin origin) {
        auto outcome = std::make_shared<JoinOutcome>();
        // A local copy, since a lambda can't capture a member by value without holding the fixture
        // itself.
        auto s = session;
        Async::Run([outcome, s, address, hiddenSpectator, origin](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                // Only the first language goes out: the decoded frames carry "pt" and no trace of
                // "en".
                const std::vector<std::string> languages = {"pt", "en"};
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                const auto request =
                    rooms::RoomRequests::Connect(*fbb, address, {hiddenSpectator, languages}, origin);
                // The request is an offset into the builder, so the two are handed over together
                // and the builder must not be used afterwards.
                const auto answer = co_await RoomJoin::SendAsync(s, ctx, std::move(fbb), request);
                outcome->answered = static_cast<bool>(answer);
                outcome->instanceId = answer->room()->info()->address()->instance_id()->str();
                outcome->spectating = answer->is_spectating();
            } catch (...) {
                // Keeps any exception, cancellation included, so that the coroutine still reaches
                // the line that marks it done and Await does not run out of time.
                outcome->error = std::current_exception();
            }
            outcome->done = true;
        });
        return outcome;
    }

    void Await(const std::shared_ptr<JoinOutcome>& outcome) {
        // A failed assertion here returns from this helper only; the test itself goes on.
        ASSERT_TRUE(RunUntil([&] { return outcome->done; }));
    }

    Json Decoded(const MainServer::Received& frame) {
        return DecodeWithFlatc(frame.payload, "Room", "fbs.networking.socket.room.ClientContent");
    }
};

TEST_F(RoomSessionTest, TheJoinIsAnsweredOnTheIsoServiceUnderItsOwnId) {
    server->React(ClientServiceType::Room, kConnectTag, JoinAnswer());
    // The address kind decides which key carries the value: CodeName sends "attic" as codename,
    // next to the room id. The true flag asks for a hidden spectator, which becomes the connection
    // type Spectator.
    const auto joined = Join({"r-1", rooms::JoinAddressKind::CodeName, "attic", std::nullopt}, true, {});
    Await(joined);
    EXPECT_EQ(joined->error, nullptr);
    EXPECT_TRUE(joined->answered);
    EXPECT_EQ(joined->instanceId, "inst-1");
    EXPECT_TRUE(joined->spectating);
    EXPECT_TRUE(session->RoomEventsPaused()) << "held until the room is entered";

    const auto sent = server->ReceivedOf(ClientServiceType::Room, kConnectTag);
    ASSERT_EQ(sent.size(), 1u);
    // Without an id the answer, arriving under another service, could not be matched to this
    // request.
    EXPECT_TRUE(sent[0].id.has_value());
    EXPECT_EQ(Decoded(sent[0]), (Json{{"content_type", "ConnectRoomRequest"},
                                      {"content",
                                       {{"room_id", "r-1"},
                                        {"codename", "attic"},
                                        {"connection_type", "Spectator"},
                                        {"preferred_language_code", "pt"}}}}));
    // No listener for the answer may be left once the join has ended, or it could react to the
    // answer of a later join.
    EXPECT_FALSE(Signal<ServerMessage<room::iso::ConnectRoomResponse>>::HasListeners());
}

TEST_F(RoomSessionTest, AnIsoAnswerUnderAnotherIdDoesNotEndTheJoin) {
    // Nothing but the timeout can end this join, so it is kept short.
    session->SetRequestTimeout(400ms);
    server->React(
        ClientServiceType::Room, kConnectTag,
        MainServer::Reaction::WrongId(ServerServiceType::IsoRoom, LoadFixture("iso_connect_room.bin")));
    const auto joined = Join({"r-1", rooms::JoinAddressKind::RoomId, "", std::nullopt}, false, {});
    Await(joined);
    // The timeout reaches the caller as a cancellation, not as a protocol error.
    EXPECT_NE(As<AsyncCancelException>(joined->error), nullptr);
    EXPECT_FALSE(session->RoomEventsPaused()) << "a failed join lets room events go on";
}

TEST_F(RoomSessionTest, ARefusalForWantOfAnOverrideIsRetriedWithTheOverride) {
    MainServer::ErrorFields refused;
    refused.message = "This room needs an administrator";
    refused.accessDenied = MainServer::ErrorFields::AccessDenied{};
    // This flag turns the refusal into RequiresAdminOverrideException, which lets a caller offer
    // the retry. The optional must be filled before it can be set.
    refused.accessDenied->requiresAdminOverride = true;
    // Reactions to the same tag are used up in order: the first join gets the refusal, the second
    // the answer.
    server->React(ClientServiceType::Room, kConnectTag, MainServer::Reaction::Error(refused));
    server->React(ClientServiceType::Room, kConnectTag, JoinAnswer());
    // The room id is unknown when joining by owner; it still goes out, as an empty string.
    const rooms::JoinAddress byOwner{"", rooms::JoinAddressKind::Owner, "u-9", std::nullopt};

    const auto first = Join(byOwner, false, {});
    Await(first);
    const auto* refusal = As<RequiresAdminOverrideException>(first->error);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->Message(), "This room needs an administrator");
    EXPECT_FALSE(session->RoomEventsPaused());

    rooms::JoinOrigin confirmed;
    confirmed.AdminAccessOverride = true;
    const auto retry = Join(byOwner, false, confirmed);
    Await(retry);
    EXPECT_EQ(retry->error, nullptr);
    EXPECT_TRUE(retry->answered);

    const auto sent = server->ReceivedOf(ClientServiceType::Room, kConnectTag);
    ASSERT_EQ(sent.size(), 2u);
    const Json asked = {{"room_id", ""},
                        {"owner_id", "u-9"},
                        {"connection_type", "PlayerOrSpectator"},
                        {"preferred_language_code", "pt"}};
    // Copied from the first request with one key added, which shows that the retry changes nothing
    // else and that the first attempt did not carry the override.
    Json retried = asked;
    retried["admin_access_override"] = true;
    EXPECT_EQ(Decoded(sent[0])["content"], asked);
    EXPECT_EQ(Decoded(sent[1])["content"], retried);
}

// An answer is read inside the request, as a manager would: an answer
// without the table it stands for fails the request like an error response.
TEST_F(RoomSessionTest, AnAnswerWithoutItsTableFailsTheRequest) {
    using rooms::RoomAnswer;
    // This answer lacks its table while the profile's below is whole. Both requests run at once,
    // so the test also shows that the failure of one leaves the other alone.
    server->React(
        ClientServiceType::Room, static_cast<std::uint8_t>(room::AnyClientContent::BoostRoomRequest),
        MainServer::Reaction::Answer(ServerServiceType::Room, LoadFixture("room_boost_no_wallet.bin")));
    server->React(ClientServiceType::Room,
                  static_cast<std::uint8_t>(room::AnyClientContent::GetRoomProfileRequest),
                  MainServer::Reaction::Answer(ServerServiceType::Room, LoadFixture("room_profile.bin")));
    struct Outcome {
        bool done = false;
        std::string read;
        std::exception_ptr error;
    };
    auto boost = std::make_shared<Outcome>();
    auto profile = std::make_shared<Outcome>();
    auto s = session;
    Async::Run([boost, s](AsyncContext::Ptr ctx) -> base::Task<> {
        try {
            PooledBuilder fbb = FlatBufferBuilderPool::Get();
            const auto request = rooms::RoomRequests::Boost(*fbb, "r-1", "inst-1", 1);
            const auto answer =
                co_await s->SendAsync<room::BoostRoomRequest, RoomAnswer<room::BoostRoomRequest>>(
                    ctx, std::move(fbb), request);
            // Wallet throws when the table is missing, so read keeps its empty string and the
            // exception lands in error.
            boost->read = std::to_string(rooms::RoomAnswers::Wallet(*answer).gold());
        } catch (...) {
            boost->error = std::current_exception();
        }
        boost->done = true;
    });
    Async::Run([profile, s](AsyncContext::Ptr ctx) -> base::Task<> {
        try {
            PooledBuilder fbb = FlatBufferBuilderPool::Get();
            const auto request = rooms::RoomRequests::ProfileByCodeName(*fbb, "attic");
            const auto answer =
                co_await s->SendAsync<room::GetRoomProfileRequest, RoomAnswer<room::GetRoomProfileRequest>>(
                    ctx, std::move(fbb), request);
            profile->read = rooms::RoomAnswers::Profile(*answer).layout_name()->str();
        } catch (...) {
            profile->error = std::current_exception();
        }
        profile->done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return boost->done && profile->done; }));
    const auto* missing = As<ProtocolException>(boost->error);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Message(), "BoostRoomResponse has no Wallet.");
    EXPECT_EQ(boost->read, "");
    EXPECT_EQ(profile->error, nullptr);
    EXPECT_EQ(profile->read, "loft");
    EXPECT_EQ(session->State(), SessionState::Connected);
}

// Who the events were about, in the order they arrived.
struct Seen {
    // Both event types go into this one list, so their order across the two services can be
    // checked.
    std::vector<std::string> events;
    std::vector<std::string> responses;
};

TEST_F(RoomSessionTest, RoomEventsReachOnlyTheCurrentRoomAndWaitWhileAJoinRuns) {
    auto seen = std::make_shared<Seen>();
    // The delegates are named because the same ones have to be removed at the end.
    SignalDelegate<ServerMessage<room::RoomBoostedEvent>> onBoosted(
        [seen](const ServerMessage<room::RoomBoostedEvent>& m) {
            seen->events.push_back(m.Content->user_id()->str());
        });
    SignalDelegate<ServerMessage<room::AvatarJoinedEvent>> onJoined(
        [seen](const ServerMessage<room::AvatarJoinedEvent>& m) {
            seen->events.push_back(m.Content->avatar()->username()->str());
        });
    SignalDelegate<ServerMessage<room::BoostRoomResponse>> onBoost(
        [seen](const ServerMessage<room::BoostRoomResponse>& m) {
            seen->responses.push_back(std::to_string(m.Content->boost_ends_in()));
        });
    Signal<ServerMessage<room::RoomBoostedEvent>>::AddListener(onBoosted);
    Signal<ServerMessage<room::AvatarJoinedEvent>>::AddListener(onJoined);
    Signal<ServerMessage<room::BoostRoomResponse>>::AddListener(onBoost);
    // The events first, then a response: once the response is seen, the
    // events before it have been judged.
    const auto pushAll = [&](std::initializer_list<std::pair<ServerServiceType, const char*>> events) {
        // Counted before pushing, so each call waits for exactly one more response than the calls
        // before it.
        const std::size_t before = seen->responses.size();
        for (const auto& [type, fixture] : events)
            server->Push(type, LoadFixture(std::string(fixture) + ".bin"));
        // This response names another room and still gets through, because responses are not
        // filtered by room. That makes it a usable end marker even when the client is in no room.
        server->Push(ServerServiceType::Room, LoadFixture("room_boost_elsewhere.bin"));
        return RunUntil([&] { return seen->responses.size() == before + 1; });
    };

    // No room yet: dropped.
    ASSERT_TRUE(pushAll(
        {{ServerServiceType::Room, "room_boosted_here"}, {ServerServiceType::IsoRoom, "iso_avatar_joined"}}));
    // An event that wrongly got through might come late, so the check that nothing arrived allows
    // it some time.
    RunFor(100ms);
    EXPECT_TRUE(seen->events.empty());

    // A join that runs a while: what arrives meanwhile waits, the response
    // naming another instance comes through at once.
    server->React(ClientServiceType::Room, kConnectTag, JoinAnswer().After(300ms));
    const auto joined = Join({"r-1", rooms::JoinAddressKind::RoomId, "", std::nullopt}, false, {});
    // The server must hold the request before anything is pushed; the pushes then fall between the
    // start of the join and its answer, which is delayed by 300 ms.
    ASSERT_TRUE(RunUntil([&] { return !server->ReceivedOf(ClientServiceType::Room, kConnectTag).empty(); }));
    ASSERT_TRUE(pushAll({{ServerServiceType::Room, "room_boosted_here"},
                         {ServerServiceType::IsoRoom, "iso_avatar_joined_elsewhere"},
                         {ServerServiceType::IsoRoom, "iso_avatar_joined"}}));
    // Shows that the marker response overtook the running join. Had the join already ended, the
    // pushes would prove nothing about waiting.
    EXPECT_FALSE(joined->done);
    Await(joined);
    ASSERT_EQ(joined->error, nullptr);
    RunFor(100ms);
    EXPECT_TRUE(seen->events.empty()) << "held until the room is built";

    // Entered: the held events of inst-1 flow, inst-2's is dropped.
    RoomJoin::Enter(*session, joined->instanceId);
    // Three events were held, two of them for inst-1, so two is the full number to expect.
    ASSERT_TRUE(RunUntil([&] { return seen->events.size() == 2; }));
    ASSERT_TRUE(pushAll({{ServerServiceType::Room, "room_boosted_elsewhere"},
                         {ServerServiceType::Room, "room_boosted_here"}}));
    RunFor(100ms);
    // The first two entries are the held events in their order of arrival. The last was pushed
    // after entering, when the one for the other instance was dropped.
    EXPECT_EQ(seen->events, (std::vector<std::string>{"u-here", "fy", "u-here"}));

    // Left: nothing of the room any more, and the server was told.
    RoomJoin::Leave(*session, "r-1");
    ASSERT_TRUE(pushAll({{ServerServiceType::IsoRoom, "iso_avatar_joined"}}));
    RunFor(100ms);
    // Still the three from before leaving: the avatar event just pushed was dropped although it
    // names the room that was left.
    EXPECT_EQ(seen->events.size(), 3u);
    // One marker for each of the four pushAll calls, so responses came through before, during and
    // after the stay in the room.
    EXPECT_EQ(seen->responses, (std::vector<std::string>(4, "7200")));

    // The listeners sit in static signals that outlast this test, so they have to be taken off
    // here.
    Signal<ServerMessage<room::BoostRoomResponse>>::RemoveListener(onBoost);
    Signal<ServerMessage<room::AvatarJoinedEvent>>::RemoveListener(onJoined);
    Signal<ServerMessage<room::RoomBoostedEvent>>::RemoveListener(onBoosted);

    // Leaving is an event without an answer to await, so the test polls the server until the frame
    // has arrived.
    ASSERT_TRUE(RunUntil([&] { return !server->ReceivedOf(ClientServiceType::Room, kLeaveTag).empty(); }));
    EXPECT_TRUE(server->ReceivedOf(ClientServiceType::IsoRoom, 5).empty());
    EXPECT_EQ(Decoded(server->ReceivedOf(ClientServiceType::Room, kLeaveTag).at(0)),
              (Json{{"content_type", "LeaveCurrentRoomEvent"}, {"content", {{"room_id", "r-1"}}}}));
}

}  // namespace
}  // namespace ql::test
