// The session against the loopback main server while the network and the
// server misbehave. Each row of the table is one scenario: a fault struck
// while requests stream in from contexts on the main thread and on the
// pool, and what the session must make of it. After every scenario each
// request has ended exactly once (answered with its own answer, failed or
// cancelled), no request listener, error handler or context is left over,
// the session is connected and answering again (after the signal that
// ended it, where the fault ends it), and no secret reached the log.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/ForcedUpdateException.h"
#include "app/networking/LoginException.h"
#include "app/networking/LogoutException.h"
#include "app/networking/LostConnectionException.h"
#include "app/networking/MaintenanceException.h"
#include "app/networking/PinAuthException.h"
#include "app/networking/Requires18PlusException.h"
#include "app/networking/ServerErrorException.h"
#include "app/networking/UserDeletedException.h"
#include "app/networking/UserSuspendedException.h"
#include "app/networking/VerifyAgeException.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncStats.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/Room_generated.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
namespace user = fbs::networking::socket::user;
namespace sys = fbs::networking::socket::system;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Profile = user::GetUserProfileResponse;
using Reaction = MainServer::Reaction;
using ErrorFields = MainServer::ErrorFields;

constexpr auto kProfileTag = static_cast<std::uint8_t>(user::AnyClientContent::GetUserProfileRequest);
constexpr auto kMetadataAnswerTag = static_cast<std::uint8_t>(sys::AnyClientContent::UpdateClientMetadataAnswer);
constexpr std::uint8_t kRoomKeepAliveTag = 3;
constexpr int kMainContexts = 3;
constexpr int kWorkerContexts = 3;
constexpr int kContexts = kMainContexts + kWorkerContexts;
constexpr auto kRequestTimeout = std::chrono::milliseconds(1500);

// The user id a profile request asks for.
std::string AskedFor(std::span<const std::uint8_t> request) {
    std::vector<std::uint8_t> bytes(request.begin(), request.end());
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (!verifier.VerifyBuffer<user::ClientContent>(nullptr))
        return {};
    const auto* asked = flatbuffers::GetRoot<user::ClientContent>(bytes.data())->content_as_GetUserProfileRequest();
    return asked && asked->user_id() ? asked->user_id()->str() : std::string();
}

// A profile answer whose bio names the user asked for, so that a caller can
// tell its own answer from another's.
std::vector<std::uint8_t> ProfileNaming(const std::string& asked) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto bio = fbb.CreateString(asked);
    fbs::user::ProfileBuilder profile(fbb);
    profile.add_bio(bio);
    const auto content = profile.Finish();
    const auto answer = user::CreateGetUserProfileResponse(fbb, content);
    fbb.Finish(user::CreateServerContent(fbb, user::AnyServerContent::GetUserProfileResponse, answer.Union()));
    return Bytes(fbb);
}

Reaction::Compose EchoProfile() {
    return [](std::span<const std::uint8_t> request) { return ProfileNaming(AskedFor(request)); };
}

Reaction Answering() {
    return Reaction::Answer(ServerServiceType::User, {}).Composing(EchoProfile());
}

template <class E>
bool IsA(const std::exception_ptr& e) {
    return As<E>(e) != nullptr;
}

// One request of the load, as its caller saw it end.
struct RequestRecord {
    enum class Ending { None, Answered, Cancelled, Failed };
    std::string asked;
    std::atomic<int> endings{0};
    Ending ending = Ending::None;
    bool ownAnswer = false;
    std::exception_ptr error;
};

// Requests sent in a loop from contexts on the main thread and on the pool
// until stopped; every one is recorded.
class Load {
public:
    void Start(const std::shared_ptr<Session>& session) {
        for (int i = 0; i < kContexts; ++i) {
            auto run = [this, session, i](AsyncContext::Ptr ctx) { return Loop(ctx, session, i); };
            _contexts.push_back(i < kMainContexts ? Async::Run(run) : Async::RunInThread(run));
        }
    }

    void Stop() { _stop = true; }

    bool Finished() const {
        return std::all_of(_contexts.begin(), _contexts.end(), [](const auto& c) { return c->IsCompleted(); });
    }

    std::vector<std::shared_ptr<RequestRecord>> Records() const {
        std::lock_guard lock(_mutex);
        return _records;
    }

    std::size_t Count() const {
        std::lock_guard lock(_mutex);
        return _records.size();
    }

    // Answered requests among those made from `from` on.
    std::size_t AnsweredFrom(std::size_t from) const {
        std::lock_guard lock(_mutex);
        std::size_t answered = 0;
        for (std::size_t i = from; i < _records.size(); ++i)
            if (_records[i]->endings.load() > 0 && _records[i]->ending == RequestRecord::Ending::Answered)
                ++answered;
        return answered;
    }

    std::shared_ptr<RequestRecord> Find(const std::string& asked) const {
        std::lock_guard lock(_mutex);
        for (const auto& record : _records)
            if (record->asked == asked)
                return record;
        return nullptr;
    }

private:
    base::Task<> Loop(AsyncContext::Ptr ctx, std::shared_ptr<Session> session, int index) {
        // Bounded, so that a request that fails at once cannot spin forever.
        for (int n = 0; n < 500 && !_stop.load(); ++n) {
            auto record = std::make_shared<RequestRecord>();
            record->asked = "user-" + std::to_string(index) + "-" + std::to_string(n);
            {
                std::lock_guard lock(_mutex);
                _records.push_back(record);
            }
            try {
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                const auto request = user::CreateGetUserProfileRequestDirect(*fbb, record->asked.c_str());
                const auto answer =
                    co_await session->SendAsync<user::GetUserProfileRequest, Profile>(ctx, std::move(fbb), request);
                record->ending = RequestRecord::Ending::Answered;
                record->ownAnswer = answer && answer->profile() && answer->profile()->bio() &&
                                    answer->profile()->bio()->str() == record->asked;
            } catch (const AsyncCancelException&) {
                record->ending = RequestRecord::Ending::Cancelled;
                record->error = std::current_exception();
            } catch (...) {
                record->ending = RequestRecord::Ending::Failed;
                record->error = std::current_exception();
            }
            record->endings.fetch_add(1);
            co_await ctx->Yield();
        }
    }

    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<RequestRecord>> _records;
    std::vector<AsyncContext::Ptr> _contexts;
    std::atomic<bool> _stop{false};
};

class SessionFaultTest;

// What a scenario must end with.
struct Expected {
    // The signal that ended the session, when the fault ends it: its cause.
    bool (*endedBy)(const std::exception_ptr&) = nullptr;
    // The session was suspended (SessionConnectionLost) on the way.
    bool lost = false;
    // How it came back from a loss: restored, or a new session after a
    // failed restoration (SessionEnd with IsFailedAutoRestore).
    enum class Return { Same, Restored, NewSession } comeback = Return::Same;
    // Every request was answered with its own answer: nothing failed or
    // was cancelled.
    bool everyRequestAnswered = false;
    // The only failure a request may end with besides a cancellation.
    bool (*requestsMayFail)(const std::exception_ptr&) = nullptr;
    // At least one request must have ended with that failure.
    bool someRequestFails = false;
};

struct Scenario {
    const char* name;
    // Scripts the server before the session connects.
    void (*arrange)(SessionFaultTest&) = nullptr;
    // Strikes once the session is connected and requests are answered, or,
    // with `whileConnecting`, between the upgrade and the session's metadata.
    void (*strike)(SessionFaultTest&) = nullptr;
    bool whileConnecting = false;
    Expected expected;
    // Checks of the scenario's own, once the session serves again.
    void (*verify)(SessionFaultTest&) = nullptr;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class SessionFaultTest : public SessionTest, public ::testing::WithParamInterface<Scenario> {
public:
    // The scenarios' steps are plain functions of the fixture.
    using SessionTest::events;
    using SessionTest::log;
    using SessionTest::RunFor;
    using SessionTest::RunUntil;
    using SessionTest::server;
    using SessionTest::session;

    void SetUp() override {
        SessionTest::SetUp();
        if (HasFatalFailure())
            return;
        UseEnvironment(server->SocketUrl());
        server->AnswerLoginsWith("user-7");
        server->React(ClientServiceType::User, kProfileTag, Answering());
        // Generous: only the silence scenario wants the keep-alive timeout.
        session->SetKeepAliveInterval(200ms);
        session->SetKeepAliveTimeout(3s);
        session->SetRequestTimeout(kRequestTimeout);
        // Reconnects on the next frame after a loss, as the app does.
        _onLostReconnect = SignalDelegate<SessionConnectionLost>([this](const SessionConnectionLost&) {
            std::weak_ptr<Session> weak = session;
            Async::RunNextFrameOnMainThread([weak] {
                if (auto s = weak.lock())
                    s->Reconnect();
            });
        });
        Signal<>::AddListener(_onLostReconnect);
        log->Watch(server->SocketUrl());
        _contextsBefore = AsyncStats::ContextCount.Value();
        _endListenersBefore = Signal<SessionEnd>::ListenerCount();
    }

    void TearDown() override {
        Signal<>::RemoveListener(_onLostReconnect);
        // A scenario that stopped early leaves its load running: it ends
        // with the session, before the fixture goes.
        load.Stop();
        session->Disconnect();
        RunUntil([&] { return load.Finished(); }, kRequestTimeout * 2 + 5s);
        for (const auto& token : server->IssuedTokens())
            log->Watch(token);
        SessionTest::TearDown();
    }

    void SignIn() {
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginPassword;
        credentials.Username = "ann";
        credentials.Password = "pass-secret-1";
        session->Connect(credentials);
    }

    bool Connected() const { return session->State() == SessionState::Connected; }

    // Waits until `count` more requests than now have been answered.
    ::testing::AssertionResult AnswersFlow(std::size_t count = kContexts * 2) {
        const auto from = load.Count();
        if (RunUntil([&] { return load.AnsweredFrom(from) >= count; }, 15s))
            return ::testing::AssertionSuccess();
        std::map<int, int> endings;
        const auto records = load.Records();
        for (std::size_t i = from; i < records.size(); ++i)
            ++endings[records[i]->endings.load() > 0 ? static_cast<int>(records[i]->ending) : -1];
        auto failure = ::testing::AssertionFailure();
        failure << "state " << SessionStateName(session->State()) << ", socket "
                << (session->IsSocketConnected() ? "open" : "closed") << "; of " << records.size() - from
                << " requests since:";
        for (const auto& [ending, count] : endings)
            failure << " " << count << " ending " << ending;
        std::string order;
        for (const auto& e : events.order)
            failure << " " << e;
        return failure;
    }

    bool WaitForUpgrade(std::size_t count) {
        return RunUntil([&] { return server->Upgrades().size() >= count; });
    }

    // The id of the latest request of a (service, tag) the server received.
    std::optional<std::string> LatestId(ClientServiceType service, std::uint8_t tag) const {
        const auto received = server->ReceivedOf(service, tag);
        return received.empty() ? std::nullopt : received.back().id;
    }

    Load load;
    // The user id of the request whose answer a scenario singles out; set
    // on the server's thread.
    struct Singled {
        std::string Get() const {
            std::lock_guard lock(mutex);
            return asked;
        }
        void Set(std::string value) {
            std::lock_guard lock(mutex);
            asked = std::move(value);
        }
        mutable std::mutex mutex;
        std::string asked;
    };
    std::shared_ptr<Singled> singled = std::make_shared<Singled>();

private:
    SignalDelegate<SessionConnectionLost> _onLostReconnect;

protected:
    std::int64_t _contextsBefore = 0;
    std::int32_t _endListenersBefore = 0;
};

// ---- The scenarios' steps --------------------------------------------------

ErrorFields Plain() {
    ErrorFields fields;
    fields.message = "Try again later";
    return fields;
}

ErrorFields PinRequired() {
    ErrorFields fields = Plain();
    fields.pinAuthRequired = true;
    return fields;
}

ErrorFields AgeToVerify() {
    ErrorFields fields = Plain();
    fields.accessDenied = ErrorFields::AccessDenied{.verifyAgeRequired = true};
    return fields;
}

ErrorFields AdultsOnly() {
    ErrorFields fields = Plain();
    fields.accessDenied = ErrorFields::AccessDenied{.requires18Plus = true};
    return fields;
}

ErrorFields Maintenance() {
    ErrorFields fields = Plain();
    fields.maintenance = true;
    return fields;
}

ErrorFields LoggedOut() {
    ErrorFields fields = Plain();
    fields.logout = true;
    return fields;
}

ErrorFields UpdateForced() {
    ErrorFields fields = Plain();
    fields.forcedUpdate = true;
    return fields;
}

ErrorFields Suspended() {
    ErrorFields fields = Plain();
    fields.suspension = ErrorFields::Suspension{.type = 1, .reason = "spam", .endsIn = 60};
    return fields;
}

ErrorFields Deleted() {
    ErrorFields fields = Plain();
    fields.accountDeleted = true;
    return fields;
}

// Request-only errors: the next request fails with it, the rest go on.
template <ErrorFields (*Fields)()>
void RequestError(SessionFaultTest& t) {
    const auto failed = [&] {
        std::size_t count = 0;
        for (const auto& r : t.load.Records())
            count += r->endings.load() > 0 && r->ending == RequestRecord::Ending::Failed;
        return count;
    };
    t.server->React(ClientServiceType::User, kProfileTag, Reaction::Error(Fields()));
    t.server->React(ClientServiceType::User, kProfileTag, Answering());
    ASSERT_TRUE(t.RunUntil([&] { return failed() > 0; }));
}

// Session-ending errors: the next request's error ends the session.
template <ErrorFields (*Fields)()>
void SessionEndingError(SessionFaultTest& t) {
    t.server->React(ClientServiceType::User, kProfileTag, Reaction::Error(Fields()));
    t.server->React(ClientServiceType::User, kProfileTag, Answering());
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.ends.empty(); }));
}

void LoginDropped(SessionFaultTest& t) {
    t.server->Enqueue(MainServer::Reply::Drop());
}

void LoginUnanswered(SessionFaultTest& t) {
    t.server->Enqueue(MainServer::Reply::NoAnswer());
}

void LoginAnsweredWithMaintenance(SessionFaultTest& t) {
    t.server->Enqueue(MainServer::Reply::ErrorResponse(Maintenance()));
}

void OpenWithNothing(SessionFaultTest& t) {
    t.server->SetOpening(MainServer::Opening::Nothing);
}

// The connection goes after the upgrade, before the session's metadata.
void DropBeforeMetadata(SessionFaultTest& t) {
    ASSERT_TRUE(t.WaitForUpgrade(1));
    t.server->Drop();
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.losses.empty(); }));
    // The reconnection comes on the next frame.
    t.server->SetOpening(MainServer::Opening::SessionMetadata);
}

void ErrorBeforeMetadata(SessionFaultTest& t) {
    ASSERT_TRUE(t.WaitForUpgrade(1));
    t.server->PushError(Plain());
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.ends.empty(); }));
    t.server->SetOpening(MainServer::Opening::SessionMetadata);
}

constexpr auto kPushTokenTag = static_cast<std::uint8_t>(user::AnyClientContent::SetPushTokenRequest);

// A request nobody awaits, made while the session connects; the attempt
// then ends with an error. The request belonged to the session that ended:
// it must not go out on the next one, nor wait for it.
void UnawaitedRequestThenErrorBeforeMetadata(SessionFaultTest& t) {
    ASSERT_TRUE(t.WaitForUpgrade(1));
    ASSERT_TRUE(t.RunUntil([&] { return t.session->IsSocketConnected(); }));
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto request = user::CreateSetPushTokenRequestDirect(*fbb, "push-stale");
    t.session->Send(std::move(fbb), request);
    t.server->PushError(Plain());
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.ends.empty(); }));
    t.server->SetOpening(MainServer::Opening::SessionMetadata);
}

void NothingStaleWentOut(SessionFaultTest& t) {
    // One of the new session's own, sent long after the stale one would
    // have been: it is the only one that arrives.
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto request = user::CreateSetPushTokenRequestDirect(*fbb, "push-fresh");
    t.session->Send(std::move(fbb), request);
    const auto arrived = [&](const std::string& token) {
        for (const auto& message : t.server->ReceivedOf(ClientServiceType::User, kPushTokenTag))
            if (std::search(message.payload.begin(), message.payload.end(), token.begin(), token.end()) !=
                message.payload.end())
                return true;
        return false;
    };
    ASSERT_TRUE(t.RunUntil([&] { return arrived("push-fresh"); }));
    EXPECT_FALSE(arrived("push-stale")) << "a request of the ended session went out on the next one";
}

// The next answer is cut mid-frame with the connection; the restoration
// replays it.
void CutAnAnswerMidFrame(SessionFaultTest& t) {
    auto singled = t.singled;
    t.server->React(ClientServiceType::User, kProfileTag,
                    Reaction::CutMidFrame(ServerServiceType::User, {})
                        .Composing([singled](std::span<const std::uint8_t> request) {
                            singled->Set(AskedFor(request));
                            return ProfileNaming(singled->Get());
                        }));
    t.server->React(ClientServiceType::User, kProfileTag, Answering());
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.losses.empty(); }));
}

// The connection goes between the next request and its answer.
void DropBeforeAnAnswer(SessionFaultTest& t) {
    t.server->React(ClientServiceType::User, kProfileTag, Reaction::Drop());
    t.server->React(ClientServiceType::User, kProfileTag, Answering());
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.losses.empty(); }));
}

bool InARoom(std::optional<std::string_view>& instanceId) {
    instanceId.reset();
    return true;
}

std::vector<std::uint8_t> AvatarJoinedContent() {
    namespace room = fbs::networking::socket::room;
    flatbuffers::FlatBufferBuilder fbb;
    const auto joined = room::CreateAvatarJoinedEvent(fbb);
    room::iso::ServerContentBuilder content(fbb);
    content.add_content_type(room::iso::AnyServerContent::room_AvatarJoinedEvent);
    content.add_content(joined.Union());
    fbb.Finish(content.Finish());
    return Bytes(fbb);
}

// Room events held while a room is joined are the last the server sent when
// the connection goes; the restoration replays what came after the last
// message handled. Each event reaches the room once.
void DropWhileRoomEventsAreHeld(SessionFaultTest& t) {
    namespace room = fbs::networking::socket::room;
    constexpr int kEvents = 5;
    ServerMessageDispatcher::SetCurrentRoomHook(&InARoom);
    std::map<std::string, int> seen;
    SignalDelegate<ServerMessage<room::AvatarJoinedEvent>> onJoined(
        [&seen](const ServerMessage<room::AvatarJoinedEvent>& m) { ++seen[std::string(m.Id.value_or(""))]; });
    Signal<>::AddListener(onJoined);
    t.session->PauseRoomEvents();
    const auto sent = t.server->SentMessages().size();
    for (int i = 0; i < kEvents; ++i)
        t.server->Push(ServerServiceType::IsoRoom, AvatarJoinedContent(), "joined-" + std::to_string(i));
    // The events are on the wire before the connection goes.
    ASSERT_TRUE(t.RunUntil([&] { return t.server->SentMessages().size() >= sent + kEvents; }));
    t.server->Drop();
    const bool restored = t.RunUntil([&] { return !t.events.restorations.empty(); });
    t.session->ResumeRoomEvents();
    const bool all = t.RunUntil([&] { return seen.size() == kEvents; });
    t.RunFor(100ms);
    Signal<>::RemoveListener(onJoined);
    ServerMessageDispatcher::SetCurrentRoomHook(nullptr);
    ASSERT_TRUE(restored);
    ASSERT_TRUE(all) << seen.size();
    for (const auto& [id, count] : seen)
        EXPECT_EQ(count, 1) << id;
}

void Silence(SessionFaultTest& t) {
    t.session->SetKeepAliveTimeout(600ms);
    t.server->SetSilent(true);
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.losses.empty(); }));
    t.server->SetSilent(false);
    t.session->SetKeepAliveTimeout(3s);
}

// The server goes down (open connections dropped, new ones refused at the
// TCP level) and comes back up on the same port.
void Restart(SessionFaultTest& t, MainServer::Restoration restoration) {
    t.server->StopListening();
    t.server->Drop();
    ASSERT_TRUE(t.RunUntil([&] { return !t.events.losses.empty(); }));
    // A few reconnections fail while it is down.
    ASSERT_TRUE(t.RunUntil([&] { return t.events.losses.size() >= 3; }));
    t.server->SetRestoration(restoration);
    t.server->Reopen();
}

void RestartForgettingSessions(SessionFaultTest& t) {
    Restart(t, MainServer::Restoration::NewSession);
}

void RestartKeepingSessions(SessionFaultTest& t) {
    Restart(t, MainServer::Restoration::Restore);
}

void DuplicateAnswers(SessionFaultTest& t) {
    t.server->React(ClientServiceType::User, kProfileTag,
                    Reaction::Twice(ServerServiceType::User, {}).Composing(EchoProfile()));
    ASSERT_TRUE(t.AnswersFlow(kContexts * 4));
    t.server->React(ClientServiceType::User, kProfileTag, Answering());
}

void ReorderAnswers(SessionFaultTest& t) {
    for (int round = 0; round < 3; ++round) {
        const auto received = t.server->ReceivedOf(ClientServiceType::User, kProfileTag).size();
        t.server->ReverseNextAnswers(kContexts);
        ASSERT_TRUE(t.RunUntil([&] {
            return t.server->ReceivedOf(ClientServiceType::User, kProfileTag).size() >= received + kContexts + 1;
        }));
    }
}

void LateAnswers(SessionFaultTest& t) {
    for (int i = 0; i < kContexts; ++i)
        t.server->React(ClientServiceType::User, kProfileTag, Answering().After(kRequestTimeout + 300ms));
    t.server->React(ClientServiceType::User, kProfileTag, Answering());
    const auto sent = t.server->SentMessages().size();
    // Until the late answers have come and gone.
    ASSERT_TRUE(t.RunUntil(
        [&] {
            const auto all = t.server->SentMessages();
            return std::count_if(all.begin() + static_cast<std::ptrdiff_t>(sent), all.end(), [](const auto& m) {
                       return m.type == ServerServiceType::User;
                   }) >= kContexts * 2;
        },
        10s));
}

void AnswersToOtherIds(SessionFaultTest& t) {
    for (int i = 0; i < kContexts; ++i)
        t.server->React(ClientServiceType::User, kProfileTag,
                        Reaction::WrongId(ServerServiceType::User, {}).Composing(EchoProfile()));
    t.server->React(ClientServiceType::User, kProfileTag, Answering());
}

// An error that answers the client's keep-alive.
void ErrorForAKeepAlive(SessionFaultTest& t) {
    ASSERT_TRUE(t.RunUntil([&] { return !t.server->ReceivedOf(ClientServiceType::Room, kRoomKeepAliveTag).empty(); }));
    t.server->PushError(Plain(), t.LatestId(ClientServiceType::Room, kRoomKeepAliveTag));
    ASSERT_TRUE(t.RunUntil([&] { return t.log->Contains("Session.Error: Error: Try again later"); }));
}

// An error that answers the client's metadata answer.
void ErrorForTheMetadataAnswer(SessionFaultTest& t) {
    t.server->React(ClientServiceType::System, kMetadataAnswerTag, Reaction::Error(Plain()));
    t.server->Push(ServerServiceType::System, MainServer::MetadataQuestionContent());
    ASSERT_TRUE(t.RunUntil([&] { return !t.server->ReceivedOf(ClientServiceType::System, kMetadataAnswerTag).empty(); }));
    ASSERT_TRUE(t.RunUntil([&] { return t.log->Contains("Session.Error: Error: Try again later"); }));
}

// An error that answers a request nobody awaits.
void ErrorForAFireAndForgetRequest(SessionFaultTest& t) {
    constexpr auto tag = kPushTokenTag;
    t.server->React(ClientServiceType::User, tag, Reaction::Error(Plain()));
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto request = user::CreateSetPushTokenRequestDirect(*fbb, "push-1");
    t.session->Send(std::move(fbb), request);
    ASSERT_TRUE(t.RunUntil([&] { return !t.server->ReceivedOf(ClientServiceType::User, tag).empty(); }));
    ASSERT_TRUE(t.RunUntil([&] { return t.log->Contains("Session.Error: Error: Try again later"); }));
}

constexpr int kBurst = 10000;

// Ten thousand small unsolicited messages, numbered in their ids, while the
// requests go on: every one is dispatched, in order. The answers and the
// server's keep-alives queue behind the burst on the one socket, and only a
// keep-alive proves the link alive, so this row runs with the session's
// default timeouts rather than the suite's short ones.
void Burst(SessionFaultTest& t) {
    t.session->SetKeepAliveTimeout(Session::DefaultKeepAliveTimeout);
    t.session->SetRequestTimeout(Session::DefaultRequestTimeout);
    // Every request in flight now runs under the longer timeout.
    ASSERT_TRUE(t.AnswersFlow());
    std::vector<int> seen;
    SignalDelegate<ServerMessage<Profile>> count([&seen](const ServerMessage<Profile>& message) {
        if (message.Id && message.Id->starts_with("burst-"))
            seen.push_back(std::stoi(std::string(message.Id->substr(6))));
    });
    Signal<ServerMessage<Profile>>::AddListener(count);
    const auto content = ProfileNaming("nobody");
    for (int i = 0; i < kBurst; ++i)
        t.server->Push(ServerServiceType::User, content, "burst-" + std::to_string(i));
    const bool all = t.RunUntil([&] { return seen.size() >= kBurst; }, 60s);
    Signal<ServerMessage<Profile>>::RemoveListener(count);
    ASSERT_TRUE(all) << seen.size();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kBurst));
    for (int i = 0; i < kBurst; ++i)
        ASSERT_EQ(seen[i], i);
}

bool Cancelled(const std::exception_ptr& e) {
    return IsA<AsyncCancelException>(e);
}

const Scenario kScenarios[] = {
    // Drops at every phase.
    {"LoginDropped", LoginDropped, nullptr, false, {.endedBy = IsA<LoginException>}},
    {"LoginUnanswered", LoginUnanswered, nullptr, false, {.endedBy = IsA<LoginException>}},
    {"DropBeforeMetadata", OpenWithNothing, DropBeforeMetadata, true,
     {.lost = true, .comeback = Expected::Return::NewSession}},
    {"DropMidFrameOfAnAnswer", nullptr, CutAnAnswerMidFrame, false,
     {.lost = true, .comeback = Expected::Return::Restored}},
    {"DropBetweenRequestAndAnswer", nullptr, DropBeforeAnAnswer, false,
     {.lost = true, .comeback = Expected::Return::Restored}},
    {"DropWhileRoomEventsAreHeld", nullptr, DropWhileRoomEventsAreHeld, false,
     {.lost = true, .comeback = Expected::Return::Restored}},
    {"Silence", nullptr, Silence, false, {.lost = true, .comeback = Expected::Return::Restored}},
    // Restarts.
    {"RestartForgettingSessions", nullptr, RestartForgettingSessions, false,
     {.lost = true, .comeback = Expected::Return::NewSession}},
    {"RestartKeepingSessions", nullptr, RestartKeepingSessions, false,
     {.lost = true, .comeback = Expected::Return::Restored}},
    // Answers out of the ordinary.
    {"DuplicatedAnswers", nullptr, DuplicateAnswers, false, {.everyRequestAnswered = true}},
    {"ReorderedAnswers", nullptr, ReorderAnswers, false, {.everyRequestAnswered = true}},
    {"LateAnswers", nullptr, LateAnswers, false, {.requestsMayFail = Cancelled, .someRequestFails = true}},
    {"AnswersToOtherIds", nullptr, AnswersToOtherIds, false, {.requestsMayFail = Cancelled, .someRequestFails = true}},
    // An error answer for each kind of request the session sends.
    {"LoginErrorAnswer", LoginAnsweredWithMaintenance, nullptr, false, {.endedBy = IsA<MaintenanceException>}},
    {"ErrorBeforeMetadata", OpenWithNothing, ErrorBeforeMetadata, true, {.endedBy = IsA<ServerErrorException>}},
    {"UnawaitedRequestThenErrorBeforeMetadata", OpenWithNothing, UnawaitedRequestThenErrorBeforeMetadata, true,
     {.endedBy = IsA<ServerErrorException>}, NothingStaleWentOut},
    {"KeepAliveErrorAnswer", nullptr, ErrorForAKeepAlive, false, {.everyRequestAnswered = true}},
    {"MetadataAnswerErrorAnswer", nullptr, ErrorForTheMetadataAnswer, false, {.everyRequestAnswered = true}},
    {"UnawaitedRequestErrorAnswer", nullptr, ErrorForAFireAndForgetRequest, false, {.everyRequestAnswered = true}},
    {"RequestServerError", nullptr, RequestError<Plain>, false,
     {.requestsMayFail = IsA<ServerErrorException>, .someRequestFails = true}},
    {"RequestPinRequired", nullptr, RequestError<PinRequired>, false,
     {.requestsMayFail = IsA<PinAuthException>, .someRequestFails = true}},
    {"RequestAgeToVerify", nullptr, RequestError<AgeToVerify>, false,
     {.requestsMayFail = IsA<VerifyAgeException>, .someRequestFails = true}},
    {"RequestAdultsOnly", nullptr, RequestError<AdultsOnly>, false,
     {.requestsMayFail = IsA<Requires18PlusException>, .someRequestFails = true}},
    {"RequestMaintenance", nullptr, SessionEndingError<Maintenance>, false, {.endedBy = IsA<MaintenanceException>}},
    {"RequestLogout", nullptr, SessionEndingError<LoggedOut>, false, {.endedBy = IsA<LogoutException>}},
    {"RequestForcedUpdate", nullptr, SessionEndingError<UpdateForced>, false, {.endedBy = IsA<ForcedUpdateException>}},
    {"RequestSuspended", nullptr, SessionEndingError<Suspended>, false, {.endedBy = IsA<UserSuspendedException>}},
    {"RequestAccountDeleted", nullptr, SessionEndingError<Deleted>, false, {.endedBy = IsA<UserDeletedException>}},
    // A burst.
    {"BurstOfTenThousandMessages", nullptr, Burst, false, {.everyRequestAnswered = true}},
};

TEST_P(SessionFaultTest, EveryRequestEndsOnceAndTheSessionComesBack) {
    const Scenario& scenario = GetParam();
    const Expected& expected = scenario.expected;
    if (scenario.arrange)
        scenario.arrange(*this);
    load.Start(session);
    SignIn();

    if (expected.endedBy && !scenario.strike) {
        // The fault ends the first attempt.
        ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
    } else {
        if (scenario.whileConnecting) {
            // Faults before the session's metadata strike while connecting.
            scenario.strike(*this);
            if (HasFatalFailure())
                return;
        } else {
            ASSERT_TRUE(RunUntil([&] { return Connected(); }));
            ASSERT_TRUE(AnswersFlow()) << "requests are answered before the fault";
            scenario.strike(*this);
            if (HasFatalFailure())
                return;
        }
        if (expected.endedBy) {
            ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
        }
    }

    // The signal the fault gave.
    if (expected.endedBy) {
        ASSERT_FALSE(events.ends.empty());
        EXPECT_TRUE(expected.endedBy(events.ends[0].Exception)) << base::ExceptionTypeName(events.ends[0].Exception);
        EXPECT_FALSE(events.ends[0].IsFailedAutoRestore);
        EXPECT_EQ(session->State(), SessionState::Disconnected);
        RunFor(50ms);
        // A fresh sign-in serves again.
        SignIn();
    }
    ASSERT_TRUE(RunUntil([&] { return Connected(); }, 15s)) << SessionStateName(session->State());
    ASSERT_TRUE(AnswersFlow()) << "requests are answered after the fault";

    if (expected.lost) {
        EXPECT_FALSE(events.losses.empty());
        for (const auto& loss : events.losses)
            EXPECT_TRUE(IsA<LostConnectionException>(loss.Exception)) << base::ExceptionTypeName(loss.Exception);
    } else {
        EXPECT_TRUE(events.losses.empty());
    }
    std::string order;
    for (const auto& e : events.order)
        order += e + " ";
    SCOPED_TRACE("signals: " + order);
    switch (expected.comeback) {
        case Expected::Return::Same:
            if (!expected.endedBy) {
                EXPECT_TRUE(events.ends.empty());
            }
            EXPECT_TRUE(events.restorations.empty());
            break;
        case Expected::Return::Restored:
            EXPECT_FALSE(events.restorations.empty());
            EXPECT_TRUE(events.ends.empty());
            break;
        case Expected::Return::NewSession:
            ASSERT_FALSE(events.ends.empty());
            EXPECT_TRUE(events.ends.back().IsFailedAutoRestore);
            EXPECT_TRUE(events.restorations.empty());
            break;
    }
    // The session that serves now began after anything that ended one.
    const auto last = [&](const char* name) {
        const auto it = std::find(events.order.rbegin(), events.order.rend(), name);
        return it == events.order.rend() ? -1 : static_cast<int>(events.order.rend() - it);
    };
    EXPECT_GT(last("Begin"), last("End"));

    // Every request ends exactly once.
    load.Stop();
    ASSERT_TRUE(RunUntil([&] { return load.Finished(); }, kRequestTimeout * 2 + 5s));
    RunFor(50ms);
    std::map<RequestRecord::Ending, int> endings;
    bool someFailed = false;
    for (const auto& record : load.Records()) {
        EXPECT_EQ(record->endings.load(), 1) << record->asked;
        ++endings[record->ending];
        switch (record->ending) {
            case RequestRecord::Ending::Answered:
                EXPECT_TRUE(record->ownAnswer) << record->asked << " got another request's answer";
                break;
            case RequestRecord::Ending::Cancelled:
                EXPECT_FALSE(expected.everyRequestAnswered) << record->asked;
                someFailed = someFailed || (expected.requestsMayFail && expected.requestsMayFail(record->error));
                break;
            case RequestRecord::Ending::Failed:
                EXPECT_TRUE(expected.requestsMayFail && expected.requestsMayFail(record->error))
                    << record->asked << ": " << base::ExceptionTypeName(record->error);
                someFailed = true;
                break;
            case RequestRecord::Ending::None:
                ADD_FAILURE() << record->asked << " never ended";
                break;
        }
    }
    if (expected.someRequestFails) {
        EXPECT_TRUE(someFailed);
    }
    if (const auto asked = singled->Get(); !asked.empty()) {
        const auto record = load.Find(asked);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ending, RequestRecord::Ending::Answered) << "the replayed answer reached its request";
    }

    if (scenario.verify)
        scenario.verify(*this);

    // Nothing of the requests stays behind, and only the session's loops
    // are running.
    EXPECT_EQ(session->ErrorHandlerCount(), 0u);
    EXPECT_EQ(Signal<ServerMessage<Profile>>::ListenerCount(), 0);
    EXPECT_EQ(Signal<SessionEnd>::ListenerCount(), _endListenersBefore);
    EXPECT_TRUE(RunUntil([&] { return AsyncStats::ContextCount.Value() == _contextsBefore + 2; }))
        << AsyncStats::ContextCount.Value() - _contextsBefore << " contexts beside the session's two loops";
    EXPECT_EQ(session->State(), SessionState::Connected);
    session->Logout();
    EXPECT_TRUE(RunUntil([&] { return AsyncStats::ContextCount.Value() == _contextsBefore; }))
        << AsyncStats::ContextCount.Value() - _contextsBefore << " contexts left after the logout";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SessionFaultTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ql::test
