// Room addresses read from and written to the room messages' table, their
// two comparisons and their text forms.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/commands/RoomAddress.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using fbs::room::RoomType;
using Opt = std::optional<std::string>;

// Holds the wire fields as owned strings, so a case can be written with named fields and still be
// compared after the buffer is gone. An unset optional stands for a field that is absent from the
// buffer, which is not the same as a field holding an empty string.
struct Table {
    Opt Id;
    RoomType Type = RoomType::Iso;
    Opt CodeName;
    Opt DisplayName;
    Opt InstanceId;
};

std::vector<uint8_t> Write(const Table& t) {
    flatbuffers::FlatBufferBuilder builder;
    // A null offset makes the generated code leave the field out, so the reader later gets a null
    // pointer for it.
    auto text = [&](const Opt& value) {
        return value ? builder.CreateString(*value) : flatbuffers::Offset<flatbuffers::String>();
    };
    // The strings are created before the table is begun, because FlatBuffers does not allow a
    // string to be built while a table is under construction.
    const auto id = text(t.Id);
    const auto code = text(t.CodeName);
    const auto name = text(t.DisplayName);
    const auto instance = text(t.InstanceId);
    builder.Finish(fbs::room::CreateRoomAddress(builder, id, t.Type, code, name, instance));
    // The bytes are copied out because the builder frees its buffer when this function returns.
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

RoomAddress Read(const Table& t, Opt destination = std::nullopt) {
    // This buffer is gone once the function returns, while the tests go on using the address. They
    // hold only if the address keeps its own strings.
    const auto bytes = Write(t);
    return RoomAddress(*flatbuffers::GetRoot<fbs::room::RoomAddress>(bytes.data()), destination);
}

// The address as it comes back from its own wire form.
Table RoundTrip(const RoomAddress& address) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(address.Serialize(builder));
    const auto* table = flatbuffers::GetRoot<fbs::room::RoomAddress>(builder.GetBufferPointer());
    // Keeps a missing field apart from a present one: a null pointer becomes an unset optional and
    // anything else is copied out of the builder's buffer before it is freed.
    auto text = [](const flatbuffers::String* s) { return s ? Opt(s->str()) : std::nullopt; };
    return {text(table->id()), table->type(), text(table->code_name()), text(table->display_name()),
            text(table->instance_id())};
}

// A table may carry both an id and a code name. The code name then decides the type and the value,
// and the id survives as the raw id. That raw id is what lets the address for "lobby" match a
// plain id address of "r-1" with the same room type.
TEST(RoomAddressTest, ACodeNameWinsOverTheIdWhichStaysAsTheRawId) {
    const auto address = Read({.Id = "r-1", .Type = RoomType::Quillmar, .CodeName = "lobby", .DisplayName = "Lobby"},
                              std::string("door"));
    EXPECT_TRUE(address.IsCodeName());
    EXPECT_EQ(address.Value(), "lobby");
    EXPECT_EQ(address.RawRoomId(), "r-1");
    EXPECT_EQ(address.Name(), "Lobby");
    EXPECT_EQ(address.DestinationId(), "door");
    EXPECT_EQ(address.RoomType(), RoomType::Quillmar);
    const RoomAddress idAddress(RoomAddressType::RoomId, std::string("r-1"), std::nullopt, std::nullopt,
                                RoomType::Quillmar);
    EXPECT_TRUE(address.IsSameRoom(&idAddress))
        << "the server's code-name address is the same room as an id address of it";

    // Without a code name the id fills both roles, so the value and the raw id are both "r-2".
    const auto byId = Read({.Id = "r-2"});
    EXPECT_TRUE(byId.IsRoomId());
    EXPECT_EQ(byId.Value(), "r-2");
    EXPECT_EQ(byId.RawRoomId(), "r-2");
    EXPECT_FALSE(byId.Name());
}

TEST(RoomAddressTest, AnEmptyInstanceIdReadsAsNone) {
    EXPECT_FALSE(Read({.Id = "w", .Type = RoomType::ThreeD, .InstanceId = ""}).InstanceId());
    // The second read shows that the field itself is carried through, so the missing instance
    // above comes from how the address treats the stored value.
    EXPECT_EQ(Read({.Id = "w", .Type = RoomType::ThreeD, .InstanceId = "i-1"}).InstanceId(), "i-1");
}

TEST(RoomAddressTest, WorldsAreTheTwoThreeDTypes) {
    // Pairs each room type with its expected answer. A type added to the enum is covered only once
    // it gets a row here.
    for (auto [type, world] : std::vector<std::pair<RoomType, bool>>{
             {RoomType::Iso, false}, {RoomType::Quillmar, false}, {RoomType::ThreeD, true},
             {RoomType::ThreeDPrivate, true}}) {
        EXPECT_EQ(RoomAddress(RoomAddressType::RoomId, std::string("x"), std::nullopt, std::nullopt, type).IsWorld(),
                  world)
            << static_cast<int>(type);
    }
}

// The two comparisons look at different things. Equality covers address type, value, name and
// destination; IsSameRoom goes by the room and its room type and passes over name and instance.
// Each address below differs from the first in a chosen property, to show which comparison notices
// it.
TEST(RoomAddressTest, EqualityIgnoresRoomTypeAndInstanceWhileSameRoomNeedsTheRoomType) {
    const RoomAddress a(RoomAddressType::RoomId, std::string("w-1"), std::string("Park"), std::nullopt,
                        RoomType::ThreeD, std::string("i-1"));
    const RoomAddress otherInstance(RoomAddressType::RoomId, std::string("w-1"), std::string("Park"), std::nullopt,
                                    RoomType::ThreeD, std::string("i-2"));
    // This constructor copies an address under another room type and drops the instance on the
    // way, unlike the plain copy checked at the end.
    const RoomAddress otherType(a, RoomType::ThreeDPrivate);
    EXPECT_TRUE(a == otherInstance);
    EXPECT_TRUE(a.IsSameRoom(&otherInstance));
    EXPECT_TRUE(a == otherType);
    EXPECT_FALSE(a.IsSameRoom(&otherType));
    EXPECT_FALSE(otherType.InstanceId()) << "another room type is another instance";
    EXPECT_FALSE(a.IsSameRoom(nullptr));

    // Has no instance at all, so its match with the first address also shows that "i-1" against
    // none does not part two addresses of a room.
    const RoomAddress renamed(RoomAddressType::RoomId, std::string("w-1"), std::string("Garden"), std::nullopt,
                              RoomType::ThreeD);
    EXPECT_FALSE(a == renamed);
    EXPECT_TRUE(a.IsSameRoom(&renamed));
    const RoomAddress elsewhere(RoomAddressType::RoomId, std::string("w-1"), std::string("Park"),
                                std::string("room-2"), RoomType::ThreeD);
    EXPECT_FALSE(a == elsewhere) << "the destination counts";
    const RoomAddress user(RoomAddressType::UserId, std::string("w-1"), std::string("Park"), std::nullopt,
                           RoomType::ThreeD);
    EXPECT_FALSE(a == user) << "the type counts";
    EXPECT_TRUE(RoomAddress(a) == a);
    EXPECT_EQ(RoomAddress(a).InstanceId(), "i-1") << "a plain copy keeps the instance";
}

TEST(RoomAddressTest, TextFormsNameTheTypeAndJoinTheInstance) {
    const RoomAddress world(RoomAddressType::RoomId, std::string("w-1"), std::string("Park"), std::nullopt,
                            RoomType::ThreeD, std::string("i-9"));
    // The text is the name, a space, then type and value in brackets; the joined ids are the value
    // and the instance with a colon between them.
    EXPECT_EQ(world.ToString(), "Park (RoomId:w-1)");
    EXPECT_EQ(world.ConcatenatedIds(), "w-1:i-9");
    const RoomAddress noInstance(RoomAddressType::RoomId, std::string("w-1"), std::nullopt, std::nullopt,
                                 RoomType::ThreeD, std::string(""));
    EXPECT_EQ(noInstance.ConcatenatedIds(), "w-1");
    EXPECT_EQ(noInstance.ToString(), " (RoomId:w-1)") << "no name leaves the front empty";
    EXPECT_EQ(RoomAddress(RoomAddressType::UserId, std::string("u-1")).ToString(), " (UserId:u-1)");
    // The text shows the code name, although the address also holds "r" as its raw id.
    EXPECT_EQ(Read({.Id = "r", .CodeName = "hall"}).ToString(), " (CodeName:hall)");

    // Removal changes the address in place, so it works on a copy. The colon goes together with
    // the instance: "w-1:i-9" becomes "w-1".
    RoomAddress removable = world;
    removable.RemoveInstanceID();
    EXPECT_EQ(removable.ConcatenatedIds(), "w-1");
}

// The conversion changes the address itself and also returns it, so one check reads the result and
// the next reads the object. The type becomes a room id even when there is no raw id to take,
// which leaves an address without a value.
TEST(RoomAddressTest, ConvertingToAnIdAddressTakesTheRawIdOrNone) {
    auto code = Read({.Id = "r-5", .CodeName = "hall"});
    EXPECT_EQ(code.ConvertToIdAddress().Value(), "r-5");
    EXPECT_TRUE(code.IsRoomId());

    RoomAddress user(RoomAddressType::UserId, std::string("u-1"));
    EXPECT_FALSE(user.RawRoomId());
    user.ConvertToIdAddress();
    EXPECT_TRUE(user.IsRoomId());
    EXPECT_FALSE(user.Value()) << "no raw id behind a user address";
}

// The address type picks the field the value goes to: a room id fills the id, a code name fills
// the code name, and a user id fills neither. The raw id behind a code name is not written, so
// "r-1" is gone from the second case.
TEST(RoomAddressTest, SerializingWritesTheValueByTypeAndAnInstanceOnlyForWorlds) {
    struct Case {
        const char* what;
        RoomAddress address;
        // A field left unset here must be absent from the written table, so each case also states
        // what may not be sent.
        Table expected;
    };
    const std::vector<Case> cases = {
        {"room id", RoomAddress(RoomAddressType::RoomId, std::string("r-1"), std::string("Den")),
         {.Id = "r-1", .DisplayName = "Den"}},
        {"code name", Read({.Id = "r-1", .Type = RoomType::Quillmar, .CodeName = "den"}),
         {.Type = RoomType::Quillmar, .CodeName = "den"}},
        {"user id", RoomAddress(RoomAddressType::UserId, std::string("u-1"), std::string("Home")),
         {.DisplayName = "Home"}},
        {"2D room with an instance",
         RoomAddress(RoomAddressType::RoomId, std::string("r-1"), std::nullopt, std::nullopt, RoomType::Quillmar,
                     std::string("i-1")),
         {.Id = "r-1", .Type = RoomType::Quillmar}},
        {"world with an instance",
         RoomAddress(RoomAddressType::RoomId, std::string("w-1"), std::nullopt, std::nullopt, RoomType::ThreeDPrivate,
                     std::string("i-1")),
         {.Id = "w-1", .Type = RoomType::ThreeDPrivate, .InstanceId = "i-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto written = RoundTrip(c.address);
        // Compared field by field, since Table has no equality operator and a failure then names
        // the field.
        EXPECT_EQ(written.Id, c.expected.Id);
        EXPECT_EQ(written.Type, c.expected.Type);
        EXPECT_EQ(written.CodeName, c.expected.CodeName);
        EXPECT_EQ(written.DisplayName, c.expected.DisplayName);
        EXPECT_EQ(written.InstanceId, c.expected.InstanceId);
    }
}

TEST(RoomAddressTest, TheFullConstructorSetsAllSevenProperties) {
    // Every text is different, so two swapped parameters would show up. The raw id is given
    // directly here and need not match the value. Reading from a copy checks the copy constructor
    // as well.
    const RoomAddress address(std::string("v"), RoomAddressType::CodeName, RoomType::ThreeD, std::string("n"),
                              std::string("i"), std::string("d"), std::string("raw"));
    const RoomAddress copy(address);
    EXPECT_EQ(copy.Value(), "v");
    EXPECT_EQ(copy.Type(), RoomAddressType::CodeName);
    EXPECT_EQ(copy.RoomType(), RoomType::ThreeD);
    EXPECT_EQ(copy.Name(), "n");
    EXPECT_EQ(copy.InstanceId(), "i");
    EXPECT_EQ(copy.DestinationId(), "d");
    EXPECT_EQ(copy.RawRoomId(), "raw");
    EXPECT_FALSE(RoomAddress(RoomAddressType::CodeName, std::string("c")).RawRoomId())
        << "only a room-id value is its own raw id";
}

}  // namespace
}  // namespace ql
