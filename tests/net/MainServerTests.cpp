// The loopback main server itself, driven by a plain Beast websocket client
// that sees every frame as it left the server, and by the client's own
// ThreadedWebSocket where the road through it matters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "base/Task.h"
#include "net/ThreadedWebSocket.h"
#include "protocol/ClientEnvelope.h"
#include "protocol/Gzip.h"
#include "protocol/Http_generated.h"
#include "protocol/Networking_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/ServerFrame.h"
#include "protocol/SessionSnapshot.h"
#include "protocol/Socket_generated.h"
#include "protocol/System_generated.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
namespace socket = fbs::networking::socket;
namespace system = fbs::networking::socket::system;
using test::MainServer;

// A websocket client on the test thread: its io runs only inside its calls,
// one read always outstanding, so a message is never lost between calls.
class RawConnection {
public:
    // Connects and upgrades with blocking calls and does not throw on failure: an error sets
    // _ended, so NextRaw and WaitForEnd return at once instead of waiting out their time.
    RawConnection(std::uint16_t port, const std::string& target) {
        beast::error_code error;
        beast::get_lowest_layer(_ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
        if (error) {
            _ended = true;
            return;
        }
        websocket::response_type response;
        _ws.handshake(response, "127.0.0.1:" + std::to_string(port), target, error);
        // Taken before the error is looked at: a refusal such as 401 or 503 fails the handshake,
        // yet Beast has filled in the response, and its status is what the tests compare.
        _status = response.result_int();
        if (error) {
            _ended = true;
            return;
        }
        // Starts the chain of reads. Nothing arrives until RunUntil runs _io, so the session's
        // first message waits in the socket until the first call.
        Read();
    }

    // 101 once upgraded; the refusal's status; 0 when TCP was refused.
    int Status() const { return _status; }

    // The next message as it came, or none when the time ran out or the
    // connection ended.
    std::optional<std::vector<std::uint8_t>> NextRaw(std::chrono::milliseconds timeout = 5s) {
        // A queued message wins over an ended connection, so what came before the end is still
        // handed out, one message a call. With a timeout of 0ms no io runs and the call just looks
        // at the queue.
        RunUntil([&] { return !_messages.empty() || _ended; }, timeout);
        if (_messages.empty())
            return std::nullopt;
        auto message = std::move(_messages.front());
        _messages.pop_front();
        return message;
    }

    // The next message inflated and verified; keep-alives are skipped
    // unless asked for.
    std::optional<ServerFrame> Next(std::chrono::milliseconds timeout = 5s, bool keepAlives = false) {
        // One deadline covers the whole call, so a stream of skipped keep-alives cannot stretch
        // the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Once the deadline has passed the difference is negative; as 0ms it still lets an
            // already queued message through.
            auto raw = NextRaw(std::max(left, 0ms));
            if (!raw)
                return std::nullopt;
            // Throws ProtocolException for bytes that are not a server message, so tests that send
            // such bytes take them with NextRaw.
            auto frame = ServerFrame::Read(*raw);
            if (keepAlives || frame.Type() != socket::ServerServiceType::KeepAlive)
                return frame;
        }
    }

    // Returns when the write has finished, well or not: the error is dropped, and a lost
    // connection shows through the read instead. The caller's bytes are not copied, which works
    // because the call waits for the write. Messages that arrive meanwhile are queued by the
    // outstanding read.
    void Send(const std::vector<std::uint8_t>& bytes) {
        bool done = false;
        _ws.binary(true);
        _ws.async_write(asio::buffer(bytes), [&](const beast::error_code&, std::size_t) { done = true; });
        RunUntil([&] { return done; }, 5s);
    }

    // The client's side of a close. Beast allows a close beside the outstanding read, and that
    // read then fails, which sets _ended.
    void Close(std::uint16_t code) {
        bool done = false;
        _ws.async_close(websocket::close_reason(code), [&](const beast::error_code&) { done = true; });
        RunUntil([&] { return done; }, 5s);
    }

    // Until the server ended the connection; its close code, 0 for a drop.
    std::optional<std::uint16_t> WaitForEnd(std::chrono::milliseconds timeout = 5s) {
        // Messages that arrive during the wait go into the queue, so a test can look for them
        // afterwards with NextRaw(0ms).
        RunUntil([&] { return _ended; }, timeout);
        if (!_ended)
            return std::nullopt;
        // Beast reports error::closed when the peer's close frame was received, and only then is
        // there a code to tell. Other errors, such as an end of stream without a close frame, give
        // 0.
        return _endError == websocket::error::closed ? static_cast<std::uint16_t>(_ws.reason().code) : 0;
    }

private:
    // Queues one read whose handler starts the next, so exactly one is outstanding until an error
    // ends the chain. The handler holds this, so the object must keep its address for as long as
    // it lives.
    void Read() {
        _ws.async_read(_buffer, [this](const beast::error_code& error, std::size_t) {
            if (error) {
                _ended = true;
                _endError = error;
                return;
            }
            // A flat_buffer keeps its bytes in one contiguous piece, so a single pointer range
            // covers the whole message.
            const auto bytes = _buffer.cdata();
            const auto* begin = static_cast<const std::uint8_t*>(bytes.data());
            _messages.emplace_back(begin, begin + bytes.size());
            // Beast appends to the buffer; without clearing it the next message would start with
            // this one's bytes.
            _buffer.clear();
            Read();
        });
    }

    // Runs the io on the calling thread until the predicate holds or the time is up. It does not
    // say which of the two happened, so callers check their own state afterwards.
    template <class P>
    void RunUntil(P done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // An io_context that ran out of work stays stopped, and run_for would then do nothing;
            // restart makes the next slice run again.
            _io.restart();
            // The predicate is looked at between slices, so a call may return up to about 5ms
            // after its condition came true.
            _io.run_for(5ms);
        }
    }

    // Declared before the stream, which is built on it; members are destroyed in reverse order, so
    // the stream goes first.
    asio::io_context _io;
    websocket::stream<beast::tcp_stream> _ws{_io};
    beast::flat_buffer _buffer;
    std::deque<std::vector<std::uint8_t>> _messages;
    bool _ended = false;
    // Stays empty when the connect or the handshake failed, so WaitForEnd gives 0 for a connection
    // that was not opened.
    beast::error_code _endError;
    int _status = 0;
};

// Movable, so that a fixture can hand one out.
class RawClient {
public:
    // The connection lives on the heap because its read handler holds its address: moving a
    // RawClient moves the pointer and leaves the connection where it is.
    RawClient(std::uint16_t port, const std::string& target)
        : _connection(std::make_unique<RawConnection>(port, target)) {}
    RawConnection* operator->() const { return _connection.get(); }

private:
    std::unique_ptr<RawConnection> _connection;
};

// The token travels as udid. A sequence asks for the earlier session to be restored after that
// message: Target("u1", "tok-1", 2) ends in "&apiVersion=131&sequence=2". Nothing is escaped, so
// the arguments must already be fit for a query.
std::string Target(const std::string& userId, const std::string& token,
                   std::optional<std::uint32_t> sequence = {}) {
    std::string target = "/socket?userId=" + userId + "&udid=" + token + "&locale=en&apiVersion=131";
    if (sequence)
        target += "&sequence=" + std::to_string(*sequence);
    return target;
}

// A content table of any service: its union tag at slot 0, no member.
std::vector<std::uint8_t> ContentWithTag(std::uint8_t tag) {
    flatbuffers::FlatBufferBuilder builder;
    const auto start = builder.StartTable();
    // Offset 4 is slot 0, because a FlatBuffers vtable starts with two 16-bit sizes. The last
    // argument is the default: a tag of 0 would equal it and be left out of the table.
    builder.AddElement<std::uint8_t>(4, tag, 0);
    builder.Finish(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// The content is a finished buffer of its own, carried as plain bytes inside the message.
// FlatBuffers cannot build one object inside another, so the id and the payload vector are made
// before the message table that refers to them.
std::vector<std::uint8_t> Request(socket::ClientServiceType type, std::uint8_t tag, const std::string& id) {
    const auto content = ContentWithTag(tag);
    flatbuffers::FlatBufferBuilder builder;
    const auto idOffset = builder.CreateString(id);
    const auto payload = builder.CreateVector(content);
    builder.Finish(socket::CreateClientMessage(builder, idOffset, type, payload));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// A message without a payload gives an empty vector, the same as one whose payload has no bytes.
std::vector<std::uint8_t> Payload(const ServerFrame& frame) {
    const auto* payload = frame.Message().payload();
    return payload ? std::vector<std::uint8_t>(payload->begin(), payload->end())
                   : std::vector<std::uint8_t>();
}

// Tells which union member a System message carries. The tag is returned by value, so it may
// outlive the opened payload.
system::AnyServerContent SystemMember(const ServerFrame& frame) {
    return frame.OpenPayload<system::ServerContent>("system content").Root()->content_type();
}

// A device login envelope, posted as the client's HTTP manager does.
beast::http::response<beast::http::vector_body<std::uint8_t>> PostDeviceLogin(std::uint16_t port) {
    flatbuffers::FlatBufferBuilder builder;
    const auto vendor = builder.CreateString("vendor-1");
    const auto device = builder.CreateString("d");
    const auto user = builder.CreateString("");
    // Union() drops the type of the offset, so the LoginDeviceId tag given to CreateLoginRequest
    // has to name the same table.
    const auto credentials =
        fbs::networking::http::CreateLoginDeviceId(builder, vendor, device, user).Union();
    const auto metadata =
        fbs::networking::CreateClientMetadataDirect(builder, "linux", "", "", "", "", "", "", "", "en");
    const auto login = fbs::networking::http::CreateLoginRequest(
        builder, fbs::networking::http::AnyLoginType::LoginDeviceId, credentials, metadata);
    const auto version = builder.CreateString("131");
    builder.Finish(fbs::networking::http::CreateHTTPRequest(
        builder, fbs::networking::http::HTTPRequestContent::LoginRequest, login.Union(), version));
    // A separate connection with blocking calls for each login. No error code is passed, so a
    // failed connect, write or read throws and fails the test.
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    beast::http::request<beast::http::vector_body<std::uint8_t>> request{beast::http::verb::post, "/api", 11};
    request.set(beast::http::field::host, "127.0.0.1");
    request.body().assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    // Sets Content-Length from the body, so it has to come after the body is filled.
    request.prepare_payload();
    beast::http::write(stream, request);
    beast::flat_buffer buffer;
    beast::http::response<beast::http::vector_body<std::uint8_t>> response;
    beast::http::read(stream, buffer, response);
    return response;
}

// The result points into the response's body, so the caller must keep the response in a variable
// while it reads the answer. Null means an empty body or an answer that is not a login response.
const fbs::networking::http::LoginResponse* LoginAnswer(
    const beast::http::response<beast::http::vector_body<std::uint8_t>>& response) {
    if (response.body().empty())
        return nullptr;
    return flatbuffers::GetRoot<fbs::networking::http::HTTPResponse>(response.body().data())
        ->content_as_LoginResponse();
}

struct Fixture : ::testing::Test {
    MainServer server{MainServer::Options{std::nullopt, 30s}};
    // GoogleTest builds a fresh fixture for each test, so every test starts with its own server,
    // numbering and records, and with this one token already issued.
    Fixture() { server.IssueToken("u1", "tok-1"); }

    // Connected and past the session's opening event.
    RawClient Open(std::optional<std::uint32_t> sequence = {}) {
        // The opening event is left in the stream, so tests take it with a first Next() before
        // they look for messages of their own.
        RawClient client(server.Port(), Target("u1", "tok-1", sequence));
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a
        // failure the client is still handed out, already ended.
        EXPECT_EQ(client->Status(), 101);
        return client;
    }
};

using MainServerSocket = Fixture;

// The query is recorded twice: rawQuery as it was sent, and the parameters in order with their
// escapes decoded, so pt%2DBR becomes pt-BR and 1.0%201 becomes "1.0 1".
TEST_F(MainServerSocket, OpensWithTheSessionMetadataEventAndRecordsTheUpgradeAsSent) {
    RawClient client(server.Port(), "/socket?userId=u1&udid=tok-1&locale=pt%2DBR&version=1.0%201&vendorId=v");
    ASSERT_EQ(client->Status(), 101);
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Type(), socket::ServerServiceType::System);
    // A session's numbering starts at 1 with this event, which has no id because it answers no
    // request.
    EXPECT_EQ(frame->Sequence(), 1u);
    EXPECT_FALSE(frame->Id());
    const auto content = frame->OpenPayload<system::ServerContent>("system content");
    const auto* event = content.Root()->content_as_SessionMetadataEvent();
    ASSERT_NE(event, nullptr);
    const auto snapshot = SessionSnapshot::Parse(*event);
    ASSERT_NE(snapshot.User.Root()->local_user(), nullptr);
    EXPECT_EQ(snapshot.User.Root()->local_user()->id()->str(), "u1");

    // Waits for the server's record before index 0 is read from the copy that Upgrades() returns.
    ASSERT_TRUE(server.WaitForUpgrades(1));
    const auto upgrade = server.Upgrades()[0];
    EXPECT_EQ(upgrade.path, "/socket");
    EXPECT_EQ(upgrade.rawQuery, "userId=u1&udid=tok-1&locale=pt%2DBR&version=1.0%201&vendorId=v");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"userId", "u1"}, {"udid", "tok-1"}, {"locale", "pt-BR"}, {"version", "1.0 1"}, {"vendorId", "v"}};
    EXPECT_EQ(upgrade.parameters, expected);
    EXPECT_EQ(upgrade.outcome, MainServer::Upgrade::Outcome::NewSession);
    EXPECT_EQ(upgrade.connection, 0);
    EXPECT_FALSE(upgrade.Parameter("sequence"));
    // Header lookup ignores case: the handshake sends the name as "Host".
    EXPECT_TRUE(upgrade.Header("HOST"));
}

// A token counts only together with the user it was issued to: tok-2 is refused for u1 and taken
// for u2.
TEST_F(MainServerSocket, UpgradesWithoutATokenItIssuedAreRefused) {
    server.IssueToken("u2", "tok-2");
    const struct {
        const char* name;
        std::string target;
        int status;
    } cases[] = {
        {"unknown token", Target("u1", "tok-9"), 401},
        {"another user's token", Target("u1", "tok-2"), 401},
        {"no parameters", "/socket?", 401},
        {"the owner's token", Target("u2", "tok-2"), 101},
    };
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.Port(), c.target);
        EXPECT_EQ(client->Status(), c.status);
        // The comparison adds 1 for a refusal and 0 otherwise, which gives 3 over the four cases.
        refused += c.status == 401;
    }
    // Refused upgrades are recorded too, so four attempts give four entries. Connection numbers go
    // to accepted ones alone: the first three have -1 and the fourth has 0.
    ASSERT_TRUE(server.WaitForUpgrades(4));
    const auto upgrades = server.Upgrades();
    EXPECT_EQ(upgrades[0].outcome, MainServer::Upgrade::Outcome::Refused);
    EXPECT_EQ(upgrades[0].connection, -1);
    EXPECT_EQ(upgrades[3].outcome, MainServer::Upgrade::Outcome::NewSession);
    EXPECT_EQ(upgrades[3].connection, 0);
    EXPECT_EQ(refused, 3);
}

TEST_F(MainServerSocket, RefusesAsManyUpgradesAsAskedThenTakesThemAgain) {
    // The count goes down with each refusal, so two attempts get 503 and the third is taken with
    // the very same target.
    server.RefuseUpgrades(2, 503);
    EXPECT_EQ(RawClient(server.Port(), Target("u1", "tok-1"))->Status(), 503);
    EXPECT_EQ(RawClient(server.Port(), Target("u1", "tok-1"))->Status(), 503);
    EXPECT_EQ(RawClient(server.Port(), Target("u1", "tok-1"))->Status(), 101);
}

// Neither the user nor the token was issued here, and the session still opens with its first
// event.
TEST(MainServerTokens, AServerThatChecksNoTokensTakesAnyUpgrade) {
    MainServer::Options options;
    options.checkTokens = false;
    MainServer server(options);
    RawClient client(server.Port(), Target("anyone", "anything"));
    EXPECT_EQ(client->Status(), 101);
    EXPECT_TRUE(client->Next());
}

// Two kinds of keep-alive go in, the client's own Room message and a plain KeepAlive envelope.
// Both must come back as KeepAlive with the request's id and with sequence 0, which leaves the
// session's count alone.
TEST_F(MainServerSocket, EchoesBothKeepAlivesWithTheirIdAndNoSequence) {
    auto client = Open();
    ASSERT_TRUE(client->Next());

    // The client's own: room tag 3 with a room and instance.
    const auto room = ClientEnvelope::KeepAlive("room-5", true, "inst-2");
    client->Send(room.Payload);
    // Asks for keep-alives; by default Next would skip the echo and wait out its time.
    auto echo = client->Next(5s, true);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->Type(), socket::ServerServiceType::KeepAlive);
    EXPECT_EQ(echo->Id(), room.Id);
    EXPECT_EQ(echo->Sequence(), 0u);
    const auto event = echo->OpenPayload<socket::KeepAliveEvent>("keep-alive");
    EXPECT_EQ(event.Root()->room_id()->str(), "room-5");
    EXPECT_EQ(event.Root()->instance_id()->str(), "inst-2");
    EXPECT_TRUE(event.Root()->spectating());

    // The framework's envelope, type 1.
    flatbuffers::FlatBufferBuilder inner;
    // The event is finished in its own builder, since the outer message carries it as bytes.
    inner.Finish(socket::CreateKeepAliveEvent(inner));
    flatbuffers::FlatBufferBuilder outer;
    const auto id = outer.CreateString("ka-env");
    const auto payload = outer.CreateVector(inner.GetBufferPointer(), inner.GetSize());
    outer.Finish(socket::CreateClientMessage(outer, id, socket::ClientServiceType::KeepAlive, payload));
    client->Send({outer.GetBufferPointer(), outer.GetBufferPointer() + outer.GetSize()});
    echo = client->Next(5s, true);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->Type(), socket::ServerServiceType::KeepAlive);
    EXPECT_EQ(echo->Id(), std::optional<std::string>("ka-env"));

    // Neither moved the session's numbering on.
    server.Push(socket::ServerServiceType::Notification, {1, 2, 3});
    const auto pushed = client->Next();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->Sequence(), 2u);
    EXPECT_EQ(server.LastSequence(), 2u);

    ASSERT_TRUE(server.WaitForReceived(socket::ClientServiceType::Room, 3, 1));
    const auto received = server.ReceivedOf(socket::ClientServiceType::Room, 3);
    // The second keep-alive went out under the KeepAlive service, so just the first is found under
    // Room with tag 3.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].id, room.Id);
    EXPECT_EQ(received[0].connection, 0);
}

// Silence covers keep-alives and nothing else: the scripted User answer still comes while the echo
// stays away, and echoes return once silence is lifted.
TEST_F(MainServerSocket, ASilentServerSendsNoKeepAliveButStillAnswers) {
    server.React(socket::ClientServiceType::User, 9,
                 MainServer::Reaction::Answer(socket::ServerServiceType::User, {4, 5}));
    auto client = Open();
    ASSERT_TRUE(client->Next());
    server.SetSilent(true);
    client->Send(ClientEnvelope::KeepAlive(std::nullopt, false, std::nullopt).Payload);
    client->Send(Request(socket::ClientServiceType::User, 9, "r1"));
    // The answer is the only message: no keep-alive came before it.
    auto next = client->Next(5s, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Type(), socket::ServerServiceType::User);
    // Gives a late echo another 300ms to show up, since the answer alone could have overtaken it.
    EXPECT_FALSE(client->NextRaw(300ms));

    server.SetSilent(false);
    client->Send(ClientEnvelope::KeepAlive(std::nullopt, false, std::nullopt).Payload);
    next = client->Next(5s, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Type(), socket::ServerServiceType::KeepAlive);
}

TEST(MainServerKeepAlive, SendsItsOwnAtTheGivenPaceUntilSilenced) {
    MainServer::Options options;
    options.keepAliveEvery = 50ms;
    MainServer server(options);
    server.IssueToken("u1", "tok-1");
    RawClient client(server.Port(), Target("u1", "tok-1"));
    ASSERT_TRUE(client->Next());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        auto keepAlive = client->Next(2s, true);
        ASSERT_TRUE(keepAlive);
        EXPECT_EQ(keepAlive->Type(), socket::ServerServiceType::KeepAlive);
        EXPECT_FALSE(keepAlive->Id());
    }
    // Three keep-alives at 50ms make 150ms. The clock starts only after the opening event was
    // read, when the first interval may already be running, so the bound is a little lower.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
    server.SetSilent(true);
    // One may have been on its way.
    client->NextRaw(100ms);
    EXPECT_FALSE(client->NextRaw(300ms));
}

// Reactions are chosen by service and tag together. One connection sends six requests and the
// sequence numbers are followed along, so a message that should not have been sent would shift the
// numbers after it.
TEST_F(MainServerSocket, AnswersEachServiceAndTagAsScripted) {
    const std::vector<std::uint8_t> answer{7, 7, 7};
    MainServer::ErrorFields error;
    error.message = "Down";
    error.maintenance = true;
    error.suspension = MainServer::ErrorFields::Suspension{3, "spam", 60, "https://age"};
    server.React(socket::ClientServiceType::User, 1,
                 MainServer::Reaction::Answer(socket::ServerServiceType::User, answer));
    server.React(socket::ClientServiceType::User, 2,
                 MainServer::Reaction::Twice(socket::ServerServiceType::User, answer));
    server.React(socket::ClientServiceType::Shop, 1,
                 MainServer::Reaction::WrongId(socket::ServerServiceType::Shop, answer));
    server.React(socket::ClientServiceType::Crew, 4, MainServer::Reaction::Error(error));
    server.React(socket::ClientServiceType::Feed, 1, MainServer::Reaction::Never());
    auto client = Open();
    ASSERT_TRUE(client->Next());

    // Unscripted and never-answered requests get nothing; the next answer
    // is the one for the request after them.
    client->Send(Request(socket::ClientServiceType::Feed, 1, "never"));
    client->Send(Request(socket::ClientServiceType::Inbox, 5, "unscripted"));
    client->Send(Request(socket::ClientServiceType::User, 1, "a"));
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Type(), socket::ServerServiceType::User);
    EXPECT_EQ(frame->Id(), std::optional<std::string>("a"));
    EXPECT_EQ(Payload(*frame), answer);
    // The opening event took 1 and the two requests without an answer used no number, so this
    // answer is 2.
    EXPECT_EQ(frame->Sequence(), 2u);

    client->Send(Request(socket::ClientServiceType::User, 2, "b"));
    // Both copies carry the id of the one request, yet each is a message of its own and takes its
    // own number, 3 and 4.
    for (std::uint32_t sequence : {3u, 4u}) {
        frame = client->Next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Id(), std::optional<std::string>("b"));
        EXPECT_EQ(frame->Sequence(), sequence);
    }

    client->Send(Request(socket::ClientServiceType::Shop, 1, "c"));
    frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Type(), socket::ServerServiceType::Shop);
    // The id has to be present and different: without one the message would look like a push
    // rather than a wrong answer.
    ASSERT_TRUE(frame->Id());
    EXPECT_NE(*frame->Id(), "c");

    client->Send(Request(socket::ClientServiceType::Crew, 4, "d"));
    frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Type(), socket::ServerServiceType::Error);
    EXPECT_EQ(frame->Id(), std::optional<std::string>("d"));
    const auto response = frame->OpenPayload<fbs::networking::ErrorResponse>("error");
    EXPECT_EQ(response.Root()->message()->str(), "Down");
    EXPECT_TRUE(response.Root()->maintenance());
    EXPECT_FALSE(response.Root()->logout());
    ASSERT_NE(response.Root()->suspension_error(), nullptr);
    EXPECT_EQ(response.Root()->suspension_error()->suspension_ends_in(), 60u);
    EXPECT_EQ(response.Root()->suspension_error()->reason_message()->str(), "spam");
    // Parts of the error that were not set are absent from the message, so they read as null.
    EXPECT_EQ(response.Root()->access_denied_error(), nullptr);

    EXPECT_FALSE(client->NextRaw(200ms));
    const auto received = server.ReceivedMessages();
    // Requests are recorded whether or not they are answered: Feed, Inbox, User twice, Shop and
    // Crew, in the order sent. Inbox is therefore at index 1.
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(received[1].type, socket::ClientServiceType::Inbox);
    EXPECT_EQ(received[1].tag, 5);
    EXPECT_EQ(received[1].id, std::optional<std::string>("unscripted"));
}

// Reactions for the same service and tag form a queue. "first" uses up Never; the answer behind it
// is the last one and so serves both "second" and "third".
TEST_F(MainServerSocket, ReactionsAreTakenInOrderAndTheLastStays) {
    const std::vector<std::uint8_t> answer{1};
    server.React(socket::ClientServiceType::User, 1, MainServer::Reaction::Never());
    server.React(socket::ClientServiceType::User, 1,
                 MainServer::Reaction::Answer(socket::ServerServiceType::User, answer));
    auto client = Open();
    ASSERT_TRUE(client->Next());
    for (const char* id : {"first", "second", "third"})
        client->Send(Request(socket::ClientServiceType::User, 1, id));
    for (const char* id : {"second", "third"}) {
        auto frame = client->Next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Id(), std::optional<std::string>(id));
    }
}

TEST_F(MainServerSocket, ADelayedAnswerComesAfterItsDelayWithoutHoldingOthersBack) {
    server.React(socket::ClientServiceType::User, 1,
                 MainServer::Reaction::Answer(socket::ServerServiceType::User, {1}).After(300ms));
    server.React(socket::ClientServiceType::User, 2,
                 MainServer::Reaction::Answer(socket::ServerServiceType::User, {2}));
    auto client = Open();
    ASSERT_TRUE(client->Next());
    // Taken before the request goes out, so the time measured includes the whole of the server's
    // delay.
    const auto sent = std::chrono::steady_clock::now();
    client->Send(Request(socket::ClientServiceType::User, 1, "slow"));
    client->Send(Request(socket::ClientServiceType::User, 2, "fast"));
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Id(), std::optional<std::string>("fast"));
    frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Id(), std::optional<std::string>("slow"));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
    // Numbered when sent, not when asked for.
    EXPECT_EQ(frame->Sequence(), 3u);
}

TEST_F(MainServerSocket, HeldAnswersGoNewestFirstAndThenInOrderAgain) {
    server.React(socket::ClientServiceType::User, 1,
                 MainServer::Reaction::Answer(socket::ServerServiceType::User, {1}));
    // The answers to a, b and c are held until the third is ready and then go out as c, b, a. The
    // count is then used up, so d is answered as usual.
    server.ReverseNextAnswers(3);
    auto client = Open();
    ASSERT_TRUE(client->Next());
    for (const char* id : {"a", "b", "c", "d"})
        client->Send(Request(socket::ClientServiceType::User, 1, id));
    for (const char* id : {"c", "b", "a", "d"}) {
        auto frame = client->Next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Id(), std::optional<std::string>(id));
    }
}

TEST_F(MainServerSocket, AnAnswerMadeFromItsRequestIsCutMidFrameAndResentOnRestoration) {
    // The answer's content is the request's content with one byte more.
    server.React(socket::ClientServiceType::User, 1,
                 MainServer::Reaction::CutMidFrame(socket::ServerServiceType::User, {})
                     .Composing([](std::span<const std::uint8_t> request) {
                         // Copied because the span only views the request's bytes, while the
                         // answer needs a vector of its own that can grow.
                         std::vector<std::uint8_t> content(request.begin(), request.end());
                         content.push_back(7);
                         return content;
                     }));
    {
        auto client = Open();
        ASSERT_TRUE(client->Next());
        client->Send(Request(socket::ClientServiceType::User, 1, "cut"));
        // Checks that the connection ended at all. The result is an optional, so a drop, whose
        // value is 0, still counts as true.
        ASSERT_TRUE(client->WaitForEnd());
        EXPECT_FALSE(client->NextRaw(0ms)) << "half a frame is no message";
    }
    // The client had taken only the opening event, number 1. The cut answer counts as sent after
    // it, so restoring from 1 brings it again.
    auto client = Open(1);
    ASSERT_TRUE(client->Next());  // the restoration's event
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Id(), std::optional<std::string>("cut"));
    // Rebuilds the request's content with the same tag, 1, and adds the same extra byte that the
    // reaction adds.
    auto expected = ContentWithTag(1);
    expected.push_back(7);
    EXPECT_EQ(Payload(*frame), expected);
}

TEST_F(MainServerSocket, ADropReactionEndsTheConnectionWithoutAnAnswer) {
    server.React(socket::ClientServiceType::User, 1, MainServer::Reaction::Drop());
    auto client = Open();
    ASSERT_TRUE(client->Next());
    client->Send(Request(socket::ClientServiceType::User, 1, "dropped"));
    // The optional holds 0, which means that the connection ended without a close code; an empty
    // optional would mean that it had not ended.
    EXPECT_EQ(client->WaitForEnd(), std::optional<std::uint16_t>(0));
    EXPECT_FALSE(client->NextRaw(0ms));
}

// Everything is sent first and read afterwards, so the order of arrival is part of what is
// checked: three proper messages, then three that are raw bytes or not a message.
TEST_F(MainServerSocket, PushesAreNumberedAndMayBeFragmentedOrRaw) {
    auto client = Open();
    ASSERT_TRUE(client->Next());
    std::vector<std::uint8_t> big(20000);
    // The values stay below 251 and so fit in a byte. They run 0, 138, 25 and so on, so bytes that
    // were lost or swapped would show in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    server.Push(socket::ServerServiceType::Notification, big, std::nullopt, 512);
    MainServer::ErrorFields error;
    error.message = "Bye";
    error.logout = true;
    server.PushError(error);
    server.PushKeepAlive();
    server.SendRaw({'h', 'i'}, false);
    server.SendBadGzip();
    server.SendGzipped({1, 2, 3}, 2);

    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Sequence(), 2u);
    EXPECT_EQ(Payload(*frame), big);
    frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Type(), socket::ServerServiceType::Error);
    EXPECT_EQ(frame->Sequence(), 3u);
    EXPECT_TRUE(frame->OpenPayload<fbs::networking::ErrorResponse>("error").Root()->logout());
    frame = client->Next(5s, true);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Type(), socket::ServerServiceType::KeepAlive);
    // NextRaw from here on, because Next would try to inflate and verify bytes that are meant to
    // fail.
    EXPECT_EQ(client->NextRaw(), std::optional<std::vector<std::uint8_t>>({'h', 'i'}));
    const auto bad = client->NextRaw();
    ASSERT_TRUE(bad);
    EXPECT_THROW(Gzip::Decompress(*bad), ProtocolException);
    const auto notAMessage = client->NextRaw();
    ASSERT_TRUE(notAMessage);
    // The two layers are checked apart: these bytes inflate properly to 1, 2, 3, and only reading
    // them as a message fails.
    EXPECT_EQ(Gzip::Decompress(*notAMessage), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_THROW(ServerFrame::Read(*notAMessage), ProtocolException);

    ASSERT_TRUE(server.WaitForSent(4));
    const auto sent = server.SentMessages();
    // The opening event, the big push, the error and the keep-alive. What was sent raw is not
    // recorded, so the error is at index 2 and the keep-alive at index 3.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2].type, socket::ServerServiceType::Error);
    EXPECT_EQ(sent[3].type, socket::ServerServiceType::KeepAlive);
    EXPECT_EQ(sent[3].sequence, 0u);
}

// Each round opens a new connection without a sequence. The three closes and the drop together
// make the four disconnects waited for at the end.
TEST_F(MainServerSocket, ClosesWithTheCodeAskedOrDropsWithoutOne) {
    for (const std::uint16_t code : {1000, 1001, 4000}) {
        SCOPED_TRACE(code);
        auto client = Open();
        ASSERT_TRUE(client->Next());
        server.Close(code);
        EXPECT_EQ(client->WaitForEnd(), std::optional<std::uint16_t>(code));
    }
    auto client = Open();
    ASSERT_TRUE(client->Next());
    server.Drop();
    EXPECT_EQ(client->WaitForEnd(), std::optional<std::uint16_t>(0));
    EXPECT_TRUE(server.WaitForDisconnects(4));
}

TEST_F(MainServerSocket, CommandsGivenWhileNoSocketIsOpenWaitForTheNextOne) {
    {
        auto first = Open();
        ASSERT_TRUE(first->Next());
        first->Close(1000);
        // Without this wait the server might still hold the first socket when the push is given,
        // and the push would go there.
        ASSERT_TRUE(server.WaitForDisconnects(1));
    }
    EXPECT_EQ(server.ClientCloseCodes(), std::vector<std::uint16_t>{1000});
    // Given while no socket is open. The next session still begins with its own opening event as
    // number 1, and the waiting push follows as number 2.
    server.Push(socket::ServerServiceType::Notification, {9});
    auto second = Open();
    auto opening = second->Next();
    ASSERT_TRUE(opening);
    EXPECT_EQ(SystemMember(*opening), system::AnyServerContent::SessionMetadataEvent);
    const auto pushed = second->Next();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(Payload(*pushed), std::vector<std::uint8_t>{9});
    EXPECT_EQ(pushed->Sequence(), 2u);
}

// A session of four messages (opening, three pushes) that the client left
// after handling the second.
struct Restorations : Fixture {
    // Leaves a session whose messages are numbered 1 to 4, the pushes {1}, {2} and {3} being 2 to
    // 4. All four are read so that they are certainly sent before the drop; that the client
    // handled only two is claimed later, by Open(2). A failed ASSERT leaves this helper and not
    // the test.
    void LoseAfterTwo() {
        auto client = Open();
        for (std::uint8_t i = 1; i <= 3; ++i)
            server.Push(socket::ServerServiceType::Notification, {i});
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(client->Next());
        server.Drop();
        ASSERT_TRUE(client->WaitForEnd());
    }
};

// Messages sent again take new numbers. The old session ended at 4, so the ConnectionInfoEvent is
// 5, and the missed pushes {2} and {3}, once 3 and 4, come back as 6 and 7.
TEST_F(Restorations, RestoreAnswersWithConnectionInfoThenWhatWasMissed) {
    LoseAfterTwo();
    auto client = Open(2);
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    ASSERT_EQ(SystemMember(*frame), system::AnyServerContent::ConnectionInfoEvent);
    EXPECT_TRUE(frame->OpenPayload<system::ServerContent>("c")
                    .Root()
                    ->content_as_ConnectionInfoEvent()
                    ->is_restored());
    EXPECT_EQ(frame->Sequence(), 5u);
    for (std::uint8_t i : {2, 3}) {
        frame = client->Next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(Payload(*frame), std::vector<std::uint8_t>{i});
        EXPECT_EQ(frame->Sequence(), 4u + i);
    }
    // Push {1} was number 2 and therefore handled, so nothing more may follow.
    EXPECT_FALSE(client->NextRaw(200ms));
    ASSERT_TRUE(server.WaitForUpgrades(2));
    // Index 0 is the upgrade made by LoseAfterTwo; the restoring one is the second.
    EXPECT_EQ(server.Upgrades()[1].outcome, MainServer::Upgrade::Outcome::Restored);
    EXPECT_EQ(server.Upgrades()[1].Parameter("sequence"), std::optional<std::string>("2"));
}

// The session is restored as before, but the two missed pushes stay away and the event stands
// alone.
TEST_F(Restorations, WithoutReplayOnlyTheEventComes) {
    LoseAfterTwo();
    server.SetRestoration(MainServer::Restoration::RestoreWithoutReplay);
    auto client = Open(2);
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(SystemMember(*frame), system::AnyServerContent::ConnectionInfoEvent);
    EXPECT_FALSE(client->NextRaw(200ms));
}

TEST_F(Restorations, ANewSessionStartsItsNumbersAgain) {
    const struct {
        MainServer::Restoration restoration;
        std::vector<system::AnyServerContent> opening;
    } cases[] = {
        {MainServer::Restoration::NewSession, {system::AnyServerContent::SessionMetadataEvent}},
        {MainServer::Restoration::NotRestoredThenNewSession,
         {system::AnyServerContent::ConnectionInfoEvent, system::AnyServerContent::SessionMetadataEvent}},
    };
    for (const auto& c : cases) {
        // Each round needs a session of its own to lose, opened without a sequence before the
        // restoration is changed.
        LoseAfterTwo();
        server.SetRestoration(c.restoration);
        auto client = Open(2);
        for (std::size_t i = 0; i < c.opening.size(); ++i) {
            auto frame = client->Next();
            ASSERT_TRUE(frame);
            EXPECT_EQ(SystemMember(*frame), c.opening[i]);
            // The old session stood at 4, but the opening messages count from 1 again: with both
            // events the ConnectionInfoEvent is 1 and the SessionMetadataEvent is 2.
            EXPECT_EQ(frame->Sequence(), i + 1);
            if (c.opening[i] == system::AnyServerContent::ConnectionInfoEvent) {
                const auto content = frame->OpenPayload<system::ServerContent>("c");
                EXPECT_FALSE(content.Root()->content_as_ConnectionInfoEvent()->is_restored());
            }
        }
        EXPECT_FALSE(client->NextRaw(200ms));
        // Telling the client that nothing was restored still counts as a new session in the
        // server's record.
        EXPECT_EQ(server.Upgrades().back().outcome, MainServer::Upgrade::Outcome::NewSession);
        // The next round's LoseAfterTwo then runs with restoring switched back on.
        server.SetRestoration(MainServer::Restoration::Restore);
    }
}

// u3 has a token but has not connected before, so there is nothing to restore after message 17.
// The number is passed over and the session starts at 1.
TEST_F(Restorations, ASequenceForNoHeldSessionOpensANewOne) {
    server.IssueToken("u3", "tok-3");
    RawClient client(server.Port(), Target("u3", "tok-3", 17));
    ASSERT_EQ(client->Status(), 101);
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(SystemMember(*frame), system::AnyServerContent::SessionMetadataEvent);
    EXPECT_EQ(frame->Sequence(), 1u);
}

TEST_F(MainServerSocket, OpeningNothingOrAReplacedEventIsTheTestsChoice) {
    server.SetOpening(MainServer::Opening::Nothing);
    {
        auto client = Open();
        // The upgrade itself succeeds, as Open() checks; only the opening message is missing.
        EXPECT_FALSE(client->NextRaw(200ms));
    }
    server.SetOpening(MainServer::Opening::SessionMetadata);
    // The replacement takes the place of the metadata event, so it is the first message the client
    // reads.
    server.SetSessionMetadataContent(MainServer::MetadataQuestionContent());
    auto client = Open();
    auto frame = client->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(SystemMember(*frame), system::AnyServerContent::UpdateClientMetadataQuestion);
}

TEST_F(MainServerSocket, StopsListeningAndReopensOnTheSamePort) {
    // Remembered so that a connection can be tried while the server is not listening, and to see
    // that Reopen takes the same port.
    const auto port = server.Port();
    {
        auto open = Open();
        ASSERT_TRUE(open->Next());
        server.StopListening();
        // Status 0 means that TCP itself was refused; a listening server that turned the upgrade
        // down would have given an HTTP status.
        EXPECT_EQ(RawClient(port, Target("u1", "tok-1"))->Status(), 0);
        // The open connection stays.
        server.Push(socket::ServerServiceType::Notification, {1});
        EXPECT_TRUE(open->Next());
    }
    server.Reopen();
    EXPECT_EQ(server.Port(), port);
    auto again = Open();
    EXPECT_TRUE(again->Next());
}

TEST(MainServerDeadline, StopsByItselfAtItsDeadline) {
    MainServer server(300ms);
    server.IssueToken("u1", "tok-1");
    RawClient client(server.Port(), Target("u1", "tok-1"));
    ASSERT_EQ(client->Status(), 101);
    ASSERT_TRUE(client->Next());
    // Only that the connection ended is checked, not with which code. The 3s leave ample room
    // after the 300ms deadline.
    EXPECT_TRUE(client->WaitForEnd(3s));
    // The deadline ends the listening as well as the open connection.
    EXPECT_EQ(RawClient(server.Port(), Target("u1", "tok-1"))->Status(), 0);
}

// Login over HTTP: the scripted reply issues the token the upgrade needs.
TEST(MainServerLogin, ALoginThatSucceedsIssuesItsTokenForTheUpgrade) {
    MainServer server;
    // Scripted replies are used in order, one a login; AnswerLoginsWith takes over when they have
    // run out.
    server.Enqueue(MainServer::Reply::Login(1, "", ""));
    server.Enqueue(MainServer::Reply::Login(0, "u7", "tok-7", "dev-7"));
    server.AnswerLoginsWith("auto-user", "auto-dev");

    // The replies' bodies, decoded here as the client will.
    auto body = [](const MainServer::Reply& reply) {
        return flatbuffers::GetRoot<fbs::networking::http::HTTPResponse>(reply.body.data())
            ->content_as_LoginResponse();
    };
    const auto refused = MainServer::Reply::Login(1, "", "");
    EXPECT_EQ(body(refused)->response_code(),
              fbs::networking::http::LoginResponseCodeType::PasswordIncorrect);
    EXPECT_EQ(body(refused)->user(), nullptr);
    EXPECT_TRUE(refused.issuesToken.empty());
    const auto granted = MainServer::Reply::Login(0, "u7", "tok-7", "dev-7");
    EXPECT_EQ(body(granted)->user()->id()->str(), "u7");
    EXPECT_EQ(body(granted)->session_token()->str(), "tok-7");
    EXPECT_EQ(body(granted)->device_id()->str(), "dev-7");

    // The refused login is still a 200 in HTTP; the refusal is in the body's response code.
    EXPECT_EQ(PostDeviceLogin(server.Port()).result_int(), 200);
    // The reply that grants tok-7 is already in the script, but its token is issued only when that
    // reply is sent, so this upgrade is refused and the one after the second login is taken.
    EXPECT_EQ(RawClient(server.Port(), Target("u7", "tok-7"))->Status(), 401);
    EXPECT_EQ(PostDeviceLogin(server.Port()).result_int(), 200);
    EXPECT_EQ(RawClient(server.Port(), Target("u7", "tok-7"))->Status(), 101);

    // With the script used up, logins are answered and their tokens issued.
    const auto automatic = PostDeviceLogin(server.Port());
    const auto* answer = LoginAnswer(automatic);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->user()->id()->str(), "auto-user");
    const std::string token = answer->session_token()->str();
    // Issued in the order of the logins. The refused login carried no token and left no entry.
    EXPECT_EQ(server.IssuedTokens(), (std::vector<std::string>{"tok-7", token}));
    EXPECT_EQ(RawClient(server.Port(), Target("auto-user", token))->Status(), 101);

    const auto requests = server.Requests();
    // Only the three login posts are counted here; the websocket upgrades are recorded apart from
    // them.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].loginKind, 2);
    EXPECT_EQ(requests[0].loginVendorId, std::optional<std::string>("vendor-1"));
}

// No server runs here: the reply is built and its body decoded directly. The second of the three
// access flags is the one read back as requires_admin_override.
TEST(MainServerLogin, AnErrorReplyCarriesItsFlags) {
    MainServer::ErrorFields fields;
    fields.message = "Update";
    fields.forcedUpdate = true;
    fields.accessDenied = MainServer::ErrorFields::AccessDenied{false, true, false};
    const auto reply = MainServer::Reply::ErrorResponse(fields);
    const auto* error = flatbuffers::GetRoot<fbs::networking::http::HTTPResponse>(reply.body.data())
                            ->content_as_networking_ErrorResponse();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message()->str(), "Update");
    EXPECT_TRUE(error->forced_update());
    EXPECT_FALSE(error->maintenance());
    ASSERT_NE(error->access_denied_error(), nullptr);
    EXPECT_TRUE(error->access_denied_error()->requires_admin_override());
}

// The client's socket reads the server's gzip messages as they are meant.
TEST(MainServerThroughTheClientSocket, TheOpeningEventArrivesThroughThreadedWebSocketOverTls) {
    // Holds the generated certificate files, and is declared first so that it outlives the server
    // and the socket that use them.
    test::TempDirectory dir;
    MainServer::Options options;
    options.tls = MainServer::MakeSelfSignedCertificate(dir.Path().string());
    MainServer server(options);
    server.IssueToken("u1", "tok-1");
    ASSERT_EQ(server.SocketUrl().substr(0, 4), "wss:");
    ThreadedWebSocket socket(server.SocketUrl() + "userId=u1&udid=tok-1", true);
    // A self-signed certificate is its own issuer, so the file itself serves as the CA. It has to
    // be set before the connect starts the TLS handshake.
    socket.SetTrustedCaFile(options.tls->certificateFile);
    auto connect = socket.ConnectAsync();
    ASSERT_TRUE(connect.Wait(10s));
    // Checked after the wait, so that running out of time and a connect that failed are told
    // apart; the exception's text is printed for the second.
    ASSERT_TRUE(connect.IsCompletedSuccessfully()) << base::ExceptionMessage(connect.Exception());
    std::vector<std::uint8_t> inflated;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // TryRead does not wait, so it is polled, with a deadline that keeps a lost message from
    // hanging the test.
    while (!socket.TryRead(inflated) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const auto frame = ServerFrame::FromInflated(std::move(inflated));
    EXPECT_EQ(SystemMember(frame), system::AnyServerContent::SessionMetadataEvent);

    socket.Write(ClientEnvelope::KeepAlive(std::nullopt, false, std::nullopt).Payload);
    // A write carries no result back here, so its arrival is read from the server's record
    // instead.
    EXPECT_TRUE(server.WaitForReceived(socket::ClientServiceType::Room, 3, 1));
}

// The server as a process, as a script starts it.
TEST(LoopbackServerProcess, PrintsItsUrlServesALoginAndASessionAndStopsOnSigterm) {
    test::TempDirectory dir;
    const std::string out = (dir.Path() / "out").string();
    const std::string err = (dir.Path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error go to separate files, because the test reads the URL from
    // the first and the log from the second.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{QL_LOOPBACK_SERVER, "--deadline", "30", "--user", "demo"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 is success.
    ASSERT_EQ(posix_spawn(&pid, QL_LOOPBACK_SERVER, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    const auto readFile = [](const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    std::string url;
    // Up to 500 rounds of 10ms, about 5 seconds. Waiting for the line's end matters: a file read
    // halfway through a write could end within the port's digits.
    for (int i = 0; i < 500 && url.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
        url = readFile(out);
    }
    ASSERT_EQ(url.substr(0, 17), "http://127.0.0.1:");
    // The prefix compared above is 17 characters long, so the port starts there. stoi stops at the
    // first character that is not a digit, so what follows the port does no harm.
    const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(17)));

    const auto response = PostDeviceLogin(port);
    const auto* answer = LoginAnswer(response);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->response_code(), fbs::networking::http::LoginResponseCodeType::Success);
    EXPECT_EQ(answer->user()->id()->str(), "demo");
    // Copied out, as it is needed again at the end of the test when the log is searched.
    const std::string token = answer->session_token()->str();
    {
        RawClient client(port, Target("demo", token));
        ASSERT_EQ(client->Status(), 101);
        auto opening = client->Next();
        ASSERT_TRUE(opening);
        EXPECT_EQ(SystemMember(*opening), system::AnyServerContent::SessionMetadataEvent);
        const auto keepAlive = ClientEnvelope::KeepAlive(std::nullopt, false, std::nullopt);
        client->Send(keepAlive.Payload);
        auto echo = client->Next(5s, true);
        ASSERT_TRUE(echo);
        // The id is made by KeepAlive for this envelope, so a match shows that the echo answers
        // this very request.
        EXPECT_EQ(echo->Id(), keepAlive.Id);
    }

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // Stays at -1 if the process does not end in time; on Linux that value does not count as a
    // normal exit, so the check below then fails.
    int status = -1;
    // With WNOHANG waitpid returns 0 while the process is still running, so the loop ends as soon
    // as it is collected, or after about 5 seconds.
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(WIFEXITED(status));
    // Leaving by itself with code 0 shows that SIGTERM was handled; a process killed by the signal
    // would not pass the WIFEXITED check.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read only after the process has ended, so the log is complete, its last line included.
    const std::string log = readFile(err);
    EXPECT_NE(log.find("login answered"), std::string::npos) << log;
    EXPECT_NE(log.find("socket opened a new session"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
    // The session token must not be printed, neither in the log nor on standard output. The log is
    // not shown on failure here, since it would then contain the token.
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(readFile(out).find(token), std::string::npos);
}

}  // namespace
}  // namespace ql
