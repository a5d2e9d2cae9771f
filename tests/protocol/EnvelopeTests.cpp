/*
 * Checks the outer layer of the socket traffic, which is the same whatever service a message
 * belongs to. On the way out, ClientEnvelope puts content bytes into a ClientMessage with a fresh
 * id and a service type, and the tests open the finished payload again to compare it. On the way
 * in, ServerFrame reads recorded frames and derives from the service type how each is to be
 * handled. Both directions rest on the numbers of the service enumerations, so these are pinned
 * first.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <typeindex>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "core/content/ObjectId.h"
#include "protocol/ClientEnvelope.h"
#include "protocol/Networking_generated.h"
#include "protocol/Room_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/System_generated.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientMessage;
using fbs::networking::socket::ClientServiceType;
using fbs::networking::socket::KeepAliveEvent;
using fbs::networking::socket::ServerServiceType;
namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;

// The same service can have a different number in each direction: Room is 7 from the client and 10
// from the server, while 10 from the client is WerewolvesRoom. A value must never be cast from one
// enumeration to the other. The numbers are part of the wire format, so a renumbering has to fail
// here.
TEST(ServiceTypeTest, BothEnumerationsHaveTheirOwnNumbering) {
    const std::pair<ClientServiceType, int> client[] = {
        {ClientServiceType::LegacyJSON, 0},
        {ClientServiceType::KeepAlive, 1},
        {ClientServiceType::User, 2},
        {ClientServiceType::System, 3},
        {ClientServiceType::Feed, 4},
        {ClientServiceType::Inbox, 5},
        {ClientServiceType::Notifications, 6},
        {ClientServiceType::Room, 7},
        {ClientServiceType::IsoRoom, 8},
        {ClientServiceType::DrawRoom, 9},
        {ClientServiceType::WerewolvesRoom, 10},
        {ClientServiceType::JSON, 11},
        {ClientServiceType::Shop, 12},
        {ClientServiceType::Crew, 13},
        {ClientServiceType::Event, 14},
        {ClientServiceType::World, 15},
    };
    for (const auto& [type, value] : client) {
        EXPECT_EQ(static_cast<int>(type), value) << EnumNameClientServiceType(type);
    }
    const std::pair<ServerServiceType, int> server[] = {
        {ServerServiceType::Error, 0},     {ServerServiceType::LegacyJSON, 1},
        {ServerServiceType::KeepAlive, 2}, {ServerServiceType::User, 3},
        {ServerServiceType::System, 4},    {ServerServiceType::Feed, 5},
        {ServerServiceType::Inbox, 6},     {ServerServiceType::Notification, 7},
        {ServerServiceType::IsoRoom, 8},   {ServerServiceType::DrawRoom, 9},
        {ServerServiceType::Room, 10},     {ServerServiceType::WerewolvesRoom, 11},
        {ServerServiceType::JSON, 12},     {ServerServiceType::Shop, 13},
        {ServerServiceType::Crew, 14},     {ServerServiceType::Event, 15},
        {ServerServiceType::World, 16},
    };
    for (const auto& [type, value] : server) {
        EXPECT_EQ(static_cast<int>(type), value) << EnumNameServerServiceType(type);
    }
}

TEST(ServiceTypeTest, ServerServiceHandling) {
    // Given as numbers so that the table can hold 17 and 255, which lie past the last service,
    // World at 16. Such values are ignored and not treated as errors, so a service unknown to this
    // client does no harm to the connection's other traffic.
    const std::pair<int, ServerMessageHandling> cases[] = {
        {0, ServerMessageHandling::Error},       {1, ServerMessageHandling::Ignored},
        {2, ServerMessageHandling::KeepAlive},   {3, ServerMessageHandling::Dispatched},
        {4, ServerMessageHandling::Dispatched},  {7, ServerMessageHandling::Dispatched},
        {8, ServerMessageHandling::Dispatched},  {9, ServerMessageHandling::Ignored},
        {10, ServerMessageHandling::Dispatched}, {11, ServerMessageHandling::Ignored},
        {12, ServerMessageHandling::Ignored},    {16, ServerMessageHandling::Dispatched},
        {17, ServerMessageHandling::Ignored},    {255, ServerMessageHandling::Ignored},
    };
    for (const auto& [value, handling] : cases) {
        EXPECT_EQ(ServerFrame::HandlingOf(static_cast<ServerServiceType>(value)), handling) << value;
    }
}

// Returns a reference into the request's payload, so the request has to stay in a variable while
// the message is read.
const ClientMessage& VerifiedClientMessage(const ClientRequest& request) {
    flatbuffers::Verifier verifier(request.Payload.data(), request.Payload.size());
    EXPECT_TRUE(verifier.VerifyBuffer<ClientMessage>(nullptr));
    return *flatbuffers::GetRoot<ClientMessage>(request.Payload.data());
}

// The id is 24 lower-case hex digits, survives a round trip through ObjectId, and is the same in
// the request and in the message it carries. The content bytes must arrive unchanged.
TEST(ClientEnvelopeTest, EveryRequestGetsANewHexObjectId) {
    const std::vector<uint8_t> content = {1, 2, 3, 4};
    // Both calls get the same arguments, so a difference between the ids can come only from Create
    // itself. The type int has nothing to do with the bytes; it shows that PayloadType is taken
    // from the caller.
    const auto first = ClientEnvelope::Create(ClientServiceType::User, content, typeid(int));
    const auto second = ClientEnvelope::Create(ClientServiceType::User, content, typeid(int));
    const std::regex hex24("[0-9a-f]{24}");
    for (const auto* request : {&first, &second}) {
        EXPECT_TRUE(std::regex_match(request->Id, hex24)) << request->Id;
        EXPECT_EQ(ObjectId::Parse(request->Id).ToString(), request->Id);
        const auto& message = VerifiedClientMessage(*request);
        EXPECT_EQ(message.id()->str(), request->Id);
        EXPECT_EQ(message.type(), ClientServiceType::User);
        EXPECT_EQ(std::vector<uint8_t>(message.payload()->begin(), message.payload()->end()), content);
        EXPECT_EQ(request->ClientServiceType, ClientServiceType::User);
        EXPECT_EQ(request->PayloadType, std::type_index(typeid(int)));
    }
    EXPECT_NE(first.Id, second.Id);
}

// LegacyJSON is 0, the default of the type field, and FlatBuffers leaves out a scalar equal to its
// default. The test looks for the field itself, since type() would return LegacyJSON whether it
// was written or not.
TEST(ClientEnvelopeTest, TypeZeroIsNotWritten) {
    const auto request =
        ClientEnvelope::Create(ClientServiceType::LegacyJSON, std::vector<uint8_t>{1}, typeid(int));
    const auto& message = VerifiedClientMessage(request);
    EXPECT_FALSE(test::HasField(&message, ClientMessage::VT_TYPE));
    EXPECT_TRUE(test::HasField(&message, ClientMessage::VT_PAYLOAD));
}

// The payload is a byte vector holding a buffer of its own, so a second root is taken from it. The
// result points into the message's bytes and lives no longer than they do.
const room::ClientContent& RoomContentOf(const ClientMessage& message) {
    return *flatbuffers::GetRoot<room::ClientContent>(message.payload()->data());
}

// A keep-alive goes out under the Room service, as member 3 of the room content union, although
// the client enumeration has a KeepAlive service with the number 1. PayloadType therefore names
// the room content and not the event.
TEST(ClientEnvelopeTest, KeepAliveTravelsAsRoomTagThree) {
    struct Case {
        std::optional<std::string_view> roomId;
        bool spectating;
        std::optional<std::string_view> instanceId;
    };
    const Case cases[] = {
        {"room-1", true, "instance-9"}, {std::nullopt, false, std::nullopt},  // in no room, or in a 3D world
    };
    for (const auto& c : cases) {
        const auto request = ClientEnvelope::KeepAlive(c.roomId, c.spectating, c.instanceId);
        const auto& message = VerifiedClientMessage(request);
        EXPECT_EQ(message.type(), ClientServiceType::Room);
        EXPECT_EQ(request.PayloadType, std::type_index(typeid(room::ClientContent)));
        const auto payload =
            VerifiedBuffer<room::ClientContent>::Open(message.payload(), "keep-alive content");
        // An ASSERT, since the lines after it read the content as this member and would get null
        // for any other tag.
        ASSERT_EQ(payload->content_type(), room::AnyClientContent::socket_KeepAliveEvent);
        EXPECT_EQ(static_cast<int>(payload->content_type()), 3);
        const auto* event = payload->content_as_socket_KeepAliveEvent();
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->spectating(), c.spectating);
        // A missing id must be an absent field, not an empty string, so presence is compared
        // before the text.
        EXPECT_EQ(event->room_id() != nullptr, c.roomId.has_value());
        EXPECT_EQ(event->instance_id() != nullptr, c.instanceId.has_value());
        // Reads both ids on the strength of the room id alone, because the cases set both or
        // neither. A case with a room but no instance would need a check of its own.
        if (c.roomId) {
            EXPECT_EQ(event->room_id()->str(), *c.roomId);
            EXPECT_EQ(event->instance_id()->str(), *c.instanceId);
        }
    }
}

// One event has two tags: 2 in the room union and 5 in the iso union. The service type therefore
// decides which content table is built, and a service without such a member, like Shop, gets an
// exception instead of a message.
TEST(ClientEnvelopeTest, LeaveCurrentRoomTagDependsOnTheService) {
    const auto underRoom = ClientEnvelope::LeaveCurrentRoom(ClientServiceType::Room, "room-1");
    const auto& roomMessage = VerifiedClientMessage(underRoom);
    EXPECT_EQ(roomMessage.type(), ClientServiceType::Room);
    EXPECT_EQ(static_cast<int>(RoomContentOf(roomMessage).content_type()), 2);

    const auto underIso = ClientEnvelope::LeaveCurrentRoom(ClientServiceType::IsoRoom, "room-1");
    const auto& isoMessage = VerifiedClientMessage(underIso);
    EXPECT_EQ(isoMessage.type(), ClientServiceType::IsoRoom);
    // Opened with the iso content type, because tag 5 has its meaning only in that union.
    const auto* isoContent = flatbuffers::GetRoot<iso::ClientContent>(isoMessage.payload()->data());
    EXPECT_EQ(isoContent->content_type(), iso::AnyClientContent::room_LeaveCurrentRoomEvent);
    EXPECT_EQ(static_cast<int>(isoContent->content_type()), 5);
    ASSERT_NE(isoContent->content_as_room_LeaveCurrentRoomEvent(), nullptr);
    EXPECT_EQ(isoContent->content_as_room_LeaveCurrentRoomEvent()->room_id()->str(), "room-1");

    EXPECT_THROW(ClientEnvelope::LeaveCurrentRoom(ClientServiceType::Shop, "room-1"),
                 base::NotImplementedException);
}

// Error is 0 among the server's services, so a message that leaves the type out reads as an error.
// Handling depends on that default: if the server enumeration gave 0 to another service, these
// frames would no longer reach the error path.
TEST(ServerFrameTest, MessageWithoutTypeIsAnErrorEnvelopeWithSequenceZero) {
    // Read gets the gzipped fixtures and FromInflated the plain ones; the frame offers the same
    // accessors either way.
    const auto frame = ServerFrame::Read(test::LoadFixture("server_error.bin.gz"));
    EXPECT_FALSE(test::HasField(&frame.Message(), fbs::networking::socket::ServerMessage::VT_TYPE));
    EXPECT_EQ(frame.Type(), ServerServiceType::Error);
    EXPECT_EQ(frame.Handling(), ServerMessageHandling::Error);
    EXPECT_EQ(frame.Sequence(), 0u);
    EXPECT_EQ(frame.Id(), "0123456789abcdef01234567");
    // The frame doesn't know the payload's table type; the caller names it, to match the service
    // type.
    const auto error = frame.OpenPayload<fbs::networking::ErrorResponse>("error");
    EXPECT_EQ(error->message()->str(), "Please update the app");
    EXPECT_FALSE(frame.IsRoomEvent());
}

TEST(ServerFrameTest, KeepAliveAndSequence) {
    const auto frame = ServerFrame::Read(test::LoadFixture("server_keepalive.bin.gz"));
    EXPECT_EQ(frame.Handling(), ServerMessageHandling::KeepAlive);
    EXPECT_EQ(frame.Sequence(), 7u);
    // A frame without an id gives nullopt, so it can't be mistaken for one whose id is empty.
    EXPECT_EQ(frame.Id(), std::nullopt);
    EXPECT_EQ(frame.OpenPayload<KeepAliveEvent>("keep-alive")->room_id()->str(), "room-1");
}

// The service type alone doesn't make a frame a room event. The connect response arrives under
// IsoRoom and still isn't one; the tag inside the payload decides. A frame of the System service
// is not one either.
TEST(ServerFrameTest, RoomTrafficIsSortedByItsRoomEventTags) {
    const auto answer = ServerFrame::FromInflated(test::LoadFixture("server_iso_connect_response.bin"));
    EXPECT_EQ(answer.Type(), ServerServiceType::IsoRoom);
    EXPECT_FALSE(answer.IsRoomEvent());
    const auto event = ServerFrame::FromInflated(test::LoadFixture("server_iso_chat_event.bin"));
    EXPECT_TRUE(event.IsRoomEvent());
    const auto system = ServerFrame::Read(test::LoadFixture("server_session.bin.gz"));
    EXPECT_FALSE(system.IsRoomEvent());
}

}  // namespace
}  // namespace ql
