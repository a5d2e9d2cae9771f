// The dispatch rules on the six room and social services' own content
// tables, built with their generated builders: the room services' room id
// at slot 0 ahead of the union, the other four with the union first.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "core/Signal.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/Crew_generated.h"
#include "protocol/Events_generated.h"
#include "protocol/Feed_generated.h"
#include "protocol/Inbox_generated.h"
#include "protocol/Room_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/ServerMessage.h"
#include "protocol/Socket_generated.h"

namespace ql {
namespace {

using fbs::networking::socket::ServerServiceType;
namespace socket = fbs::networking::socket;
namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;
namespace inbox = fbs::networking::socket::inbox;
namespace feed = fbs::networking::socket::feed;
namespace events = fbs::networking::socket::events;
namespace crew = fbs::networking::socket::crew;

// Together with g_inRoom this forms the answer CurrentRoom gives: outside any room, in a room
// whose instance id is known, or in a room without one (nullopt). The hook takes no context
// argument, so the state sits at namespace scope, where both the tests and the hook can reach it.
std::optional<std::string> g_instance;
bool g_inRoom = false;

// Stands in for the game's room state. On false the out parameter is left untouched, so a caller
// may read it only after true. The view handed out points into g_instance and lasts only until
// that string is next assigned or reset.
bool CurrentRoom(std::optional<std::string_view>& instanceId) {
    if (!g_inRoom)
        return false;
    // One branch names the optional type in full because a string and nullopt have no common type
    // for the conditional.
    instanceId = g_instance ? std::optional<std::string_view>(*g_instance) : std::nullopt;
    return true;
}

class ServiceContentTest : public ::testing::Test {
protected:
    // The two globals outlive each fixture object, so they are cleared here; otherwise a room set
    // by one test would still be current in the next.
    void SetUp() override {
        g_inRoom = false;
        g_instance.reset();
        ServerMessageDispatcher::SetCurrentRoomHook(&CurrentRoom);
    }
    // The hook is static state of the dispatcher. Taking it out keeps later suites in the same
    // process from being answered out of this file's globals.
    void TearDown() override { ServerMessageDispatcher::SetCurrentRoomHook(nullptr); }
};

// Wraps a service's content in the outer ServerMessage. The content travels as a byte vector, a
// complete FlatBuffer inside another, so its builder must already be finished when it is passed
// in. The id "req-7" is the one TimesRaised expects back.
ServerFrame Envelope(ServerServiceType type, const flatbuffers::FlatBufferBuilder& content) {
    flatbuffers::FlatBufferBuilder builder;
    // The vector and the string are written before CreateServerMessage opens its table, since
    // FlatBuffers allows no other object to be started inside an open one.
    const auto payload = builder.CreateVector(content.GetBufferPointer(), content.GetSize());
    const auto id = builder.CreateString("req-7");
    builder.Finish(socket::CreateServerMessage(builder, id, type, payload, 1));
    return ServerFrame::FromInflated({builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()});
}

// One ServerContent of each service with any tag; the member's table is an
// empty one, which every member table of these tests is or verifies as.
template <class Content, class Tag>
ServerFrame ServiceFrame(ServerServiceType type, Tag tag, const std::optional<std::string>& roomId = std::nullopt) {
    flatbuffers::FlatBufferBuilder builder;
    // NONE goes with a null offset, so the union has no value at all. Any other tag, even one past
    // the last member, gets the empty table, which is finished before the content table is opened.
    const flatbuffers::Offset<void> member =
        tag == Tag::NONE ? flatbuffers::Offset<void>() : flatbuffers::Offset<void>(builder.EndTable(builder.StartTable()));
    // The branches not taken are discarded at compile time, so the tag's type only has to fit the
    // builder function of its own service.
    if constexpr (std::is_same_v<Content, room::ServerContent>) {
        // A zero offset leaves the field out of the table. That is how "no room id" is expressed,
        // as opposed to an id that is present but different.
        builder.Finish(room::CreateServerContent(builder, roomId ? builder.CreateString(*roomId) : 0, tag, member));
    } else if constexpr (std::is_same_v<Content, iso::ServerContent>) {
        builder.Finish(iso::CreateServerContent(builder, roomId ? builder.CreateString(*roomId) : 0, tag, member));
    } else if constexpr (std::is_same_v<Content, inbox::ServerContent>) {
        // The inbox table has no room id field, so roomId is dropped here, as in the three
        // branches below. NotHandledText relies on this when it passes an id for every service.
        builder.Finish(inbox::CreateServerContent(builder, tag, member));
    } else if constexpr (std::is_same_v<Content, feed::ServerContent>) {
        builder.Finish(feed::CreateServerContent(builder, tag, member));
    } else if constexpr (std::is_same_v<Content, events::ServerContent>) {
        builder.Finish(events::CreateServerContent(builder, tag, member));
    } else {
        builder.Finish(crew::CreateServerContent(builder, tag, member));
    }
    return Envelope(type, builder);
}

// Counts the signals of type T raised while Dispatch runs. The listener is taken off as soon as
// Dispatch returns, so a message raised later would not count. A result of 0 means that nothing
// was raised for this exact type.
template <class T>
int TimesRaised(const ServerFrame& frame) {
    int count = 0;
    SignalDelegate<ServerMessage<T>> listener([&count](const ServerMessage<T>& message) {
        ++count;
        // The request id sits in the envelope and not in the content, so this checks that it
        // reaches the listener for events and responses alike.
        EXPECT_EQ(std::string(*message.Id), "req-7");
    });
    Signal<ServerMessage<T>>::AddListener(listener);
    ServerMessageDispatcher::Dispatch(frame);
    Signal<ServerMessage<T>>::RemoveListener(listener);
    return count;
}

// The same mismatch decides differently by kind of message: in "inst-1", an AvatarEmoteEvent for
// "inst-2" is raised 0 times, while a GetRoomProfileResponse for "inst-2" is raised once.
TEST_F(ServiceContentTest, RoomEventsBelongToTheCurrentInstanceAndResponsesToAnyRoom) {
    struct Case {
        const char* What;
        bool InRoom;
        std::optional<std::string> Instance;
        std::optional<std::string> RoomId;
        // A plain function pointer lets one table hold calls for different message types, but only
        // lambdas without captures convert to it.
        int (*Dispatch)();
        int Expected;
    };
    // Static so that the lambdas can use it without a capture. It is read when a lambda runs, not
    // when the table is built.
    static std::optional<std::string> roomId;
    // The AvatarJoinedEvent rows take their tag from the iso union but listen for the type in the
    // room namespace, as the iso union carries the room service's own table.
    const Case cases[] = {
        {"room event of the current instance", true, "inst-1", "inst-1",
         [] { return TimesRaised<room::AvatarEmoteEvent>(ServiceFrame<room::ServerContent>(
                  ServerServiceType::Room, room::AnyServerContent::AvatarEmoteEvent, roomId)); },
         1},
        {"room event of another instance", true, "inst-1", "inst-2",
         [] { return TimesRaised<room::AvatarEmoteEvent>(ServiceFrame<room::ServerContent>(
                  ServerServiceType::Room, room::AnyServerContent::AvatarEmoteEvent, roomId)); },
         0},
        {"room event outside any room", false, std::nullopt, "inst-1",
         [] { return TimesRaised<room::AvatarEmoteEvent>(ServiceFrame<room::ServerContent>(
                  ServerServiceType::Room, room::AnyServerContent::AvatarEmoteEvent, roomId)); },
         0},
        {"iso event of another instance", true, "inst-1", "inst-2",
         [] { return TimesRaised<room::AvatarJoinedEvent>(ServiceFrame<iso::ServerContent>(
                  ServerServiceType::IsoRoom, iso::AnyServerContent::room_AvatarJoinedEvent, roomId)); },
         0},
        {"iso event of the current instance", true, "inst-1", "inst-1",
         [] { return TimesRaised<room::AvatarJoinedEvent>(ServiceFrame<iso::ServerContent>(
                  ServerServiceType::IsoRoom, iso::AnyServerContent::room_AvatarJoinedEvent, roomId)); },
         1},
        {"room response naming another instance", true, "inst-1", "inst-2",
         [] { return TimesRaised<room::GetRoomProfileResponse>(ServiceFrame<room::ServerContent>(
                  ServerServiceType::Room, room::AnyServerContent::GetRoomProfileResponse, roomId)); },
         1},
        {"room response without a room id, outside any room", false, std::nullopt, std::nullopt,
         [] { return TimesRaised<room::GetRoomProfileResponse>(ServiceFrame<room::ServerContent>(
                  ServerServiceType::Room, room::AnyServerContent::GetRoomProfileResponse, roomId)); },
         1},
        {"iso response naming another instance", true, "inst-1", "inst-9",
         [] { return TimesRaised<iso::GetRoomResponse>(ServiceFrame<iso::ServerContent>(
                  ServerServiceType::IsoRoom, iso::AnyServerContent::GetRoomResponse, roomId)); },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The room state and roomId must be in place before c.Dispatch() runs, because both the
        // frame and the hook's answer are made inside that call.
        g_inRoom = c.InRoom;
        g_instance = c.Instance;
        roomId = c.RoomId;
        EXPECT_EQ(c.Dispatch(), c.Expected);
    }
}

// A union takes two slots, the tag and then the value. Here they are slots 0 and 1, while the room
// services have them one further on, behind the room id.
TEST_F(ServiceContentTest, TheOtherServicesReadTheirUnionFromSlotZero) {
    // No room is current: these services know no room test.
    EXPECT_EQ(TimesRaised<inbox::GetGiftsResponse>(ServiceFrame<inbox::ServerContent>(
                  ServerServiceType::Inbox, inbox::AnyServerContent::GetGiftsResponse)),
              1);
    EXPECT_EQ(TimesRaised<feed::GetTimelineResponse>(ServiceFrame<feed::ServerContent>(
                  ServerServiceType::Feed, feed::AnyServerContent::GetTimelineResponse)),
              1);
    EXPECT_EQ(TimesRaised<events::GetEventInfoResponse>(ServiceFrame<events::ServerContent>(
                  ServerServiceType::Event, events::AnyServerContent::GetEventInfoResponse)),
              1);
    // This one is an event, and it is raised although SetUp left g_inRoom false; a room event in
    // the same state is dropped.
    EXPECT_EQ(TimesRaised<crew::CrewUpdatedEvent>(ServiceFrame<crew::ServerContent>(
                  ServerServiceType::Crew, crew::AnyServerContent::CrewUpdatedEvent)),
              1);
}

// Turns the outcome of a dispatch into one string, so a single comparison shows both that the tag
// was refused and how it was named. Only NotImplementedException is caught; any other exception
// escapes and fails the test.
template <class Content, class Tag>
std::string NotHandledText(ServerServiceType type, Tag tag) {
    try {
        // The id equals the instance the test makes current, so for the room services the tag
        // alone decides the outcome.
        ServerMessageDispatcher::Dispatch(ServiceFrame<Content>(type, tag, std::string("inst-1")));
    } catch (const base::NotImplementedException& e) {
        return e.Message();
    }
    return "handled";
}

// MAX is the generated alias of the last member, so one more is a tag the schema doesn't declare.
// The detour through int is needed because a scoped enum has no arithmetic.
template <class Tag>
Tag AfterLast() {
    return static_cast<Tag>(static_cast<int>(Tag::MAX) + 1);
}

TEST_F(ServiceContentTest, NoneAndTheTagAfterTheLastMemberAreNotHandled) {
    // Set before the table, because its initializers already call NotHandledText and so dispatch
    // the frames.
    g_inRoom = true;
    g_instance = "inst-1";
    struct Case {
        std::string Text;
        const char* Expected;
    };
    // NONE is reported by name and an undeclared tag by number. Crew's 18 means its last member is
    // 17, so adding a member to a union moves the expected number up by one.
    const Case cases[] = {
        {NotHandledText<room::ServerContent>(ServerServiceType::Room, room::AnyServerContent::NONE),
         "Server message 'Room.NONE` not handled"},
        {NotHandledText<room::ServerContent>(ServerServiceType::Room, AfterLast<room::AnyServerContent>()),
         "Server message 'Room.49` not handled"},
        {NotHandledText<iso::ServerContent>(ServerServiceType::IsoRoom, iso::AnyServerContent::NONE),
         "Server message 'IsoRoom.NONE` not handled"},
        {NotHandledText<iso::ServerContent>(ServerServiceType::IsoRoom, AfterLast<iso::AnyServerContent>()),
         "Server message 'IsoRoom.48` not handled"},
        {NotHandledText<inbox::ServerContent>(ServerServiceType::Inbox, inbox::AnyServerContent::NONE),
         "Server message 'Inbox.NONE` not handled"},
        {NotHandledText<inbox::ServerContent>(ServerServiceType::Inbox, AfterLast<inbox::AnyServerContent>()),
         "Server message 'Inbox.51` not handled"},
        {NotHandledText<feed::ServerContent>(ServerServiceType::Feed, feed::AnyServerContent::NONE),
         "Server message 'Feed.NONE` not handled"},
        {NotHandledText<feed::ServerContent>(ServerServiceType::Feed, AfterLast<feed::AnyServerContent>()),
         "Server message 'Feed.39` not handled"},
        {NotHandledText<events::ServerContent>(ServerServiceType::Event, events::AnyServerContent::NONE),
         "Server message 'Event.NONE` not handled"},
        {NotHandledText<events::ServerContent>(ServerServiceType::Event, AfterLast<events::AnyServerContent>()),
         "Server message 'Event.29` not handled"},
        {NotHandledText<crew::ServerContent>(ServerServiceType::Crew, crew::AnyServerContent::NONE),
         "Server message 'Crew.NONE` not handled"},
        {NotHandledText<crew::ServerContent>(ServerServiceType::Crew, AfterLast<crew::AnyServerContent>()),
         "Server message 'Crew.18` not handled"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Text, c.Expected);
}

}  // namespace
}  // namespace ql
