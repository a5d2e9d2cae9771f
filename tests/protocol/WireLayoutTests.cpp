// The fixtures are compiled with our own schemas, so a field at a wrong slot
// reads back as consistently as a right one. These tests hold every schema
// against pins written from the protocol's tables instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "WirePins.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::WirePins;

// The build supplies the three directories as macros. A schema has the same base name in each of
// them, for example Socket.fbs, Socket.bfbs and Socket.txt.
const fs::path kSchemaDir = QL_PROTOCOL_SCHEMA_DIR;
const fs::path kReflectionDir = QL_PROTOCOL_REFLECTION_DIR;
const fs::path kPinDir = QL_PROTOCOL_WIRE_PINS_DIR;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists one directory without descending into it. The extension includes its dot, so ".fbs" does
// not match a .bfbs file.
std::vector<std::string> StemsIn(const fs::path& dir, const std::string& extension) {
    std::vector<std::string> stems;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension)
            stems.push_back(entry.path().stem().string());
    // Directory iteration has no specified order; sorting is what makes two of these lists
    // comparable with ==.
    std::sort(stems.begin(), stems.end());
    return stems;
}

std::vector<std::string> SchemaNames() {
    return StemsIn(kSchemaDir, ".fbs");
}

// A verified reflection schema, kept with its bytes.
class Reflection {
public:
    // Reads the file into the member first, so that the verifier and all later accessors work on
    // bytes this object owns.
    explicit Reflection(const std::string& schema) : _bytes(ReadFile(kReflectionDir / (schema + ".bfbs"))) {
        // GetSchema merely casts the bytes, so the verification has to happen before the first
        // access. A damaged file throws here.
        flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(_bytes.data()), _bytes.size());
        if (!reflection::VerifySchemaBuffer(verifier))
            throw std::runtime_error(schema + ".bfbs is no reflection schema");
    }
    // The result points into _bytes and is valid only as long as this object lives.
    const reflection::Schema& operator*() const { return *reflection::GetSchema(_bytes.data()); }

private:
    std::string _bytes;
};

// Every pin file; `replaced` stands in for one file's text.
WirePins LoadPins(const std::string& replacedFile = {}, const std::string& replacement = {}) {
    // All files go into one set even when a single schema is compared, because pins refer to types
    // in other files: a default in Entity is a member of an enum from Geometry.
    WirePins pins;
    // With the default arguments no stem equals the empty name, so each file is read from disk.
    for (const std::string& file : StemsIn(kPinDir, ".txt"))
        pins.Add(file, file == replacedFile ? replacement : ReadFile(kPinDir / (file + ".txt")));
    return pins;
}

// Puts each problem on an indented line of its own; an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& problems) {
    std::string out;
    for (const auto& p : problems)
        out += "\n  " + p;
    return out;
}

// Whole lists are compared, so a leftover pin or reflection file without a schema fails just as a
// missing one does.
TEST(WireLayoutTest, EverySchemaHasPinsAndEveryPinFileASchema) {
    EXPECT_EQ(StemsIn(kPinDir, ".txt"), SchemaNames());
    EXPECT_EQ(StemsIn(kReflectionDir, ".bfbs"), SchemaNames());
}

// The parameter is a schema's base name, such as "Socket".
class SchemaWireLayoutTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SchemaWireLayoutTest, MatchesThePinnedSlotsTypesDefaultsAndTags) {
    // Static, so the pin files are parsed once and shared by the tests of all schemas in this
    // process.
    static const WirePins pins = LoadPins();
    const Reflection schema(GetParam());
    const auto problems = pins.Compare(GetParam(), *schema);
    EXPECT_TRUE(problems.empty()) << GetParam() << ".fbs disagrees with its pins:" << Lines(problems);
}

// The names are read from the schema directory before the tests run, so a new .fbs file gets its
// test without an edit here. They double as test name suffixes, for which GoogleTest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Schemas, SchemaWireLayoutTest, ::testing::ValuesIn(SchemaNames()),
                         [](const auto& info) { return info.param; });

// The comparison itself: each edit of a pin file (which the reflection schema
// cannot follow) must come back as the one sentence that names it.
TEST(WirePinsTest, EveryKindOfDisagreementIsReported) {
    // Within file's pins, from is replaced by to, and expected is the sentence that must result.
    struct Case {
        std::string file, from, to, expected;
    };
    const std::string socket = "fbs.networking.socket.";
    // The sentences show how pins are read. Type aliases are normalised, so uint16 is reported as
    // ushort. Enum defaults are resolved to numbers: BackLeft becomes 3 against the schema's 0. A
    // union occupies two slots with its tag directly before the value, so Content pinned at 4
    // makes the comparison look for a tag in slot 3.
    const std::vector<Case> cases{
        {"Socket", "  1 Spectating bool = false\n  2 InstanceId string\n",
         "  1 InstanceId string\n  2 Spectating bool = false\n",
         socket + "KeepAliveEvent slot 1: the schema has spectating where InstanceId is pinned"},
        {"Socket", "3 Sequence uint32 = 0", "3 Sequence uint16 = 0",
         socket + "ServerMessage slot 3: Sequence is uint in the schema, ushort pinned"},
        {"Socket", "1 Type ServerServiceType = 0", "1 Type ClientServiceType = 0",
         socket + "ServerMessage slot 1: Type is " + socket + "ServerServiceType in the schema, " + socket +
             "ClientServiceType pinned"},
        {"Socket", "2 Payload [ubyte] required", "2 Payload [ubyte]",
         socket + "ClientMessage slot 2: Payload is required in the schema but not in the pins"},
        {"Socket", "2 Payload [ubyte] server-required", "2 Payload [ubyte] required",
         socket + "ServerMessage slot 2: Payload is required in the pins but not in the schema"},
        {"Socket", "2 Payload [ubyte] required", "2 Payload [ubite] required",
         socket + "ClientMessage slot 2: unknown type [ubite]"},
        {"Socket", "  3 Sequence uint32 = 0\n", "",
         socket + "ServerMessage slot 3: the schema has sequence, which is not pinned"},
        {"Socket", "  2 InstanceId string\n", "  2 InstanceId string\n  3 RoomName string\n",
         socket + "KeepAliveEvent slot 3: RoomName pinned, the schema has no field there"},
        {"Socket", "table fbs.networking.socket.KeepAliveEvent\n", "table fbs.networking.socket.Pong\n",
         "table " + socket + "KeepAliveEvent is not pinned"},
        {"Socket", "table fbs.networking.socket.KeepAliveEvent\n", "table fbs.networking.socket.Pong\n",
         socket + "Pong is pinned but not declared in Socket.fbs"},
        {"Socket", "  Room 10\n", "  Room 7\n",
         socket + "ServerServiceType.Room is 10 in the schema, 7 pinned"},
        {"Socket", "  World 16\n", "", socket + "ServerServiceType.World (16) is not pinned"},
        {"Socket", "  World 16\n", "  World 16\n  Chess 17\n",
         socket + "ServerServiceType.Chess pinned, not in the schema"},
        {"Networking", "0 Version uint32 = 131", "0 Version uint32 = 130",
         "fbs.APIVersion slot 0: Version defaults to 131 in the schema, 130 pinned"},
        {"Geometry", "enum fbs.geometry.IsoDirection byte", "enum fbs.geometry.IsoDirection ubyte",
         "fbs.geometry.IsoDirection is byte in the schema, ubyte pinned"},
        {"Entity", "= FrontRight", "= BackLeft",
         "fbs.entity.RenderState slot 1: IsoDirection defaults to 0 in the schema, 3 pinned"},
        {"Entity", "= FrontRight", "= FrontCentre",
         "fbs.entity.RenderState slot 1: default FrontCentre is no member of fbs.geometry.IsoDirection"},
        {"Asset", "1 Versions [AssetVersion]", "1 reserved",
         "fbs.asset.AssetInfo slot 1: reserved pinned, the schema has versions"},
        {"Asset", "  0 reserved\n", "  0 Kind uint\n",
         "fbs.asset.AssetInfo slot 0: reserved_0 is deprecated in the schema"},
        {"Room", "socket_KeepAliveEvent 3", "socket_KeepAliveEvent 4",
         socket + "room.AnyClientContent.socket_KeepAliveEvent is 3 in the schema, 4 pinned"},
        {"Room", "room_VWChatEvent 5 fbs.networking.socket.room.VWChatEvent",
         "room_VWChatEvent 5 fbs.networking.socket.room.LeaveCurrentRoomEvent",
         socket + "room.iso.AnyServerContent.room_VWChatEvent carries " + socket +
             "room.VWChatEvent in the schema, " + socket + "room.LeaveCurrentRoomEvent pinned"},
        {"Http", "5 Content fbs.user.AnyRegistrationType", "4 Content fbs.user.AnyRegistrationType",
         "fbs.networking.http.CreateUserRequest slot 4: the schema has no tag of "
         "fbs.user.AnyRegistrationType in slot 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ": '" + c.from + "' -> '" + c.to + "'");
        std::string text = ReadFile(kPinDir / (c.file + ".txt"));
        // Finds the first match only, so from has to be specific enough to hit the intended row.
        const auto at = text.find(c.from);
        // Without this check, a case whose text is gone would leave nothing to edit. ASSERT ends
        // the whole test, so later cases do not run.
        ASSERT_NE(at, std::string::npos) << "the case no longer matches its pin file";
        text.replace(at, c.from.size(), c.to);
        // Both the pins and the reflection are temporaries that live until the end of this
        // statement, long enough for Compare to use them.
        const auto problems = LoadPins(c.file, text).Compare(c.file, *Reflection(c.file));
        // Contains, not equality, because one edit may cause several problems: renaming
        // KeepAliveEvent to Pong reports both an unpinned table and an undeclared one.
        EXPECT_THAT(problems, ::testing::Contains(c.expected)) << Lines(problems);
    }
}

TEST(WirePinsTest, MalformedLinesNameTheirFileAndLine) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  0 Id string\n", "Test:1: a row before any declaration"},
        {"table a.B\n  zero Id string\n", "Test:2: expected a slot number, not 'zero'"},
        {"table a.B\n  0 Id string\n  0 Name string\n", "Test:3: slot 0 is pinned twice"},
        {"table a.B\n  0 Id\n", "Test:2: expected '<slot> <Field> <type>' or '<slot> reserved'"},
        {"table a.B\n  0 Id string optional\n", "Test:2: unexpected 'optional'"},
        {"table a.B\n  0 Count int =\n", "Test:2: '=' without a default"},
        {"enum a.E\n", "Test:1: expected 'table <name>', 'union <name>' or 'enum <name> <type>'"},
        {"enum a.E float\n", "Test:1: an enum needs an integer type, not 'float'"},
        {"enum a.E ubyte\n  One one\n", "Test:2: expected a number, not 'one'"},
        {"union a.U\n  One 1\n  One 2\n", "Test:3: One is pinned twice"},
        {"table a.B\n# a comment\ntable a.B\n", "Test:3: a.B is already pinned in Test"},
    };
    for (const auto& [text, expected] : cases) {
        // Starts empty for each case, since a.B declared by an earlier one would otherwise count
        // as already pinned.
        WirePins pins;
        // Catches by hand because the exact message matters, not just the exception type.
        try {
            pins.Add("Test", text);
            ADD_FAILURE() << "accepted:\n" << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

}  // namespace
}  // namespace ql
