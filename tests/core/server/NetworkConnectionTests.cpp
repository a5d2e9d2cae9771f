/*
 * Drives connections and a server entirely in memory: client frames are built with FlatBuffers and
 * handed to Receive, and whatever the connection sends is kept by RecordingConnection instead of
 * reaching a socket. Incoming frames are plain FlatBuffers, while outgoing ones are
 * gzip-compressed, so the tests inflate and verify them through Open before reading fields. The
 * server test puts a client around such a connection and follows messages to the service
 * registered for their type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/server/NetworkConnection.h"
#include "core/server/NetworkServer.h"
#include "protocol/Gzip.h"
#include "protocol/Networking_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/Socket_generated.h"

namespace ql {
namespace {

namespace socket = fbs::networking::socket;
using Bytes = std::vector<uint8_t>;

// A transport that keeps every frame it is asked to send.
class RecordingConnection : public NetworkConnection {
public:
    using NetworkConnection::NetworkConnection;
    using NetworkConnection::Send;
    // Overriding this overload hides the base's other Send overloads, so the using declaration
    // above is needed for the typed Send call in the tests. The connection's typed sends and
    // replies end up here as finished frames.
    void Send(Bytes payload) override { frames.push_back(std::move(payload)); }
    std::vector<Bytes> frames;
};

// Copies the bytes out because the builder owns its buffer and frees it on destruction. Finish
// must have been called first.
Bytes Finished(flatbuffers::FlatBufferBuilder& b) {
    return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

Bytes KeepAlivePayload() {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(socket::CreateKeepAliveEvent(b, b.CreateString("room-7"), true, b.CreateString("inst-2")));
    return Finished(b);
}

// The payload travels as a byte vector inside the envelope, so a valid envelope can carry an
// invalid payload. The malformed frame test relies on that.
Bytes ClientFrame(socket::ClientServiceType type, const std::string& id, const Bytes& payload) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(socket::CreateClientMessage(b, b.CreateString(id), type, b.CreateVector(payload)));
    return Finished(b);
}

// The decompressed, verified server envelope of a sent frame.
struct SentMessage {
    Bytes plain;
    // Points into plain, so it is valid only while that buffer lives. Moving the struct keeps the
    // vector's heap block, but a copy would still point into the original's buffer.
    const socket::ServerMessage* message = nullptr;
};

SentMessage Open(const Bytes& frame) {
    SentMessage sent;
    sent.plain = Gzip::Decompress(frame);
    flatbuffers::Verifier verifier(sent.plain.data(), sent.plain.size());
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(verifier.VerifyBuffer<socket::ServerMessage>(nullptr));
    sent.message = flatbuffers::GetRoot<socket::ServerMessage>(sent.plain.data());
    return sent;
}

TEST(NetworkConnectionTest, KeepAliveIsEchoedWithTheSameIdAndStillRaised) {
    RecordingConnection connection("user-1");
    std::vector<std::string> received;
    connection.AddMessageReceived(NetworkConnection::MessageHandler(
        [&](const socket::ClientMessage& m) { received.push_back(m.id()->str()); }));

    // One call has two effects to check: an echo in frames and a call to the registered handler.
    connection.Receive(ClientFrame(socket::ClientServiceType::KeepAlive, "ka-42", KeepAlivePayload()));

    ASSERT_EQ(connection.frames.size(), 1u);
    const auto sent = Open(connection.frames[0]);
    EXPECT_EQ(sent.message->type(), socket::ServerServiceType::KeepAlive);
    ASSERT_TRUE(sent.message->id());
    EXPECT_EQ(sent.message->id()->str(), "ka-42");
    EXPECT_EQ(sent.message->sequence(), 0u);
    ASSERT_TRUE(sent.message->payload());
    // The payload is a FlatBuffer of its own, which verifying the envelope does not cover. ASSERT
    // stops the test before GetRoot would read an unverified buffer.
    flatbuffers::Verifier verifier(sent.message->payload()->data(), sent.message->payload()->size());
    ASSERT_TRUE(verifier.VerifyBuffer<socket::KeepAliveEvent>(nullptr));
    const auto* evt = flatbuffers::GetRoot<socket::KeepAliveEvent>(sent.message->payload()->data());
    EXPECT_EQ(evt->room_id()->str(), "room-7");
    EXPECT_TRUE(evt->spectating());
    EXPECT_EQ(evt->instance_id()->str(), "inst-2");
    EXPECT_EQ(received, (std::vector<std::string>{"ka-42"}));
}

TEST(NetworkConnectionTest, SendErrorCarriesOnlyTheMessage) {
    RecordingConnection connection("user-1");
    connection.SendError("Room is full");
    ASSERT_EQ(connection.frames.size(), 1u);
    const auto sent = Open(connection.frames[0]);
    EXPECT_EQ(sent.message->type(), socket::ServerServiceType::Error);
    // An absent string field reads as a null pointer, so this says that no id was written at all,
    // not that it is empty.
    EXPECT_FALSE(sent.message->id());
    EXPECT_EQ(sent.message->sequence(), 0u);
    flatbuffers::Verifier verifier(sent.message->payload()->data(), sent.message->payload()->size());
    ASSERT_TRUE(verifier.VerifyBuffer<fbs::networking::ErrorResponse>(nullptr));
    const auto* error = flatbuffers::GetRoot<fbs::networking::ErrorResponse>(sent.message->payload()->data());
    EXPECT_EQ(error->message()->str(), "Room is full");
    EXPECT_FALSE(error->logout() || error->forced_update() || error->redirect() || error->maintenance() ||
                 error->pin_auth_required() || error->account_deleted());
    EXPECT_FALSE(error->suspension_error());
    EXPECT_FALSE(error->access_denied_error());
}

TEST(NetworkConnectionTest, ArbitrarySendsAlwaysInflateToSequenceZero) {
    RecordingConnection connection("u");
    // The sizes cover an empty payload, a single byte, and one far longer than deflate's 32 KB
    // window.
    for (size_t size : {0u, 1u, 1000u, 300000u}) {
        Bytes payload(size);
        // i * 31 alone repeats every 256 bytes; adding i >> 7 shifts the pattern every 128 bytes,
        // so lost or swapped blocks would change the comparison. For i = 128 the byte is (3968 +
        // 1) mod 256 = 129.
        for (size_t i = 0; i < size; ++i)
            payload[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
        connection.Send(socket::ServerServiceType::Room, payload, std::string("m") + std::to_string(size));
        // The connection is shared by the whole loop, so the newest frame is the one to open.
        const auto sent = Open(connection.frames.back());
        EXPECT_EQ(sent.message->sequence(), 0u);
        // For size 0 this also needs the payload vector to be present, since its iterators are
        // taken through the pointer.
        EXPECT_EQ(Bytes(sent.message->payload()->begin(), sent.message->payload()->end()), payload);
    }
}

TEST(NetworkConnectionTest, MalformedFramesAreRefusedBeforeAnyHandler) {
    RecordingConnection connection("u");
    int calls = 0;
    connection.AddMessageReceived(
        NetworkConnection::MessageHandler([&](const socket::ClientMessage&) { ++calls; }));
    // Three bytes cannot even hold the four-byte root offset of a FlatBuffer.
    EXPECT_THROW(connection.Receive(Bytes{1, 2, 3}), ProtocolException);
    // Here the envelope is valid and the nested KeepAlive payload is not: its first four bytes,
    // read as an offset, point far past the five bytes available.
    EXPECT_THROW(
        connection.Receive(ClientFrame(socket::ClientServiceType::KeepAlive, "x", Bytes{9, 9, 9, 9, 9})),
        ProtocolException);
    EXPECT_EQ(calls, 0);
    // A refused KeepAlive must not be echoed either.
    EXPECT_TRUE(connection.frames.empty());
}

class Client : public FlatBufferClient {
public:
    using FlatBufferClient::FlatBufferClient;
};

class RecordingService : public NetworkService<Client> {
public:
    // Records user and message id together, so a check covers both which client was passed and
    // which message arrived.
    void OnMessage(Client& client, const socket::ClientMessage& message) override {
        seen.push_back(client.UserId() + ":" + message.id()->str());
    }
    std::vector<std::string> seen;
};

class CountingServer : public NetworkServer<Client> {
public:
    int connects = 0;
    int disconnects = 0;

protected:
    void OnConnect(Client&) override { ++connects; }
    void OnDisconnect(Client&) override { ++disconnects; }
};

TEST(NetworkServerTest, RoutesByServiceTypeAndDropsTheRest) {
    CountingServer server;
    auto room = std::make_shared<RecordingService>();
    auto replaced = std::make_shared<RecordingService>();
    // Both services register for Room; the later call takes the slot, so the order of these two
    // lines decides which one receives messages.
    server.Use(socket::ClientServiceType::Room, replaced);
    server.Use(socket::ClientServiceType::Room, room);
    EXPECT_EQ(room->Server(), &server);
    EXPECT_EQ(room->Type(), socket::ClientServiceType::Room);

    // The test keeps its own pointer to the connection so it can feed frames in underneath the
    // client.
    auto connection = std::make_shared<RecordingConnection>("alice");
    auto client = std::make_shared<Client>(connection);
    server.Connect(client);
    EXPECT_EQ(server.connects, 1);
    ASSERT_EQ(server.Clients().size(), 1u);

    // Room has a service. Shop has none and is dropped without an exception. KeepAlive has no
    // service either, yet the connection itself answers it, which accounts for the single frame
    // checked below.
    connection->Receive(ClientFrame(socket::ClientServiceType::Room, "r1", Bytes{1}));
    connection->Receive(ClientFrame(socket::ClientServiceType::Shop, "s1", Bytes{1}));
    connection->Receive(ClientFrame(socket::ClientServiceType::KeepAlive, "k1", KeepAlivePayload()));
    EXPECT_EQ(room->seen, (std::vector<std::string>{"alice:r1"}));
    EXPECT_TRUE(replaced->seen.empty());
    EXPECT_EQ(connection->frames.size(), 1u);

    // Disconnecting must both call the hook and remove the client from the server's list.
    server.Disconnect(client);
    EXPECT_EQ(server.disconnects, 1);
    EXPECT_TRUE(server.Clients().empty());
}

}  // namespace
}  // namespace ql
