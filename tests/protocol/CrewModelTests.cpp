/*
 * Checks how crew tables are read and written, working either on stored binary fixtures or on
 * buffers built inside a test. Bytes pass through VerifiedBuffer::Open first, then the tests look
 * at the raw table accessors or at the helpers on top: ReadProfileCrew, ReadMemberUser,
 * CrewPermissions::Read and ReadCrewFlag. Absent fields get as much attention as present ones,
 * since a bare table must still read without failing. Flag colours are text on the wire and
 * FlagColor values in code, so parsing, formatting and the fallback to white are tested separately
 * before whole flags are read and written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/crew/CrewFlag.h"
#include "protocol/crew/CrewReaders.h"

namespace ql {
namespace {

namespace fc = fbs::crew;
using crew::FlagColor;

// An absent string field comes back from FlatBuffers as a null pointer. Turning it into a marker
// text makes a comparison fail with a readable message instead of crashing the test run.
std::string Str(const flatbuffers::String* s) {
    return s == nullptr ? "<absent>" : s->str();
}

// Keeps the loaded bytes together with the buffer opened on them, so a test can write full->rank()
// and reach the root table directly.
template <class T>
struct Fixture {
    // Must stay declared before buffer: members are initialised in declaration order, and buffer
    // is opened on these bytes.
    std::vector<uint8_t> bytes;
    VerifiedBuffer<T> buffer;
    explicit Fixture(const std::string& name)
        : bytes(test::LoadFixture(name + ".bin")), buffer(VerifiedBuffer<T>::Open(bytes, name.c_str())) {}
    const T* operator->() const { return buffer.Root(); }
    const T& operator*() const { return *buffer.Root(); }
};

// Also the colour that ReadCrewFlag falls back to, so many expectations below rest on it.
constexpr FlagColor kWhite{255, 255, 255};
constexpr FlagColor kRed{255, 0, 0};

TEST(CrewModelTest, SessionMetadataCarriesTheLocalCrewAndRank) {
    const Fixture<fc::CrewSessionMetadata> full("crew_session_full");
    EXPECT_EQ(full->rank(), fc::CrewRank::Founder);
    const auto* owls = full->crew();
    // ASSERT rather than EXPECT, because the lines that follow dereference the pointer and the
    // test has to stop here when it is null.
    ASSERT_NE(owls, nullptr);
    EXPECT_EQ(Str(owls->id()), "crew-1");
    EXPECT_EQ(Str(owls->name()), "Owls");
    // The member count lies above the maximum on the next line. The accessors hand on both numbers
    // as they are and do not compare them.
    EXPECT_EQ(owls->num_members(), 255);
    EXPECT_EQ(owls->max_members(), 30);
    EXPECT_TRUE(owls->open());
    const auto* flag = owls->flag();
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->pattern(), 7);
    ASSERT_EQ(flag->pattern_colors()->size(), 3u);
    EXPECT_EQ(Str(flag->emblem()), "eagle");
    EXPECT_EQ(Str(flag->emblem_color()), "#ABCDEF");

    // Every table there, none with a field.
    const Fixture<fc::CrewSessionMetadata> bare("crew_session_bare");
    // With no field stored, scalars read as their default (NONE, 0, false), while strings and
    // vectors read as null. Callers therefore need a null check for the second group only.
    EXPECT_EQ(bare->rank(), fc::CrewRank::NONE);
    EXPECT_EQ(bare->crew()->id(), nullptr);
    EXPECT_EQ(bare->crew()->name(), nullptr);
    EXPECT_EQ(bare->crew()->num_members(), 0);
    EXPECT_EQ(bare->crew()->max_members(), 0);
    EXPECT_FALSE(bare->crew()->open());
    EXPECT_EQ(bare->crew()->flag()->pattern(), 0);
    EXPECT_EQ(bare->crew()->flag()->pattern_colors(), nullptr);
    EXPECT_EQ(bare->crew()->flag()->emblem(), nullptr);
    EXPECT_EQ(bare->crew()->flag()->emblem_color(), nullptr);

    // No crew, and still a rank to apply.
    const Fixture<fc::CrewSessionMetadata> noCrew("crew_session_no_crew");
    EXPECT_EQ(noCrew->crew(), nullptr);
    EXPECT_EQ(noCrew->rank(), fc::CrewRank::Invited);
}

TEST(CrewModelTest, ProfileAndMemberNeedTheirCrewAndUser) {
    const Fixture<fc::CrewProfile> profile("crew_profile_full");
    EXPECT_EQ(Str(crew::ReadProfileCrew(*profile).name()), "Owls");
    EXPECT_EQ(Str(profile->description()), "We fly at night.");
    EXPECT_EQ(profile->rank(), fc::CrewRank::Admin);
    EXPECT_EQ(profile->created_at(), 1700000000);
    // 65535 is the top of the unsigned 16-bit range. Read through a signed 16-bit type it would
    // come out as -1 and fail here.
    EXPECT_EQ(profile->pending_join_requests_count(), 65535);
    EXPECT_EQ(Str(profile->description_language()), "en");

    const Fixture<fc::CrewProfile> bare("crew_profile_bare");
    // This profile does have a crew, otherwise the reader would throw. The crew just has no flag,
    // and that is not refused.
    EXPECT_EQ(crew::ReadProfileCrew(*bare).flag(), nullptr);
    EXPECT_EQ(bare->description(), nullptr);
    EXPECT_EQ(bare->permissions(), nullptr);
    EXPECT_EQ(bare->rank(), fc::CrewRank::NONE);
    EXPECT_EQ(bare->created_at(), 0);
    EXPECT_EQ(bare->pending_join_requests_count(), 0);
    EXPECT_EQ(bare->description_language(), nullptr);

    const Fixture<fc::CrewMember> member("crew_member_full");
    EXPECT_EQ(Str(crew::ReadMemberUser(*member).username()), "bo");
    EXPECT_EQ(member->rank(), fc::CrewRank::Senior);

    // Both buffers open without an exception, so a missing crew or user passes verification. It is
    // the reader that refuses it, later.
    const Fixture<fc::CrewProfile> orphan("crew_profile_no_crew");
    const Fixture<fc::CrewMember> nobody("crew_member_no_user");
    // The lambdas delay each read until the try block below. They capture by reference, which
    // works because they run while orphan and nobody are still in scope.
    const std::pair<std::function<void()>, const char*> refusals[] = {
        {[&] { crew::ReadProfileCrew(*orphan); }, "CrewProfile has no Crew."},
        {[&] { crew::ReadMemberUser(*nobody); }, "CrewMember has no User."},
    };
    for (const auto& [read, message] : refusals) {
        try {
            read();
            // Reached only if the read did not throw. ADD_FAILURE records the failure without
            // throwing or returning, so the loop still goes on to the next case.
            ADD_FAILURE() << "read: " << message;
        } catch (const ProtocolException& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

// Ranks compare by value from Member up.
TEST(CrewModelTest, RanksRiseWithTheirValue) {
    // Comparing neighbours is enough: Member < Senior < Admin < Founder follows from the three
    // checks. Renumbering the enum out of this order would break code that compares ranks.
    EXPECT_LT(fc::CrewRank::Member, fc::CrewRank::Senior);
    EXPECT_LT(fc::CrewRank::Senior, fc::CrewRank::Admin);
    EXPECT_LT(fc::CrewRank::Admin, fc::CrewRank::Founder);
}

TEST(CrewPermissionsTest, ReadAsASet) {
    const Fixture<fc::CrewProfile> profile("crew_profile_full");
    const auto granted = crew::CrewPermissions::Read(*profile);
    EXPECT_FALSE(granted.Empty());
    EXPECT_TRUE(granted.Has(fc::CrewPermission::EditInfo));
    // The refused permissions are checked as well, so a Has that answered true to everything would
    // not pass.
    EXPECT_FALSE(granted.Has(fc::CrewPermission::Promote));
    EXPECT_TRUE(granted.Has(fc::CrewPermission::Kick));
    EXPECT_FALSE(granted.Has(fc::CrewPermission::Disband));
    EXPECT_TRUE(granted.Has(fc::CrewPermission::CreateRoom));

    const Fixture<fc::CrewProfile> bare("crew_profile_bare");
    const auto none = crew::CrewPermissions::Read(*bare);
    EXPECT_TRUE(none.Empty());
    for (int p = 0; p <= 4; ++p)
        EXPECT_FALSE(none.Has(static_cast<fc::CrewPermission>(p))) << p;

    // Values of a newer server, repeated ones and negative ones.
    flatbuffers::FlatBufferBuilder builder;
    // Raw int8_t values are used so that numbers without an enumerator can be put on the wire.
    const std::vector<int8_t> raw{3, 9, -1, 3, 7};
    // The vector has to be finished before the table builder starts, as FlatBuffers does not allow
    // one object to be built inside another.
    const auto values = builder.CreateVector(raw);
    fc::CrewProfileBuilder table(builder);
    // Only the offset's type changes here, not the data. This relies on the enum being stored as
    // one byte per element, like int8_t.
    table.add_permissions(flatbuffers::Offset<flatbuffers::Vector<fc::CrewPermission>>(values.o));
    builder.Finish(table.Finish());
    const auto odd = VerifiedBuffer<fc::CrewProfile>::Open(
        std::span(builder.GetBufferPointer(), builder.GetSize()), "profile");
    const auto read = crew::CrewPermissions::Read(*odd.Root());
    // Of the raw values 3, 9, -1, 3 and 7, only 3 (Disband) is reported. Its repetition makes no
    // difference, and the unknown values are dropped without spoiling the rest.
    EXPECT_TRUE(read.Has(fc::CrewPermission::Disband));
    EXPECT_FALSE(read.Has(fc::CrewPermission::EditInfo));
    EXPECT_FALSE(read.Has(static_cast<fc::CrewPermission>(9)));
    EXPECT_FALSE(read.Has(static_cast<fc::CrewPermission>(-1)));
    EXPECT_FALSE(read.Has(static_cast<fc::CrewPermission>(7)));
}

TEST(CrewFlagTest, HtmlColors) {
    struct Case {
        const char* text;
        std::optional<FlagColor> expected;
    };
    // Three or four digits are doubled, so #1a2 becomes 11 AA 22. A fourth or eighth digit group
    // is alpha and is dropped: #FF00 is therefore F, F, 0 plus alpha 0, giving FF FF 00, not a
    // cut-off six-digit colour. Other lengths are refused, as are stray spaces and names that
    // match only in part.
    const Case cases[] = {
        {"#FF0000", kRed},
        {"#ff0000", kRed},
        {"#F00", kRed},
        {"#F00A", kRed},
        {"#FF000080", kRed},
        {"#ABCDEF", FlagColor{0xAB, 0xCD, 0xEF}},
        {"#1a2", FlagColor{0x11, 0xAA, 0x22}},
        {"red", kRed},
        {"NAVY", FlagColor{0, 0, 0x80}},
        {"Silver", FlagColor{0xC0, 0xC0, 0xC0}},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#FF", std::nullopt},
        {"#FF00", FlagColor{0xFF, 0xFF, 0x00}},
        {"#FF000", std::nullopt},
        {"#FF00000", std::nullopt},
        {"#FF0000000", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#FF000G", std::nullopt},
        {"FF0000", std::nullopt},
        {"#FF0000 ", std::nullopt},
        {" red", std::nullopt},
        {"redd", std::nullopt},
        {"rgb(255,0,0)", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crew::ParseHtmlColor(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(CrewFlagTest, ColorsAreWrittenAsHashAndSixUpperCaseDigits) {
    // The value {1, 2, 3} guards the zero padding: without it the text would be #123, which parses
    // as 11 22 33.
    const std::pair<FlagColor, const char*> cases[] = {
        {kRed, "#FF0000"},
        {{0, 0, 0}, "#000000"},
        {{0xAB, 0xCD, 0xEF}, "#ABCDEF"},
        {{1, 2, 3}, "#010203"},
        {kWhite, "#FFFFFF"},
    };
    for (const auto& [color, text] : cases) {
        EXPECT_EQ(crew::FormatFlagColor(color), text);
        EXPECT_EQ(crew::ParseHtmlColor(crew::FormatFlagColor(color)), color) << text;
    }
}

// Builds a flag as a server would, with the colours given (nullptr: no
// vector at all; "<none>" as the emblem colour: absent).
std::vector<uint8_t> ServerFlag(const std::vector<std::string>* colors, const char* emblemColor) {
    flatbuffers::FlatBufferBuilder builder;
    // A default offset is 0, which the generated create function treats as a field to leave out.
    // That is how a null colors ends up as no vector, unlike an empty list, which is stored as a
    // vector of length zero.
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>> vector;
    if (colors != nullptr)
        vector = builder.CreateVectorOfStrings(*colors);
    const auto emblem = std::string(emblemColor) == "<none>" ? 0 : builder.CreateString(emblemColor).o;
    // The emblem string is created while the arguments are evaluated, so it is complete before the
    // table itself is started.
    builder.Finish(fc::CreateCrewFlag(builder, 2, vector, builder.CreateString("stars"),
                                      flatbuffers::Offset<flatbuffers::String>(emblem)));
    // Copied out because the builder frees its memory when this function returns.
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

TEST(CrewFlagTest, MissingOrUnparsableColorsReadAsWhite) {
    const std::vector<std::string> one{"#00FF00"};
    const std::vector<std::string> none;
    const std::vector<std::string> broken{"#XYZ", "teal"};
    const std::vector<std::string> three{"#FF0000", "#00FF00", "#0000FF"};
    struct Case {
        const char* name;
        const std::vector<std::string>* colors;
        const char* emblemColor;
        FlagColor base, pattern, emblem;
    };
    // Each colour falls back on its own. In the unparsable base case, #XYZ turns the base white,
    // yet teal after it still gives the pattern {0, 0x80, 0x80}.
    const Case cases[] = {
        {"one colour: the base", &one, "#000000", {0, 255, 0}, kWhite, {0, 0, 0}},
        {"empty vector", &none, "<none>", kWhite, kWhite, kWhite},
        {"no vector", nullptr, "#f00", kWhite, kWhite, kRed},
        {"unparsable base", &broken, "blue?", kWhite, {0, 0x80, 0x80}, kWhite},
        {"a third colour is ignored", &three, "", kRed, {0, 255, 0}, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held in a named variable so the bytes outlive the buffer opened on them in the next
        // line.
        const auto bytes = ServerFlag(c.colors, c.emblemColor);
        const auto flag = VerifiedBuffer<fc::CrewFlag>::Open(bytes, "flag");
        const auto design = crew::ReadCrewFlag(*flag.Root());
        EXPECT_EQ(design.Pattern, 2);
        EXPECT_EQ(design.Emblem, "stars");
        EXPECT_EQ(design.BaseColor, c.base);
        EXPECT_EQ(design.PatternColor, c.pattern);
        EXPECT_EQ(design.EmblemColor, c.emblem);
    }
}

TEST(CrewFlagTest, FixtureFlagReads) {
    const Fixture<fc::CrewSessionMetadata> full("crew_session_full");
    const auto design = crew::ReadCrewFlag(*full->crew()->flag());
    EXPECT_EQ(design.Pattern, 7);
    EXPECT_EQ(design.BaseColor, kRed);
    // The fixture stores three pattern colours; the first becomes the base, the second the
    // pattern, and the third has no place in the design.
    EXPECT_EQ(design.PatternColor, (FlagColor{0, 255, 0}));
    EXPECT_EQ(design.Emblem, "eagle");
    EXPECT_EQ(design.EmblemColor, (FlagColor{0xAB, 0xCD, 0xEF}));
    const Fixture<fc::CrewSessionMetadata> bare("crew_session_bare");
    // Ties the two sets of defaults together: a flag with no fields must equal a
    // default-constructed design, so changing the fallback in one place means changing it in the
    // other.
    EXPECT_EQ(crew::ReadCrewFlag(*bare->crew()->flag()), crew::CrewFlagDesign{});
}

// Decoded by flatc, not by our reader: the colours are on the wire as text
// of exactly seven characters, base first.
TEST(CrewFlagTest, WrittenFlagDecodesWithFlatc) {
    // 0x0A and 0x0D have a leading zero, so the pattern colour must come out as #0ABC0D with both
    // zeros kept.
    const crew::CrewFlagDesign design{5, kRed, {0x0A, 0xBC, 0x0D}, "deadchicken", {0x12, 0x34, 0x56}};
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(crew::WriteCrewFlag(builder, design));
    const std::span<const uint8_t> bytes(builder.GetBufferPointer(), builder.GetSize());
    const auto json = test::DecodeWithFlatc(bytes, "Models", "fbs.crew.CrewFlag");
    // The whole object is compared, so an extra or missing field fails too, while the order of the
    // keys does not matter.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"pattern": 5, "pattern_colors": ["#FF0000", "#0ABC0D"],
                                              "emblem": "deadchicken", "emblem_color": "#123456"})"));
    // The same bytes then go back through our own reader, which shows that writing and reading
    // agree with each other.
    const auto flag = VerifiedBuffer<fc::CrewFlag>::Open(bytes, "flag");
    EXPECT_EQ(crew::ReadCrewFlag(*flag.Root()), design);

    // Pattern 0 is the default and is not written; both colours still are.
    flatbuffers::FlatBufferBuilder plain;
    // A black base is all zeros but goes out as the text #000000, so it is not left out the way a
    // zero pattern is.
    plain.Finish(crew::WriteCrewFlag(plain, crew::CrewFlagDesign{0, {0, 0, 0}, kWhite, "arrow", kRed}));
    EXPECT_EQ(test::DecodeWithFlatc(std::span(plain.GetBufferPointer(), plain.GetSize()), "Models",
                                    "fbs.crew.CrewFlag"),
              nlohmann::json::parse(R"({"pattern_colors": ["#000000", "#FFFFFF"], "emblem": "arrow",
                                        "emblem_color": "#FF0000"})"));
}

}  // namespace
}  // namespace ql
