// The room, directory and indicator models: fixtures written by hand and
// converted by flatc, our writers' output decoded by flatc.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/rooms/DirectoryModels.h"
#include "protocol/rooms/IndicatorModels.h"
#include "protocol/rooms/IsoRoomModels.h"
#include "protocol/rooms/RoomModels.h"

namespace ql {
namespace {

namespace room = fbs::room;
namespace directory = fbs::room::directory;
namespace indicator = fbs::room::indicator;
using namespace rooms;

// Points into the given bytes without checking them, so the vector must outlive the returned
// pointer; that is why the tests keep each loaded fixture in a named variable.
template <class T>
const T* Root(const std::vector<uint8_t>& bytes) {
    return flatbuffers::GetRoot<T>(bytes.data());
}

// The null identifier makes the verifier skip the file identifier, so the same bytes can be
// checked as different root types. The empty fixture depends on this.
template <class T>
bool Verifies(const uint8_t* data, size_t size) {
    flatbuffers::Verifier verifier(data, size);
    return verifier.VerifyBuffer<T>(nullptr);
}

// Reads what the client reads of a root, so that the sanitizers see any
// read outside a buffer that passed the verifier.
template <class T>
void ReadAll(const T& table);

template <>
void ReadAll(const room::RoomAddress& address) {
    (void)RoomAddressValue::Read(address);
}
// The helpers called first get the table unguarded and have to cope with absent fields themselves.
// The fields read directly below are each tested for null, since an absent string, table or vector
// comes back as a null pointer. The default time point is enough because the result is thrown
// away.
template <>
void ReadAll(const room::RoomInfo& info) {
    (void)IsBoosted(info);
    (void)IsEventRoom(info);
    (void)Thumbnail(info);
    (void)VoiceChatEnd(info, {});
    if (info.name() != nullptr)
        (void)info.name()->str();
    if (info.address() != nullptr)
        (void)RoomAddressValue::Read(*info.address());
    if (info.owner() != nullptr && info.owner()->username() != nullptr)
        (void)info.owner()->username()->str();
    // Only the vector needs a null test: FlatBuffers vectors of tables hold no null entries, so
    // each user can be dereferenced at once.
    if (info.top_friends() != nullptr)
        for (const auto* user : *info.top_friends())
            (void)user->id();
}
template <>
void ReadAll(const room::ExperienceInvite& invite) {
    if (invite.address() != nullptr)
        (void)RoomAddressValue::Read(*invite.address());
    if (invite.invited_by() != nullptr && invite.invited_by()->user() != nullptr)
        (void)invite.invited_by()->user()->id();
}
template <>
void ReadAll(const room::RoomProfile& profile) {
    // Uses the RoomInfo specialization, which has to stay above this one: C++ does not allow a
    // specialization to be declared after a use that would already have instantiated the template.
    if (profile.info() != nullptr)
        ReadAll(*profile.info());
    if (profile.privileges() != nullptr)
        for (const auto* privilege : *profile.privileges())
            (void)(privilege->user() != nullptr && privilege->user()->id() != nullptr);
    if (profile.room_description() != nullptr)
        (void)profile.room_description()->str();
}
template <>
void ReadAll(const room::TipJar& jar) {
    if (jar.gold_collected() != nullptr)
        (void)jar.gold_collected()->amount();
}
template <>
void ReadAll(const room::TipJarRecentTip& tip) {
    if (tip.message() != nullptr)
        (void)tip.message()->str();
}
template <>
void ReadAll(const room::TipJarTopTipper& tipper) {
    if (tipper.total_tipped() != nullptr)
        (void)tipper.total_tipped()->type();
}
// Goes down through the entries into their rooms and expiring locations, so damage deep inside a
// section is reached too. KindOf is called on each entry before the null tests, which means it
// must accept an entry with nothing in it.
template <>
void ReadAll(const directory::DirectorySection& section) {
    (void)HasNextPage(section);
    if (section.entries() != nullptr)
        for (const auto* entry : *section.entries()) {
            (void)KindOf(*entry);
            if (entry->room() != nullptr)
                ReadAll(*entry->room());
            if (entry->expiring_location() != nullptr)
                (void)KindOf(*entry->expiring_location());
        }
    if (section.filters() != nullptr)
        for (const auto* filter : *section.filters())
            (void)(filter->icon() != nullptr && filter->icon()->size() > 0);
}
template <>
void ReadAll(const directory::DirectorySectionFilter& filter) {
    if (filter.name() != nullptr)
        (void)filter.name()->str();
}
// Both dates are read unguarded, as the empty fixture also comes through here and has neither of
// them.
template <>
void ReadAll(const directory::DirectoryBanner& banner) {
    (void)StartDate(banner);
    (void)EndDate(banner);
    if (banner.entries() != nullptr)
        for (const auto* entry : *banner.entries())
            if (entry->room() != nullptr)
                ReadAll(*entry->room());
}
template <>
void ReadAll(const directory::DirectoryExpiringLocation& location) {
    (void)KindOf(location);
    if (location.room() != nullptr)
        ReadAll(*location.room());
}
template <>
void ReadAll(const directory::DirectoryRoomBanner& banner) {
    (void)BannerTitle(banner);
    // The size test is needed besides the null test: a vector can be present and empty, and Get(0)
    // would then be out of range.
    if (banner.rooms() != nullptr && banner.rooms()->size() > 0)
        ReadAll(*banner.rooms()->Get(0));
}
template <>
void ReadAll(const directory::DirectoryRoomSubcategory& subcategory) {
    if (subcategory.localized_value() != nullptr)
        (void)subcategory.localized_value()->str();
}
// Each content_as_ accessor returns null unless the tag names that member, so at most one of the
// two branches runs for a given indicator.
template <>
void ReadAll(const indicator::Indicator& shown) {
    (void)ShownStatusOf(&shown);
    if (const auto* action = shown.content_as_ActionIndicator()) {
        (void)ActionLink(*action, IndicatorPlace::Furniture, "x");
        // An icon that matches no known name throws, and so does an absent one, which is passed on
        // as an empty text. Both are proper outcomes for a damaged buffer, so the
        // ProtocolException is swallowed; an exception of another type would still fail the test.
        try {
            (void)MatchActionIndicatorType(action->icon() != nullptr ? action->icon()->string_view() : "");
        } catch (const ProtocolException&) {
        }
    }
    if (const auto* grab = shown.content_as_UserGrabIndicator())
        (void)ChooseGrabIndicator(*grab, true);
}
// The user id passed to BoostsOf is one that has boosts in the full fixture, so the comparison
// meets both matching and other entries there.
template <>
void ReadAll(const fbs::room::iso::Room& room) {
    if (room.info() != nullptr)
        ReadAll(*room.info());
    (void)BoostsOf(room, "u-1");
    if (room.furniture() != nullptr)
        for (const auto* piece : *room.furniture())
            (void)(piece->id() != nullptr && piece->id()->size() > 0);
    if (room.local_avatar() != nullptr && room.local_avatar()->username() != nullptr)
        (void)room.local_avatar()->username()->str();
    if (room.backdrop() != nullptr && room.backdrop()->descriptor_id() != nullptr)
        (void)room.backdrop()->descriptor_id()->str();
}
template <>
void ReadAll(const fbs::reaction::Reaction& reaction) {
    if (reaction.users() != nullptr)
        for (const auto* user : *reaction.users())
            (void)user->username();
}

// Hides the root type behind plain function pointers, so that fixtures of different tables can
// share one list and one loop.
struct FixtureRow {
    // Given without the extension; the tests append ".bin" when they load it.
    const char* Name;
    bool (*Verify)(const uint8_t*, size_t);
    // Takes no length and checks nothing, so it may be called only on bytes that Verify has
    // accepted.
    void (*Read)(const uint8_t*);
    // Every slot the client reads or writes, each present in the fixture.
    std::vector<int> Slots;
};

// Binds T into both functions. The lambda captures nothing, which is what lets it convert to the
// plain function pointer the row stores.
template <class T>
FixtureRow Row(const char* name, std::vector<int> slots) {
    return {name, &Verifies<T>, [](const uint8_t* data) { ReadAll(*flatbuffers::GetRoot<T>(data)); },
            std::move(slots)};
}

// Both ends are included and the skipped slots are left out: Range(0, 4) gives five slots, and
// Range(0, 11, {9}) gives 0 to 8, then 10 and 11. A field added to a table is tested only once its
// slot falls inside the range given in Fixtures.
std::vector<int> Range(int first, int last, std::set<int> skip = {}) {
    std::vector<int> slots;
    for (int slot = first; slot <= last; ++slot)
        if (skip.count(slot) == 0)
            slots.push_back(slot);
    return slots;
}

// Built on the first call and kept for the whole run, so the returned reference stays valid.
// Indicator has two rows because one buffer can hold only one member of its union. A new row is
// picked up by the slot test and by the damage test alike, and it needs a ReadAll specialization
// for its type.
const std::vector<FixtureRow>& Fixtures() {
    static const std::vector<FixtureRow> rows = {
        Row<room::RoomAddress>("room_address_full", Range(0, 4)),
        Row<room::RoomInfo>("room_info_full", Range(0, 29, {9, 10})),
        Row<room::ExperienceInvite>("experience_invite_full", Range(0, 3)),
        Row<room::RoomProfile>("room_profile_full", Range(0, 11, {9})),
        Row<room::TipJar>("tip_jar_full", Range(0, 3)),
        Row<room::TipJarRecentTip>("tip_jar_recent_tip_full", Range(0, 5)),
        Row<room::TipJarTopTipper>("tip_jar_top_tipper_full", Range(0, 1)),
        Row<directory::DirectorySection>("directory_section_full", Range(0, 7)),
        Row<directory::DirectorySectionFilter>("directory_section_filter_full", Range(0, 1)),
        Row<directory::DirectoryBanner>("directory_banner_full", Range(0, 8)),
        Row<directory::DirectoryExpiringLocation>("directory_expiring_location_full", Range(0, 6)),
        Row<directory::DirectoryRoomBanner>("directory_room_banner_full", Range(0, 4)),
        Row<directory::DirectoryRoomSubcategory>("directory_room_subcategory_full", Range(0, 1)),
        Row<indicator::Indicator>("indicator_action_full", Range(0, 1)),
        Row<indicator::Indicator>("indicator_grab_full", Range(0, 1)),
        Row<fbs::reaction::Reaction>("reaction_full", Range(0, 2)),
        Row<fbs::room::iso::Room>("iso_room_full", Range(0, 8)),
    };
    return rows;
}

TEST(RoomModelTest, FullFixturesCarryEverySlotAndTheEmptyOneNone) {
    const auto empty = test::LoadFixture("rooms_empty.bin");
    for (const auto& row : Fixtures()) {
        SCOPED_TRACE(row.Name);
        const auto bytes = test::LoadFixture(std::string(row.Name) + ".bin");
        // Asserted rather than expected, as the lines below follow offsets in the buffer and must
        // not do so on bytes the verifier refused.
        ASSERT_TRUE(row.Verify(bytes.data(), bytes.size()));
        // Reading the root as a bare Table works for any root type, and it lets slots be tested by
        // number instead of through the generated accessors.
        const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
        // A vtable starts with two 16-bit sizes, so the entry of slot n lies at 4 + 2 * n: slot 0
        // at 4, slot 11 at 26. A slot missing here means the fixture no longer covers a field the
        // client uses.
        for (const int slot : row.Slots)
            EXPECT_TRUE(table->CheckField(static_cast<flatbuffers::voffset_t>(4 + 2 * slot))) << "slot " << slot;
        // A table with every field absent is valid as each of these roots.
        ASSERT_TRUE(row.Verify(empty.data(), empty.size()));
        const auto* none = flatbuffers::GetRoot<flatbuffers::Table>(empty.data());
        for (const int slot : row.Slots)
            EXPECT_FALSE(none->CheckField(static_cast<flatbuffers::voffset_t>(4 + 2 * slot))) << "slot " << slot;
        // With no field present, this run takes the null side of the guards in ReadAll and proves
        // that the helpers accept an empty table.
        row.Read(empty.data());
    }
}

// Scalars and enums fall back to the default from the schema, while strings, tables and vectors
// come back as null. These defaults also matter to the writer tests below: a value equal to its
// default is left out of the buffer, so it does not show up in the decoded JSON.
TEST(RoomModelTest, AbsentFieldsReadAsTheirDefaults) {
    const auto empty = test::LoadFixture("rooms_empty.bin");
    const auto* address = Root<room::RoomAddress>(empty);
    EXPECT_EQ(address->type(), room::RoomType::Iso);
    EXPECT_EQ(address->id(), nullptr);
    const auto* info = Root<room::RoomInfo>(empty);
    EXPECT_EQ(info->category(), room::RoomCategory::Hangout);
    EXPECT_EQ(info->access_policy(), room::AccessPolicy::Everyone);
    EXPECT_EQ(info->badges(), nullptr);
    EXPECT_EQ(info->address(), nullptr);
    const auto* shown = Root<indicator::Indicator>(empty);
    EXPECT_EQ(shown->content_type(), indicator::AnyIndicatorContent::NONE);
    EXPECT_EQ(shown->content(), nullptr);
    EXPECT_EQ(ShownStatusOf(shown), ShownStatus::None);
    // A field id past the end of the vtable reads as absent too.
    const auto shortTable = test::LoadFixture("directory_room_subcategory_full.bin");
    // The bytes hold another, smaller table and are not verified as a RoomProfile. That is sound
    // only for fields whose slots lie past the end of the stored vtable; a slot that both tables
    // have would be read with the wrong type.
    const auto* profile = Root<room::RoomProfile>(shortTable);
    EXPECT_FALSE(profile->allows_spectating());
    EXPECT_EQ(profile->description_language(), nullptr);
}

TEST(RoomModelTest, FullRoomInfoReadsBack) {
    const auto bytes = test::LoadFixture("room_info_full.bin");
    const auto* info = Root<room::RoomInfo>(bytes);
    EXPECT_EQ(info->access_policy(), room::AccessPolicy::NftQvrOnly);
    // The number is checked beside the name because the wire carries the number: renumbering the
    // enum would keep the line above passing only if the fixture were converted again with it.
    EXPECT_EQ(static_cast<int>(info->access_policy()), 11);
    EXPECT_EQ(info->category(), room::RoomCategory::Gallery);
    EXPECT_EQ(info->owner_crew() != nullptr, true);
    EXPECT_EQ(info->recent_members()->size(), 3u);
    EXPECT_EQ(info->top_friends()->Get(0)->username()->str(), "di");
    EXPECT_EQ(info->requires_18_plus(), true);
    EXPECT_EQ(info->content_language()->str(), "en");
}

TEST(RoomModelTest, WhatTheClientMakesOfARoomInfo) {
    using Clock = std::chrono::steady_clock;
    // A fixed time of receipt makes the expected end exact: 1000 s plus the 90 s of the full
    // fixture gives 1090 s, whatever the real clock says.
    const Clock::time_point received{std::chrono::seconds(1000)};
    struct Case {
        const char* Fixture;
        bool Boosted;
        bool Event;
        const char* Thumbnail;
        std::optional<Clock::time_point> VoiceEnd;
    };
    // The empty row sets out the results for missing data: an absent picture gives an empty text,
    // and an absent voice chat gives no time at all instead of the time of receipt.
    const Case cases[] = {
        {"room_info_full", true, true, "https://media/r1.png", received + std::chrono::seconds(90)},
        {"room_info_image_only", false, false, "https://img/den.png", std::nullopt},
        {"rooms_empty", false, false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const auto bytes = test::LoadFixture(std::string(c.Fixture) + ".bin");
        const auto* info = Root<room::RoomInfo>(bytes);
        EXPECT_EQ(IsBoosted(*info), c.Boosted);
        EXPECT_EQ(IsEventRoom(*info), c.Event);
        EXPECT_EQ(Thumbnail(*info), c.Thumbnail);
        EXPECT_EQ(VoiceChatEnd(*info, received), c.VoiceEnd);
    }
}

TEST(RoomModelTest, AddressesAreReadByCodeNameAndKeepTheirId) {
    const auto fullBytes = test::LoadFixture("room_address_full.bin");
    const auto full = RoomAddressValue::Read(*Root<room::RoomAddress>(fullBytes));
    EXPECT_EQ(full.Id, "world-7");
    EXPECT_EQ(full.CodeName, "lagoon");
    EXPECT_EQ(full.DisplayName, "The Lagoon");
    EXPECT_EQ(full.InstanceId, "inst-3");
    EXPECT_EQ(full.Type, room::RoomType::ThreeD);
    EXPECT_TRUE(full.IsWorld());

    const auto emptyBytes = test::LoadFixture("room_address_empty_instance.bin");
    const auto* wire = Root<room::RoomAddress>(emptyBytes);
    // Without this the test could pass for the wrong reason: an absent instance id would also give
    // nullopt, and the rule that an empty one counts as none would go untested.
    ASSERT_NE(wire->instance_id(), nullptr) << "the fixture carries an empty instance id";
    const auto attic = RoomAddressValue::Read(*wire);
    EXPECT_EQ(attic.InstanceId, std::nullopt);
    EXPECT_EQ(attic.CodeName, std::nullopt);
    EXPECT_EQ(attic.Type, room::RoomType::Quillmar);
    EXPECT_FALSE(attic.IsWorld());
}

// Writes the address as the root of its own buffer and lets flatc decode it, so an error made in
// both our writer and our reader cannot cancel out. Since whole JSON objects are compared, a field
// that should not have been written fails the test just as a missing one does.
nlohmann::json WrittenAddress(const RoomAddressValue& address) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(address.Write(builder));
    return test::DecodeWithFlatc({builder.GetBufferPointer(), builder.GetSize()}, "Models", "fbs.room.RoomAddress");
}

TEST(RoomModelTest, AddressesAreWrittenWithTheFieldsTheirKindCarries) {
    struct Case {
        const char* What;
        RoomAddressValue Address;
        nlohmann::json Expected;
    };
    // The address values are given in the order id, type, code name, display name, instance id.
    // Iso is the default type and so never appears in the expected JSON, while the other types do.
    // An instance id is kept for the two world types only, and an empty one is dropped even there.
    // In the last row the code name replaces the id: "room-5" is passed in, but "den" alone is
    // written.
    const Case cases[] = {
        {"iso room: no instance even when one is known",
         {"room-1", room::RoomType::Iso, std::nullopt, "Loft", "inst-1"},
         {{"id", "room-1"}, {"display_name", "Loft"}}},
        {"quillmar room: no instance either",
         {"room-2", room::RoomType::Quillmar, std::nullopt, std::nullopt, "inst-2"},
         {{"id", "room-2"}, {"type", "Quillmar"}}},
        {"world with an instance",
         {"world-1", room::RoomType::ThreeD, std::nullopt, "Lagoon", "inst-3"},
         {{"id", "world-1"}, {"type", "ThreeD"}, {"display_name", "Lagoon"}, {"instance_id", "inst-3"}}},
        {"private world with an instance",
         {"world-2", room::RoomType::ThreeDPrivate, std::nullopt, std::nullopt, "inst-4"},
         {{"id", "world-2"}, {"type", "ThreeDPrivate"}, {"instance_id", "inst-4"}}},
        {"world with an empty instance",
         {"world-3", room::RoomType::ThreeD, std::nullopt, std::nullopt, ""},
         {{"id", "world-3"}, {"type", "ThreeD"}}},
        {"named by code name: no id",
         {"room-5", room::RoomType::Iso, "den", std::nullopt, std::nullopt},
         {{"code_name", "den"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(WrittenAddress(c.Address), c.Expected);
    }
}

TEST(RoomModelTest, TheSnapshotRoomInfoCarriesOnlyItsFourFields) {
    const RoomAddressValue address{"room-1", room::RoomType::Quillmar, std::nullopt, "Loft", std::nullopt};
    struct Case {
        room::AccessPolicy Policy;
        nlohmann::json Expected;
    };
    const nlohmann::json addressJson = {{"id", "room-1"}, {"type", "Quillmar"}, {"display_name", "Loft"}};
    // Everyone is the default access policy, so the first row expects no access_policy key; the
    // second shows that any other policy does get written.
    const Case cases[] = {
        {room::AccessPolicy::Everyone, {{"name", "Loft"}, {"address", addressJson}, {"content_language", "en"}}},
        {room::AccessPolicy::NftQvrOnly,
         {{"name", "Loft"}, {"address", addressJson}, {"access_policy", "NftQvrOnly"}, {"content_language", "en"}}},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(WriteSnapshotRoomInfo(builder, {"Loft", address, c.Policy, "en"}));
        EXPECT_EQ(test::DecodeWithFlatc({builder.GetBufferPointer(), builder.GetSize()}, "Models", "fbs.room.RoomInfo"),
                  c.Expected);
    }
}

TEST(RoomModelTest, ASnapshotRoomInfoWithoutARequiredFieldFailsToBuild) {
    const RoomAddressValue address{"room-1", room::RoomType::Iso, std::nullopt, std::nullopt, std::nullopt};
    struct Case {
        SnapshotRoomInfo Info;
        const char* Message;
    };
    // Each row leaves out one field and keeps the others, so the message has to name exactly the
    // one that is missing.
    const Case cases[] = {
        {{std::nullopt, address, room::AccessPolicy::Everyone, "en"}, "A RoomInfo cannot be built without its Name."},
        {{"Loft", std::nullopt, room::AccessPolicy::Everyone, "en"}, "A RoomInfo cannot be built without its Address."},
        {{"Loft", address, room::AccessPolicy::Everyone, std::nullopt},
         "A RoomInfo cannot be built without its ContentLanguage."},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        try {
            WriteSnapshotRoomInfo(builder, c.Info);
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "built";
        } catch (const FlatBufferCheckException& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        // The checks must come before the first string or table is written. A size of 0 proves
        // that a refused info leaves nothing half built in the builder.
        EXPECT_EQ(builder.GetSize(), 0u) << "something was built before the check";
    }
}

TEST(RoomModelTest, DirectoryEntriesAreTheirFirstPresentKind) {
    const auto bytes = test::LoadFixture("directory_section_full.bin");
    const auto* section = Root<directory::DirectorySection>(bytes);
    // In the order of the entries in the fixture, so changing either one means changing the other.
    // The last entry has none of the known kinds and must give None instead of an error.
    const DirectoryEntryKind expected[] = {DirectoryEntryKind::Room, DirectoryEntryKind::World,
                                           DirectoryEntryKind::Banner, DirectoryEntryKind::ExpiringLocation,
                                           DirectoryEntryKind::None};
    // Stops here if the counts differ, since Get would otherwise run past the end of the shorter
    // list.
    ASSERT_EQ(section->entries()->size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(KindOf(*section->entries()->Get(static_cast<flatbuffers::uoffset_t>(i))), expected[i]) << i;
    EXPECT_EQ(section->type(), directory::DirectorySectionType::HorizontalPages);

    const auto locationBytes = test::LoadFixture("directory_expiring_location_full.bin");
    // Expiring locations have their own KindOf overload, which gives the same enum; here the
    // location leads to a world, and the empty table gives None.
    EXPECT_EQ(KindOf(*Root<directory::DirectoryExpiringLocation>(locationBytes)), DirectoryEntryKind::World);
    const auto empty = test::LoadFixture("rooms_empty.bin");
    EXPECT_EQ(KindOf(*Root<directory::DirectoryExpiringLocation>(empty)), DirectoryEntryKind::None);
}

TEST(RoomModelTest, SectionsEndAndBannersHaveTimesAsTheServerSays) {
    struct Case {
        const char* Fixture;
        bool NextPage;
    };
    // The empty table is included to show that a section saying nothing about further pages counts
    // as the last one, so a client does not go on asking.
    for (const Case c : {Case{"directory_section_full", true}, Case{"directory_section_last_page", false},
                         Case{"rooms_empty", false}}) {
        const auto bytes = test::LoadFixture(std::string(c.Fixture) + ".bin");
        EXPECT_EQ(HasNextPage(*Root<directory::DirectorySection>(bytes)), c.NextPage) << c.Fixture;
    }
    const auto last = test::LoadFixture("directory_section_last_page.bin");
    EXPECT_EQ(Root<directory::DirectorySection>(last)->type(), directory::DirectorySectionType::List);
    // The last page carries a vector that is present but empty, which is a different case from the
    // null vector of the empty table.
    EXPECT_EQ(Root<directory::DirectorySection>(last)->entries()->size(), 0u);

    const auto bannerBytes = test::LoadFixture("directory_banner_full.bin");
    const auto* banner = Root<directory::DirectoryBanner>(bannerBytes);
    EXPECT_EQ(StartDate(*banner), 1700000000);
    EXPECT_EQ(EndDate(*banner), 1700600000);
    EXPECT_EQ(banner->type(), directory::DirectoryBannerType::Background);
    const auto empty = test::LoadFixture("rooms_empty.bin");
    // An absent date has to stay distinct from a real one, so it comes back as nullopt and not as
    // 0, which would be a valid time.
    EXPECT_EQ(StartDate(*Root<directory::DirectoryBanner>(empty)), std::nullopt);
    EXPECT_EQ(EndDate(*Root<directory::DirectoryBanner>(empty)), std::nullopt);

    const auto roomBanner = test::LoadFixture("directory_room_banner_full.bin");
    EXPECT_EQ(BannerTitle(*Root<directory::DirectoryRoomBanner>(roomBanner)), "Picks");
    EXPECT_EQ(Root<directory::DirectoryRoomBanner>(roomBanner)->rooms()->Get(0)->current_count(), 7);
    EXPECT_EQ(BannerTitle(*Root<directory::DirectoryRoomBanner>(empty)), "");
}

TEST(RoomModelTest, TheDirectoryFilterIsWrittenOnlyWhenSomethingWasChosen) {
    using Category = directory::DirectoryRoomCategory;
    using Feature = directory::DirectoryRoomFeature;
    struct Case {
        const char* What;
        std::optional<Category> Chosen;
        std::optional<Feature> PickedFeature;
        std::optional<nlohmann::json> Expected;  // none: no table at all
    };
    // Three results have to be told apart: no table, a table without fields, and a table with
    // fields. Chat alone gives the middle one, because Chat is the default category and is left
    // out of the buffer; the table's presence is then the sole sign that something was chosen. For
    // the same reason "chat with voice" decodes to the feature alone, while Trade is written out.
    const Case cases[] = {
        {"nothing chosen", std::nullopt, std::nullopt, std::nullopt},
        {"chat alone", Category::Chat, std::nullopt, nlohmann::json::object()},
        {"voice alone", std::nullopt, Feature::Voice, nlohmann::json{{"feature", "Voice"}}},
        {"chat with voice", Category::Chat, Feature::Voice, nlohmann::json{{"feature", "Voice"}}},
        {"trade with voice", Category::Trade, Feature::Voice, nlohmann::json{{"category", "Trade"}, {"feature", "Voice"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        flatbuffers::FlatBufferBuilder builder;
        const auto filter = WriteDirectoryRoomFilter(builder, c.Chosen, c.PickedFeature);
        // A null offset stands for "no table". It must agree with the row before going on, because
        // Finish needs a real offset and the comparison below dereferences Expected.
        ASSERT_EQ(filter.IsNull(), !c.Expected.has_value());
        if (filter.IsNull())
            continue;
        builder.Finish(filter);
        EXPECT_EQ(test::DecodeWithFlatc({builder.GetBufferPointer(), builder.GetSize()}, "Models",
                                        "fbs.room.directory.DirectoryRoomFilter"),
                  *c.Expected);
    }
}

TEST(RoomModelTest, EachPlaceReadsItsOwnIndicatorMembers) {
    using Tag = indicator::AnyIndicatorContent;
    struct Case {
        Tag Member;
        bool Avatar;
        bool Furniture;
    };
    // The columns are the avatar and the furniture. ActionIndicator is the one member read in both
    // places; a user status belongs to avatars and a grab to furniture. The value 7 has no name in
    // this list and stands for a tag the client does not know, which must be ignored in both
    // places.
    const Case cases[] = {
        {Tag::NONE, false, false},
        {Tag::ClientIndicator, false, false},
        {Tag::UserStatusIndicator, true, false},
        {Tag::ActionIndicator, true, true},
        {Tag::ProgressionGachaIndicator, false, false},
        {Tag::CutsceneIndicator, false, false},
        {Tag::UserGrabIndicator, false, true},
        {static_cast<Tag>(7), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Member));
        EXPECT_EQ(ReadsIndicatorMember(IndicatorPlace::Avatar, c.Member), c.Avatar);
        EXPECT_EQ(ReadsIndicatorMember(IndicatorPlace::Furniture, c.Member), c.Furniture);
    }
    const auto tagOnly = test::LoadFixture("indicator_tag_only.bin");
    // The tag is a number outside the user status member, so ShownStatusOf has to give None
    // without looking for a status in the content.
    EXPECT_EQ(static_cast<int>(Root<indicator::Indicator>(tagOnly)->content_type()), 4);
    EXPECT_EQ(ShownStatusOf(Root<indicator::Indicator>(tagOnly)), ShownStatus::None);
    const auto typing = test::LoadFixture("indicator_status_typing.bin");
    EXPECT_EQ(ShownStatusOf(Root<indicator::Indicator>(typing)), ShownStatus::Typing);
}

TEST(RoomModelTest, OnlyThreeStatusesAreShown) {
    using Status = indicator::UserStatusType;
    // Idle is shown as Away and Newsfeed as OnPhone; statuses without a picture of their own fall
    // to None. The number 10 is cast in to show that a value without a case also ends at None.
    const std::pair<Status, ShownStatus> cases[] = {
        {Status::Unknown, ShownStatus::None}, {Status::Typing, ShownStatus::Typing},
        {Status::Shopping, ShownStatus::None}, {Status::Idle, ShownStatus::Away},
        {Status::Grab, ShownStatus::None},     {Status::Newsfeed, ShownStatus::OnPhone},
        {Status::Setting, ShownStatus::None},  {static_cast<Status>(10), ShownStatus::None},
    };
    for (const auto& [status, shown] : cases) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(WriteStatusIndicator(builder, status));
        // The verifier does not check that an enum value is a known one, so the buffer with status
        // 10 passes here and it is left to ShownStatusOf to deal with it.
        ASSERT_TRUE(Verifies<indicator::Indicator>(builder.GetBufferPointer(), builder.GetSize()));
        EXPECT_EQ(ShownStatusOf(flatbuffers::GetRoot<indicator::Indicator>(builder.GetBufferPointer())), shown)
            << static_cast<int>(status);
    }
}

TEST(RoomModelTest, TheOwnStatusIsWrittenAsMemberTwo) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(WriteStatusIndicator(builder, indicator::UserStatusType::Idle));
    // A union is stored as two fields, the tag and the value, and flatc prints both. Checking them
    // together shows that the tag written fits the table it stands for.
    EXPECT_EQ(test::DecodeWithFlatc({builder.GetBufferPointer(), builder.GetSize()}, "Models",
                                    "fbs.room.indicator.Indicator"),
              (nlohmann::json{{"content_type", "UserStatusIndicator"}, {"content", {{"type", "Idle"}}}}));
}

TEST(RoomModelTest, AnIndicatorWithoutItsValueFailsToBuild) {
    using Tag = indicator::AnyIndicatorContent;
    // The 0 is a null offset, meaning no content. It is refused for NONE as well, so the writer
    // cannot be used to make an empty indicator.
    for (const Tag tag : {Tag::NONE, Tag::UserStatusIndicator, Tag::ActionIndicator}) {
        flatbuffers::FlatBufferBuilder builder;
        EXPECT_THROW(WriteIndicator(builder, tag, 0), FlatBufferCheckException) << static_cast<int>(tag);
    }
}

TEST(RoomModelTest, ActionIconsMatchExactlyAndLinksChangeOnlyOnFurniture) {
    // The known names do not share one separator: the first uses hyphens, the second an
    // underscore. Matching must therefore take the text as it is; turning one separator into the
    // other would break one of these names or accept a wrong one.
    EXPECT_EQ(MatchActionIndicatorType("indicator-tipjar"), ActionIndicatorType::TipJar);
    EXPECT_EQ(MatchActionIndicatorType("indicator_exclamation"), ActionIndicatorType::Exclamation);
    EXPECT_EQ(MatchActionIndicatorType("indicator-starter-room-travel-small"), ActionIndicatorType::StarterRoomTravelSmall);
    // Near misses: a capital letter, a hyphen in place of the underscore, an empty text and a
    // trailing space. None may match.
    for (const char* unknown : {"Indicator-tipjar", "indicator-exclamation", "", "indicator-tipjar "}) {
        try {
            MatchActionIndicatorType(unknown);
            ADD_FAILURE() << "matched '" << unknown << "'";
        } catch (const ProtocolException& e) {
            // The icon is quoted unchanged, so the empty one leaves two spaces in a row in the
            // message.
            EXPECT_EQ(e.Message(), "Cannot match " + std::string(unknown) + " with ActionIndicatorType!");
        }
    }
    const auto bytes = test::LoadFixture("indicator_action_full.bin");
    const auto* action = Root<indicator::Indicator>(bytes)->content_as_ActionIndicator();
    ASSERT_NE(action, nullptr);
    // The same action and the same third argument are used for both places, so the place alone
    // decides: an avatar keeps the link carried by the action, furniture takes the one passed in.
    EXPECT_EQ(ActionLink(*action, IndicatorPlace::Avatar, "quillmar://grabs"), "quillmar://featured-grabs/7");
    EXPECT_EQ(ActionLink(*action, IndicatorPlace::Furniture, "quillmar://grabs"), "quillmar://grabs");
}

TEST(RoomModelTest, AGrabPieceShowsOneIndicatorInOrder) {
    struct Case {
        bool Claim, Spin, Owner;
        GrabIndicator Expected;
    };
    // The order is claim, then spin, then set-up for the owner, then nothing. The first row has
    // all three conditions true and still gives Claim; being the owner counts only when neither a
    // claim nor a spin is on offer, as the last two rows show.
    const Case cases[] = {
        {true, true, true, GrabIndicator::Claim},   {true, false, false, GrabIndicator::Claim},
        {false, true, true, GrabIndicator::Spin},   {false, true, false, GrabIndicator::Spin},
        {false, false, true, GrabIndicator::SetUp}, {false, false, false, GrabIndicator::None},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        // The third value is is_enabled, held at true throughout, so these rows say nothing about
        // a disabled grab.
        builder.Finish(indicator::CreateUserGrabIndicator(builder, c.Claim, c.Spin, true));
        const auto* grab = flatbuffers::GetRoot<indicator::UserGrabIndicator>(builder.GetBufferPointer());
        EXPECT_EQ(ChooseGrabIndicator(*grab, c.Owner), c.Expected) << c.Claim << c.Spin << c.Owner;
    }
    const auto bytes = test::LoadFixture("indicator_grab_full.bin");
    EXPECT_TRUE(Root<indicator::Indicator>(bytes)->content_as_UserGrabIndicator()->is_enabled());
}

TEST(RoomModelTest, AnIsoRoomCountsBoostsByEntry) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point received{std::chrono::seconds(500)};
    const auto bytes = test::LoadFixture("iso_room_full.bin");
    const auto* full = Root<fbs::room::iso::Room>(bytes);
    // Boosts are counted by entry, not by user: u-1 appears twice and gets 2. A user without an
    // entry gets 0.
    EXPECT_EQ(BoostsOf(*full, "u-1"), 2);
    EXPECT_EQ(BoostsOf(*full, "u-2"), 1);
    EXPECT_EQ(BoostsOf(*full, "u-3"), 0);
    EXPECT_EQ(BoostEnd(*full->room_boosts()->Get(0), received), received) << "EndsIn 0 ends at once";
    // The end is counted from the time of receipt: 500 s plus 120 s gives 620 s. An entry with 0 s
    // left, as above, ends at the time of receipt itself.
    EXPECT_EQ(BoostEnd(*full->room_boosts()->Get(2), received), received + std::chrono::seconds(120));
    // The full duration differs from the 120 s remaining, so the result above cannot have come
    // from this field by mistake.
    EXPECT_EQ(full->room_boosts()->Get(2)->duration(), 600u);
    EXPECT_EQ(full->remote_avatars()->Get(0)->username()->str(), "di");

    const auto empty = test::LoadFixture("rooms_empty.bin");
    const auto* bare = Root<fbs::room::iso::Room>(empty);
    EXPECT_EQ(bare->local_avatar(), nullptr);
    EXPECT_EQ(bare->room_boosts(), nullptr);
    // A room without a boost vector counts as having no boosts, so callers need no null test of
    // their own.
    EXPECT_EQ(BoostsOf(*bare, "u-1"), 0);
    EXPECT_FALSE(bare->can_moderate());
}

TEST(RoomModelTest, TheDesignerSnapshotHoldsInfoLayoutFurnitureAndBackdropOnly) {
    const RoomAddressValue address{"room-1", room::RoomType::Quillmar, std::nullopt, std::nullopt, std::nullopt};
    const SnapshotRoomInfo info{"Loft", address, room::AccessPolicy::CrewOnly, "en"};
    const nlohmann::json infoJson = {{"name", "Loft"},
                                     {"address", {{"id", "room-1"}, {"type", "Quillmar"}}},
                                     {"access_policy", "CrewOnly"},
                                     {"content_language", "en"}};
    for (const bool withBackdrop : {false, true}) {
        SCOPED_TRACE(withBackdrop);
        flatbuffers::FlatBufferBuilder builder;
        // The pieces are created first and handed over as offsets, since FlatBuffers cannot build
        // one table while another is open. The offsets are valid only in this builder, so it must
        // be the one passed to WriteRoomSnapshot.
        const flatbuffers::Offset<fbs::furniture::FurnitureEntity> pieces[] = {
            fbs::furniture::CreateFurnitureEntityDirect(builder, "f-1", "chair_1"),
            fbs::furniture::CreateFurnitureEntityDirect(builder, "f-2", "lamp_2")};
        // A null offset means no backdrop; the key must then be missing from the JSON altogether,
        // not present with an empty table.
        const auto backdrop = withBackdrop ? fbs::furniture::CreateFurnitureEntityDirect(builder, "f-3", "sky_1")
                                           : flatbuffers::Offset<fbs::furniture::FurnitureEntity>();
        builder.Finish(WriteRoomSnapshot(builder, info, "loft_big", pieces, backdrop));
        ASSERT_TRUE(Verifies<fbs::room::iso::Room>(builder.GetBufferPointer(), builder.GetSize()));
        // The whole room is compared, so any other field the writer added, such as an avatar or a
        // boost, would fail the test. In nlohmann's notation a list of pairs led by a string
        // becomes an object and other lists an array, which makes "furniture" an array of two
        // objects.
        nlohmann::json expected = {{"info", infoJson},
                                   {"layout_name", "loft_big"},
                                   {"furniture",
                                    {{{"id", "f-1"}, {"descriptor_id", "chair_1"}},
                                     {{"id", "f-2"}, {"descriptor_id", "lamp_2"}}}}};
        if (withBackdrop)
            expected["backdrop"] = {{"id", "f-3"}, {"descriptor_id", "sky_1"}};
        EXPECT_EQ(test::DecodeWithFlatc({builder.GetBufferPointer(), builder.GetSize()}, "Models", "fbs.room.iso.Room"),
                  expected);
    }
    flatbuffers::FlatBufferBuilder builder;
    // The info given here lacks its address, and the refusal to build the info has to come through
    // the snapshot writer instead of yielding a room without one.
    EXPECT_THROW(WriteRoomSnapshot(builder, {"Loft", std::nullopt, room::AccessPolicy::Everyone, "en"}, "loft", {}),
                 FlatBufferCheckException)
        << "a room without its info";
}

// Damages each fixture in two ways and accepts two outcomes: the verifier refuses the bytes, or
// ReadAll gets through them. A read out of bounds may go unnoticed in an ordinary build, so this
// test shows its full worth under an address sanitizer.
TEST(RoomModelTest, TruncationsAndBitFlipsAreRefusedOrReadInBounds) {
    for (const auto& row : Fixtures()) {
        SCOPED_TRACE(row.Name);
        const auto bytes = test::LoadFixture(std::string(row.Name) + ".bin");
        // Starts at 0, so an empty buffer is tried as well, and stops one short of the full
        // length, which the slot test already covers.
        for (size_t length = 0; length < bytes.size(); ++length) {
            // A copy of exactly that length, so a read past it is caught.
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            // A refusal is the expected result for nearly any cut, and refused bytes must not be
            // read.
            if (!row.Verify(cut.data(), cut.size()))
                continue;
            // Only the alignment padding after the last object may go.
            for (size_t i = length; i < bytes.size(); ++i)
                ASSERT_EQ(bytes[i], 0) << "a truncation to " << length << " of " << bytes.size() << " bytes verified";
            row.Read(cut.data());
        }
        int refused = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            // One bit is changed at a time, low, middle and high, to give small and large changes
            // in offsets, sizes and tags. A fixture of 100 bytes makes 300 damaged copies.
            for (const uint8_t bit : {uint8_t{0x01}, uint8_t{0x08}, uint8_t{0x80}}) {
                auto flipped = bytes;
                flipped[i] ^= bit;
                // A flip can leave a valid buffer, for instance when it changes a letter in a
                // string, so passing the verifier is no failure; the read must then stay in
                // bounds.
                if (row.Verify(flipped.data(), flipped.size()))
                    row.Read(flipped.data());
                else
                    ++refused;
            }
        }
        // The number of refusals depends on the fixture's layout, so just one is asked for. It
        // guards against a Verify that accepts everything, which would make the loop above prove
        // little.
        EXPECT_GT(refused, 0);
    }
}

}  // namespace
}  // namespace ql
