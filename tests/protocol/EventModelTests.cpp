// The event tables as the server fills them: fixtures written by hand as JSON
// and converted by flatc, read back with the generated accessors.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProtocolTestSupport.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/events/EventReaders.h"

namespace ql {
namespace {

namespace fe = fbs::events;
namespace shop = fbs::shop;

// Turns an absent string into visible text, so a missing field fails the comparison with a
// readable message and no null is dereferenced. Returning std::string also makes EXPECT_EQ compare
// contents and not pointers. Where absence itself is expected, the tests compare the accessor with
// nullptr.
std::string Str(const flatbuffers::String* s) {
    return s == nullptr ? "<absent>" : s->str();
}

// Loads a fixture and verifies it in one step, keeping the bytes next to the buffer opened on
// them. A fixture that fails verification throws from the constructor, so a test never gets to
// read it.
template <class T>
struct Fixture {
    // Must stay declared before buffer: members are initialised in declaration order, and Open is
    // handed these bytes.
    std::vector<uint8_t> bytes;
    VerifiedBuffer<T> buffer;
    explicit Fixture(const std::string& name)
        : bytes(test::LoadFixture(name + ".bin")), buffer(VerifiedBuffer<T>::Open(bytes, name.c_str())) {}
    // Goes straight to the root table, so metadata->event() calls the generated accessor. The
    // checking readers take a reference to the table and are given *buffer.Root() instead.
    const T* operator->() const { return buffer.Root(); }
};

// The scalars here are given nonzero values on purpose of proof: an absent scalar reads as its
// default, so a zero could not show that the field was found. ASSERT is used where later lines
// dereference the pointer or index the vector, since those lines must not run after a failure.
TEST(EventModelTest, SessionMetadataWithEveryFieldReadsBack) {
    const Fixture<fe::EventSessionMetadata> metadata("event_metadata_full");
    const auto* event = metadata->event();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(Str(event->event_id()), "ev-7");
    EXPECT_EQ(Str(event->room_codename()), "carnival");
    EXPECT_EQ(Str(event->title()), "Carnival Week");
    EXPECT_EQ(Str(event->hud_image_url()), "https://cdn.example/hud.png");
    // A negative value shows that the field is signed: an event that has already started keeps its
    // sign.
    EXPECT_EQ(event->starts_in(), -3600);
    EXPECT_EQ(event->ends_in(), 86400);
    EXPECT_EQ(event->party_time_seconds_remaining(), 120);
    EXPECT_FLOAT_EQ(event->party_time_bonus(), 0.5f);
    EXPECT_EQ(Str(event->item_collection_id()), "ic-4");
    EXPECT_EQ(Str(event->world_id()), "world-2");
    // The size is asserted before indexing, because Get does not accept an index past the end.
    ASSERT_EQ(event->lucky_gacha_item_ids()->size(), 2u);
    EXPECT_EQ(event->lucky_gacha_item_ids()->Get(1)->str(), "lg-2");
    ASSERT_EQ(event->event_item_ids()->size(), 2u);
    EXPECT_EQ(event->event_item_ids()->Get(0)->str(), "hat_3");

    // The kind's tag and its content.
    EXPECT_EQ(event->content_type(), fe::AnyEvent::prank_PrankEvent);
    // The accessor compares the tag first and returns null on a mismatch, so a non-null result
    // confirms that tag and content belong together.
    const auto* prank = event->content_as_prank_PrankEvent();
    ASSERT_NE(prank, nullptr);
    EXPECT_EQ(prank->current_streak(), 3);
    EXPECT_FLOAT_EQ(prank->current_streak_bonus(), 0.25f);
    EXPECT_EQ(prank->streak_bonus_activation(), 2);
    // The same content asked for as another member: the tag says prank, so the result is null and
    // the prank table is not reinterpreted.
    EXPECT_EQ(event->content_as_donate_DonateEvent(), nullptr);

    // Wallet and energy: an unsigned count above the int32 range stays whole.
    const auto* wallet = event->event_wallet();
    ASSERT_NE(wallet, nullptr);
    // Read as a signed 32-bit number this would come out as -294967296.
    EXPECT_EQ(wallet->lucky_tokens(), 4000000000u);
    const auto* energy = wallet->energy();
    ASSERT_NE(energy, nullptr);
    EXPECT_EQ(energy->amount(), 7);
    EXPECT_EQ(energy->next_increment_in(), 90);
    EXPECT_EQ(energy->max(), 10);
    EXPECT_EQ(energy->seconds_per_increase(), 300);

    ASSERT_EQ(event->collectibles()->size(), 2u);
    const auto* mask = event->collectibles()->Get(0);
    EXPECT_EQ(Str(mask->id()), "col-1");
    EXPECT_EQ(Str(mask->name()), "Golden Mask");
    EXPECT_EQ(Str(mask->subtitle()), "Rare");
    EXPECT_EQ(Str(mask->image_url()), "https://cdn.example/mask.png");
    EXPECT_EQ(mask->owned_amount(), 12);
    ASSERT_NE(mask->shop_attributes(), nullptr);
    EXPECT_TRUE(mask->shop_attributes()->tradable());
    EXPECT_EQ(mask->party_time_pct(), 50);
    // 65535 is the top of the unsigned 16-bit range; a signed 16-bit read would give -1.
    EXPECT_EQ(mask->party_time_duration(), 65535);
    EXPECT_EQ(Str(mask->large_image_url()), "https://cdn.example/mask-large.png");
    // A collectible with only some fields: the rest absent, a signed amount kept.
    const auto* plain = event->collectibles()->Get(1);
    EXPECT_EQ(plain->owned_amount(), -1);
    EXPECT_EQ(plain->shop_attributes(), nullptr);
    // An absent string is a null pointer, which is distinct from a string that is present but
    // empty.
    EXPECT_EQ(plain->name(), nullptr);

    ASSERT_EQ(event->themes()->size(), 1u);
    const auto* theme = event->themes()->Get(0);
    EXPECT_EQ(Str(theme->title()), "Masks");
    EXPECT_EQ(Str(theme->image_url()), "https://cdn.example/theme.png");
    EXPECT_EQ(Str(theme->description()), "Wear a mask.");
    EXPECT_EQ(theme->starts_in(), -60);
    EXPECT_EQ(theme->ends_in(), 3600);
    EXPECT_TRUE(theme->has_participation_tiers());
    EXPECT_TRUE(theme->has_user_tiers());
    EXPECT_TRUE(theme->has_crew_tiers());
    // Needs more than 32 bits: cut down to the low 32, this value would read as 705032704.
    EXPECT_EQ(theme->max_participation_tier_tickets(), 5000000000);
    ASSERT_EQ(theme->item_boosts()->size(), 1u);
    EXPECT_EQ(Str(theme->item_boosts()->Get(0)->item_id()), "hat_3");
    // 0.15 has no exact binary form, so the comparison allows the few units in the last place that
    // EXPECT_FLOAT_EQ tolerates.
    EXPECT_FLOAT_EQ(theme->item_boosts()->Get(0)->boost(), 0.15f);
    const auto* ltb = theme->ltb();
    ASSERT_NE(ltb, nullptr);
    EXPECT_FLOAT_EQ(ltb->current(), 1.3f);
    EXPECT_EQ(ltb->num_increments(), 2);
    EXPECT_EQ(ltb->increment_cost(), 10);
    ASSERT_EQ(ltb->increments()->size(), 2u);
    EXPECT_FLOAT_EQ(ltb->increments()->Get(1), 0.2f);
    EXPECT_EQ(ltb->max_increments(), 4);

    // The theme holds a second union, with its own tag, independent of the event's: here a prank
    // event carries a style theme.
    EXPECT_EQ(theme->type_theme_type(), fe::AnyEventTheme::style_StyleTheme);
    const auto* style = theme->type_theme_as_style_StyleTheme();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Str(style->avatar_bg_image_url()), "https://cdn.example/bg.png");
    EXPECT_TRUE(style->has_entry_tiers());
    ASSERT_EQ(style->submission()->size(), 1u);
    EXPECT_EQ(Str(style->submission()->Get(0)->descriptor_id()), "hat_3");
    ASSERT_NE(style->entry_ltb(), nullptr);
    // The theme's own ltb holds 4 in this field, so confusing the two would fail here.
    EXPECT_EQ(style->entry_ltb()->max_increments(), 2);
    EXPECT_TRUE(style->item_boosts_for_judging());

    ASSERT_EQ(theme->featured_gachas()->size(), 1u);
    const auto* link = theme->featured_gachas()->Get(0);
    EXPECT_EQ(Str(link->link_id()), "gacha-9");
    EXPECT_EQ(link->category(), shop::ShopPageLinkCategory::Gacha);
    EXPECT_EQ(Str(link->banner_url()), "https://cdn.example/banner.png");
    EXPECT_EQ(Str(link->title()), "Mask Grab");
    EXPECT_EQ(link->expires_in(), 7200);
    EXPECT_EQ(link->num_free(), 1);
    ASSERT_EQ(link->badges()->size(), 2u);
    // Both entries are checked by position, which shows that the vector keeps the order in which
    // the fixture lists its badges.
    EXPECT_EQ(link->badges()->Get(0), shop::ShopBadge::Event);
    EXPECT_EQ(link->badges()->Get(1), shop::ShopBadge::LimitedTime);
    ASSERT_NE(link->cost(), nullptr);
    EXPECT_EQ(link->cost()->amount(), 50);
    EXPECT_EQ(link->cost()->type(), fbs::item::CurrencyType::Gold);
    EXPECT_TRUE(link->has_expiration());
    ASSERT_NE(link->background_color(), nullptr);
    EXPECT_EQ(link->background_color()->b(), 30);
    EXPECT_EQ(Str(link->primary_image_url()), "https://cdn.example/p.png");
    EXPECT_EQ(Str(link->secondary_image_url()), "https://cdn.example/s.png");
    ASSERT_NE(link->ad_spin(), nullptr);
    // These counters are unsigned, hence the u suffix, which keeps the comparison free of mixed
    // signedness.
    EXPECT_EQ(link->ad_spin()->next_renewal_period_in(), 100u);
    EXPECT_EQ(link->ad_spin()->spins_renewal_period(), 86400u);
    EXPECT_EQ(link->ad_spin()->used_spins_in_period(), 1u);
    EXPECT_EQ(link->ad_spin()->max_spins_in_period(), 3u);
    EXPECT_EQ(link->sale_type(), shop::LimitedSaleType::LimitedStockItem);
    EXPECT_EQ(link->stock(), 25u);
    EXPECT_EQ(link->starts_in(), -10);
    EXPECT_EQ(Str(link->swap_rewards_id()), "swap-1");
    EXPECT_TRUE(link->is_notification_set());
    EXPECT_TRUE(link->timer_emphasis());
    EXPECT_EQ(link->style(), shop::ShopPageLinkStyle::Big);
    EXPECT_EQ(Str(link->big_banner_url()), "https://cdn.example/big.png");
    EXPECT_EQ(Str(link->small_banner_url()), "https://cdn.example/small.png");
    EXPECT_EQ(Str(link->deep_link_url()), "app://shop/gacha-9");
    ASSERT_EQ(theme->featured_item_collections()->size(), 1u);
    // Collections use the same link table as gachas, so the category is what tells the two lists'
    // entries apart.
    EXPECT_EQ(theme->featured_item_collections()->Get(0)->category(), shop::ShopPageLinkCategory::ItemCollection);
}

// Every table present, none with a field: each reads its zero default, and a
// donate event is known by its tag although its content has nothing to read.
TEST(EventModelTest, TablesWithoutFieldsReadTheirDefaults) {
    const Fixture<fe::EventSessionMetadata> metadata("event_metadata_bare");
    const auto* event = metadata->event();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->event_id(), nullptr);
    EXPECT_EQ(event->room_codename(), nullptr);
    EXPECT_EQ(event->title(), nullptr);
    EXPECT_EQ(event->hud_image_url(), nullptr);
    EXPECT_EQ(event->content_type(), fe::AnyEvent::donate_DonateEvent);
    // Content is present although it has no fields. Together with the tag this differs from a room
    // or event with no content at all, where the pointer is null.
    EXPECT_NE(event->content(), nullptr);
    EXPECT_EQ(event->content_as_prank_PrankEvent(), nullptr);
    EXPECT_EQ(event->starts_in(), 0);
    EXPECT_EQ(event->ends_in(), 0);
    EXPECT_EQ(event->party_time_seconds_remaining(), 0);
    // Exact comparison is right here: the default is returned as it stands, with no rounding
    // involved.
    EXPECT_EQ(event->party_time_bonus(), 0.0f);
    // A vector that was not written is null, not an empty vector, so code that iterates has to
    // check the pointer first.
    EXPECT_EQ(event->lucky_gacha_item_ids(), nullptr);
    EXPECT_EQ(event->item_collection_id(), nullptr);
    EXPECT_EQ(event->event_item_ids(), nullptr);
    EXPECT_EQ(event->world_id(), nullptr);

    EXPECT_EQ(event->event_wallet()->lucky_tokens(), 0u);
    const auto* energy = event->event_wallet()->energy();
    EXPECT_EQ(energy->amount(), 0);
    EXPECT_EQ(energy->next_increment_in(), 0);
    EXPECT_EQ(energy->max(), 0);
    EXPECT_EQ(energy->seconds_per_increase(), 0);

    const auto* collectible = event->collectibles()->Get(0);
    EXPECT_EQ(collectible->id(), nullptr);
    EXPECT_EQ(collectible->subtitle(), nullptr);
    EXPECT_EQ(collectible->image_url(), nullptr);
    EXPECT_EQ(collectible->owned_amount(), 0);
    // The attributes table itself is present here and only its flag is missing, so the flag reads
    // false. In the full fixture's second collectible the table is absent and the pointer is null.
    EXPECT_FALSE(collectible->shop_attributes()->tradable());
    EXPECT_EQ(collectible->party_time_pct(), 0);
    EXPECT_EQ(collectible->party_time_duration(), 0);
    EXPECT_EQ(collectible->large_image_url(), nullptr);

    const auto* theme = event->themes()->Get(0);
    EXPECT_EQ(theme->title(), nullptr);
    EXPECT_EQ(theme->starts_in(), 0);
    EXPECT_FALSE(theme->has_participation_tiers());
    EXPECT_FALSE(theme->has_user_tiers());
    EXPECT_FALSE(theme->has_crew_tiers());
    EXPECT_EQ(theme->max_participation_tier_tickets(), 0);
    EXPECT_EQ(theme->featured_item_collections(), nullptr);
    EXPECT_EQ(theme->item_boosts()->Get(0)->item_id(), nullptr);
    EXPECT_EQ(theme->item_boosts()->Get(0)->boost(), 0.0f);
    EXPECT_EQ(theme->ltb()->current(), 0.0f);
    EXPECT_EQ(theme->ltb()->num_increments(), 0);
    EXPECT_EQ(theme->ltb()->increment_cost(), 0);
    EXPECT_EQ(theme->ltb()->increments(), nullptr);
    EXPECT_EQ(theme->ltb()->max_increments(), 0);
    const auto* style = theme->type_theme_as_style_StyleTheme();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->avatar_bg_image_url(), nullptr);
    EXPECT_FALSE(style->has_entry_tiers());
    EXPECT_EQ(style->submission(), nullptr);
    // Present but empty, unlike submission just above, which is missing altogether.
    EXPECT_NE(style->entry_ltb(), nullptr);
    EXPECT_FALSE(style->item_boosts_for_judging());

    const auto* link = theme->featured_gachas()->Get(0);
    EXPECT_EQ(link->link_id(), nullptr);
    // An enum field left out reads as its default member, so a missing category cannot be told
    // from one written as Gacha. The same goes for Bubbles, None and Small below.
    EXPECT_EQ(link->category(), shop::ShopPageLinkCategory::Gacha);
    EXPECT_EQ(link->badges(), nullptr);
    EXPECT_EQ(link->cost()->type(), fbs::item::CurrencyType::Bubbles);
    EXPECT_EQ(link->background_color()->a(), 0);
    EXPECT_EQ(link->ad_spin()->max_spins_in_period(), 0u);
    EXPECT_EQ(link->sale_type(), shop::LimitedSaleType::None);
    EXPECT_EQ(link->style(), shop::ShopPageLinkStyle::Small);
    EXPECT_FALSE(link->has_expiration());
    EXPECT_EQ(link->deep_link_url(), nullptr);

    // Here the event table itself is missing, which is the one case in this test where event()
    // returns null.
    const Fixture<fe::EventSessionMetadata> none("event_metadata_none");
    EXPECT_EQ(none->event(), nullptr);
}

// The server may fill the slots the client does not read; what lies around
// them still reads from its own slot.
TEST(EventModelTest, CollectibleReadsAroundServerFilledReservedSlots) {
    // Builds the table slot by slot, because the values have to go into slots for which the test
    // has no named constant. The strings are created before StartTable, since FlatBuffers does not
    // allow another object to be written while a table is open.
    flatbuffers::FlatBufferBuilder builder;
    const auto id = builder.CreateString("col-3");
    const auto hidden = builder.CreateString("server only");
    const auto subtitle = builder.CreateString("Common");
    const auto start = builder.StartTable();
    builder.AddOffset(fe::Collectible::VT_ID, id);
    // A vtable starts with two 16-bit sizes, 4 bytes in all, followed by one 16-bit entry per
    // field. Slot 2 is therefore at 4 + 2 * 2 = 8.
    builder.AddOffset(flatbuffers::voffset_t{4 + 2 * 2}, hidden);
    builder.AddOffset(fe::Collectible::VT_SUBTITLE, subtitle);
    // Slot 7, at 4 + 2 * 7 = 18. With all 64 bits set, a neighbouring field that read from here
    // would show a wrong value. The last argument is the default: AddElement leaves out a value
    // equal to it, so the values used here are nonzero to make sure they are written.
    builder.AddElement<uint64_t>(flatbuffers::voffset_t{4 + 2 * 7}, 0xFFFFFFFFFFFFFFFF, 0);
    builder.AddElement<uint8_t>(fe::Collectible::VT_PARTY_TIME_PCT, 80, 0);
    builder.AddElement<uint16_t>(fe::Collectible::VT_PARTY_TIME_DURATION, 600, 0);
    builder.Finish(flatbuffers::Offset<fe::Collectible>(builder.EndTable(start)));

    const auto collectible = VerifiedBuffer<fe::Collectible>::Open(
        std::span(builder.GetBufferPointer(), builder.GetSize()), "collectible");
    EXPECT_EQ(Str(collectible->id()), "col-3");
    // Stays null although a string was written to slot 2, so that string is not mistaken for the
    // name. The null shop attributes below show the same for the number in slot 7.
    EXPECT_EQ(collectible->name(), nullptr);
    EXPECT_EQ(Str(collectible->subtitle()), "Common");
    EXPECT_EQ(collectible->shop_attributes(), nullptr);
    EXPECT_EQ(collectible->party_time_pct(), 80);
    EXPECT_EQ(collectible->party_time_duration(), 600);
}

TEST(EventModelTest, CollectibleStandsInTheDescriptorUnion) {
    const Fixture<fbs::item::GameItemDescriptor> descriptor("descriptor_collectible");
    // Compares the tag as a number, because the number is what the buffer carries. Renumbering the
    // union would leave the named accessors compiling while existing buffers changed their
    // meaning.
    EXPECT_EQ(static_cast<int>(descriptor->descriptor_type()), 8);
    const auto* collectible = descriptor->descriptor_as_event_Collectible();
    ASSERT_NE(collectible, nullptr);
    EXPECT_EQ(Str(collectible->id()), "col-1");
    EXPECT_EQ(Str(collectible->name()), "Golden Mask");
    EXPECT_EQ(collectible->owned_amount(), 2);
    EXPECT_EQ(collectible->party_time_pct(), 25);
    // Asking for another member gives null, since the tag names the collectible.
    EXPECT_EQ(descriptor->descriptor_as_clothing_ClothingDescriptor(), nullptr);
}

// The wallet and its energy are converted without a presence check later, so
// the metadata is refused at once when the server left either out.
TEST(EventReaderTest, ActiveEventComesWithWalletAndEnergy) {
    // One row per fixture. With a refusal text the reader must throw exactly that message and
    // active is not looked at; without one, active says whether an event must come back.
    struct Case {
        const char* fixture;
        const char* refusal;  // nullptr: read
        bool active;
    };
    // A missing event is a normal state and gives null, whereas an event that lacks its wallet, or
    // a wallet that lacks its energy, is refused. The bare fixture shows that empty tables are
    // enough: presence is checked, not content.
    const Case cases[] = {
        {"event_metadata_full", nullptr, true},
        {"event_metadata_bare", nullptr, true},
        {"event_metadata_none", nullptr, false},
        {"event_metadata_no_wallet", "Event has no EventWallet.", false},
        {"event_metadata_no_energy", "EventWallet has no Energy.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Opened outside the try block, so the buffer must pass verification even in the refusal
        // rows. The exception expected below can then come only from the reader's presence check.
        const Fixture<fe::EventSessionMetadata> metadata(c.fixture);
        if (c.refusal != nullptr) {
            try {
                events::ReadActiveEvent(*metadata.buffer.Root());
                // Reached only if the reader did not throw. ADD_FAILURE records that and lets the
                // loop go on to the remaining fixtures.
                ADD_FAILURE() << "read";
            } catch (const ProtocolException& e) {
                EXPECT_STREQ(e.what(), c.refusal);
            }
            continue;
        }
        const auto* event = events::ReadActiveEvent(*metadata.buffer.Root());
        EXPECT_EQ(event != nullptr, c.active);
        if (event != nullptr) {
            // Compares addresses, not values: the readers must return the very table inside the
            // buffer and not a copy of it.
            EXPECT_EQ(&events::ReadEventWallet(*event), event->event_wallet());
            EXPECT_EQ(&events::ReadEnergy(*event->event_wallet()), event->event_wallet()->energy());
        }
    }
}

TEST(EventReaderTest, RoomKindFollowsTheTagAndChecksTheBotsItAlwaysHas) {
    using Kind = events::EventRoomKind;
    // In rows with a refusal text kind is not compared, because the reader throws before it can
    // return one.
    struct Case {
        const char* fixture;
        Kind kind;
        const char* refusal;
    };
    // The bare donate and prank rooms still get their kind, so missing optional fields do not
    // matter. A room without content is None and not an error. Only a style or donate room that
    // lacks one of its bots is refused, with a message naming the table and the bot.
    const Case cases[] = {
        {"event_room_style", Kind::Style, nullptr},
        {"event_room_donate", Kind::Donate, nullptr},
        {"event_room_donate_bare", Kind::Donate, nullptr},
        {"event_room_prank", Kind::Prank, nullptr},
        {"event_room_prank_bare", Kind::Prank, nullptr},
        {"event_room_studio", Kind::Studio, nullptr},
        {"event_room_none", Kind::None, nullptr},
        {"event_room_style_no_entry_bot", Kind::None, "StyleEventRoomInfo has no EntryBot."},
        {"event_room_donate_no_track_b", Kind::None, "DonateEventRoomInfo has no TrackBBot."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // As with the metadata, the buffer has to verify first, so a missing bot is found by the
        // reader and not by the verifier.
        const Fixture<fe::EventRoomInfo> info(c.fixture);
        if (c.refusal == nullptr) {
            EXPECT_EQ(events::ReadEventRoomKind(*info.buffer.Root()), c.kind);
            continue;
        }
        try {
            events::ReadEventRoomKind(*info.buffer.Root());
            ADD_FAILURE() << "read";
        } catch (const ProtocolException& e) {
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

// A member added after the studio's still verifies; the client reads no
// kind-specific state from it.
TEST(EventReaderTest, RoomTagAfterTheLastMemberHasNoKind) {
    // Starts from a valid style room and changes only the tag byte, so the rest of the buffer,
    // including the style content, stays as it was.
    auto bytes = test::LoadFixture("event_room_style.bin");
    {
        // Reads the unmodified fixture without verifying it, only to find where the tag lies. The
        // block ends the life of these pointers into bytes before the changed buffer is opened.
        const auto* info = flatbuffers::GetRoot<fe::EventRoomInfo>(bytes.data());
        const auto* tag = test::AddressOfField(info, fe::EventRoomInfo::VT_CONTENT_TYPE);
        ASSERT_NE(tag, nullptr);
        // Confirms that the address found really holds the style tag before it is overwritten;
        // otherwise the test would damage some other byte.
        ASSERT_EQ(*tag, 3);
        // The accessors give const access, so the pointer is turned into an index and the write
        // goes through the vector.
        bytes[static_cast<size_t>(tag - bytes.data())] = 5;
    }
    const auto info = VerifiedBuffer<fe::EventRoomInfo>::Open(bytes, "room info");
    EXPECT_EQ(events::ReadEventRoomKind(*info.Root()), events::EventRoomKind::None);
    // The content offset still leads to a style table, but the accessor goes by the tag and
    // returns null.
    EXPECT_EQ(info->content_as_style_StyleEventRoomInfo(), nullptr);
    // Fields outside the union are not affected by the unknown tag.
    EXPECT_EQ(Str(info->event_id()), "ev-7");
}

// Takes the room kinds in turn, pairing the full donate and prank fixtures with bare ones, so that
// a value read back and the default for the same field are both pinned down.
TEST(EventModelTest, RoomStatesReadBack) {
    const Fixture<fe::EventRoomInfo> styleRoom("event_room_style");
    EXPECT_EQ(Str(styleRoom->action_success_image_url()), "https://cdn.example/ok.png");
    ASSERT_EQ(styleRoom->bots()->size(), 2u);
    EXPECT_EQ(Str(styleRoom->bots()->Get(1)->user_id()), "bot-entry");
    const auto* style = styleRoom->content_as_style_StyleEventRoomInfo();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Str(style->judge_bot()->username()), "Judge");
    EXPECT_TRUE(style->entry_bot()->is_bot());
    EXPECT_EQ(Str(style->indicator_judge_url()), "https://cdn.example/judge.png");
    EXPECT_EQ(Str(style->indicator_entry_url()), "https://cdn.example/entry.png");
    // Unsigned and above the int32 range, next to a signed streak of -2 on the following line: the
    // two fields must not share a type.
    EXPECT_EQ(style->current_base_tickets(), 4000000000u);
    EXPECT_EQ(style->combo_streak(), -2);

    const Fixture<fe::EventRoomInfo> donateRoom("event_room_donate");
    const auto* donate = donateRoom->content_as_donate_DonateEventRoomInfo();
    ASSERT_NE(donate, nullptr);
    EXPECT_EQ(Str(donate->track_a_bot()->user_id()), "bot-a");
    EXPECT_EQ(Str(donate->track_b_bot()->user_id()), "bot-b");
    EXPECT_EQ(Str(donate->bonus_bot()->user_id()), "bot-bonus");
    const auto* order = donate->track_a_next_order();
    // The three orders show different states: track A's is filled, track B's is present but empty,
    // and in the bare room further down the pointer itself is null.
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(Str(order->collectible_id()), "col-1");
    EXPECT_EQ(order->amount(), 3);
    EXPECT_EQ(order->tickets(), 4000000000u);
    EXPECT_EQ(order->lucky_tokens(), 2);
    EXPECT_EQ(order->level(), 5);
    EXPECT_TRUE(order->has_expiration());
    EXPECT_EQ(order->expires_in(), 3600u);
    // The table exists, so its numbers read as zero and its string as null. A caller that checks
    // only the pointer would take this for an order with amount 0 and no collectible.
    const auto* emptyOrder = donate->track_b_next_order();
    ASSERT_NE(emptyOrder, nullptr);
    EXPECT_EQ(emptyOrder->collectible_id(), nullptr);
    EXPECT_EQ(emptyOrder->amount(), 0);
    EXPECT_EQ(emptyOrder->tickets(), 0u);
    EXPECT_FALSE(emptyOrder->has_expiration());
    EXPECT_EQ(emptyOrder->expires_in(), 0u);
    EXPECT_EQ(donate->bonus_bot_next_order()->level(), 10);
    EXPECT_EQ(donate->scavenge_cooldown(), 65535);
    EXPECT_EQ(Str(donate->indicator_regular_url()), "https://cdn.example/scavenge.png");

    const Fixture<fe::EventRoomInfo> bareDonateRoom("event_room_donate_bare");
    const auto* bareDonate = bareDonateRoom->content_as_donate_DonateEventRoomInfo();
    // Here the orders are absent, not empty. The room still counts as a donate room, because the
    // orders and the bonus bot are optional while the two track bots are not.
    EXPECT_EQ(bareDonate->track_a_next_order(), nullptr);
    EXPECT_EQ(bareDonate->track_b_next_order(), nullptr);
    EXPECT_EQ(bareDonate->bonus_bot(), nullptr);
    EXPECT_EQ(bareDonate->bonus_bot_next_order(), nullptr);
    EXPECT_EQ(bareDonate->scavenge_cooldown(), 0);
    EXPECT_EQ(bareDonate->indicator_regular_url(), nullptr);

    const Fixture<fe::EventRoomInfo> prankRoom("event_room_prank");
    const auto* prank = prankRoom->content_as_prank_PrankEventRoomInfo();
    ASSERT_NE(prank, nullptr);
    EXPECT_EQ(prank->prank_cooldown(), 30);
    ASSERT_EQ(prank->stage_tickets()->size(), 3u);
    // The largest 16-bit value as a vector element, which would read as -1 if the elements were
    // signed.
    EXPECT_EQ(prank->stage_tickets()->Get(2), 65535);
    EXPECT_EQ(prank->stage_ix(), 2);
    EXPECT_EQ(prank->next_prank_chance(), 75);
    EXPECT_EQ(Str(prank->indicator_regular_url()), "https://cdn.example/regular.png");
    EXPECT_EQ(Str(prank->indicator_bonus_url()), "https://cdn.example/bonus.png");
    EXPECT_EQ(Str(prank->indicator_final_url()), "https://cdn.example/final.png");
    EXPECT_EQ(Str(prank->prank_action_image_url()), "https://cdn.example/prank.png");

    const Fixture<fe::EventRoomInfo> barePrankRoom("event_room_prank_bare");
    const auto* barePrank = barePrankRoom->content_as_prank_PrankEventRoomInfo();
    ASSERT_NE(barePrank, nullptr);
    EXPECT_EQ(barePrank->prank_cooldown(), 0);
    // The numbers around it fall back to 0, but a vector has no such default, so the missing stage
    // tickets are null.
    EXPECT_EQ(barePrank->stage_tickets(), nullptr);
    EXPECT_EQ(barePrank->stage_ix(), 0);
    EXPECT_EQ(barePrank->next_prank_chance(), 0);
    EXPECT_EQ(barePrank->indicator_final_url(), nullptr);

    const Fixture<fe::EventRoomInfo> studioRoom("event_room_studio");
    // Only presence is checked: the accessor returns non-null when the tag names the studio and
    // the content is there.
    EXPECT_NE(studioRoom->content_as_studio_StudioEventRoomInfo(), nullptr);

    const Fixture<fe::EventRoomInfo> none("event_room_none");
    EXPECT_EQ(none->event_id(), nullptr);
    // A tag that was never written reads as NONE, and the content is null with it.
    EXPECT_EQ(none->content_type(), fe::AnyEventRoomInfo::NONE);
    EXPECT_EQ(none->content(), nullptr);
    EXPECT_EQ(none->action_success_image_url(), nullptr);
    EXPECT_EQ(none->bots(), nullptr);
}

// Covers both outcomes of ReadStyleContestant: a reference to a table whose positions can be
// dereferenced, or an exception naming the one that is missing.
TEST(EventModelTest, ContestantsComeWithBothPositions) {
    const Fixture<fe::style::StyleContestant> full("style_contestant_full");
    const auto& contestant = events::ReadStyleContestant(*full.buffer.Root());
    EXPECT_EQ(contestant.entry_id(), 4000000000u);
    EXPECT_EQ(Str(contestant.outfit()->entities()->Get(0)->descriptor_id()), "hat_3");
    EXPECT_FLOAT_EQ(contestant.start_pos()->x(), 1.5f);
    EXPECT_FLOAT_EQ(contestant.start_pos()->z(), -2.0f);
    EXPECT_FLOAT_EQ(contestant.end_pos()->y(), 0.5f);
    EXPECT_FLOAT_EQ(contestant.end_pos()->z(), 4.0f);

    const Fixture<fe::style::StyleContestant> bare("style_contestant_bare");
    // Positions at the origin count as present. The reader asks whether a position is there, not
    // whether its coordinates are nonzero, so this contestant is accepted.
    const auto& origin = events::ReadStyleContestant(*bare.buffer.Root());
    EXPECT_EQ(origin.entry_id(), 0u);
    EXPECT_EQ(origin.outfit(), nullptr);
    EXPECT_EQ(origin.start_pos()->x(), 0.0f);
    EXPECT_EQ(origin.end_pos()->z(), 0.0f);

    // The buffer verifies although the end position is missing; it is the reader that insists on
    // it.
    const Fixture<fe::style::StyleContestant> noEnd("style_contestant_no_end");
    try {
        events::ReadStyleContestant(*noEnd.buffer.Root());
        ADD_FAILURE() << "read";
    } catch (const ProtocolException& e) {
        EXPECT_STREQ(e.what(), "StyleContestant has no EndPos.");
    }
}

TEST(EventModelTest, InformationPageReadsBack) {
    const Fixture<fe::EventInfo> info("event_info_full");
    EXPECT_EQ(Str(info->title()), "Carnival Week");
    EXPECT_EQ(Str(info->image_url()), "https://cdn.example/info.png");
    EXPECT_EQ(Str(info->description()), "Collect masks.");
    ASSERT_EQ(info->info_sections()->size(), 1u);
    const auto* section = info->info_sections()->Get(0);
    EXPECT_EQ(Str(section->title()), "How to play");
    EXPECT_EQ(Str(section->text()), "Judge looks.");
    EXPECT_EQ(Str(section->subtitle()), "Basics");
    ASSERT_EQ(section->boxes()->size(), 2u);
    EXPECT_EQ(Str(section->boxes()->Get(0)->text()), "Step one");
    EXPECT_EQ(Str(section->boxes()->Get(0)->image_url()), "https://cdn.example/box1.png");
    // The second box has no image, which shows that fields are optional for each element of a
    // vector and not for the vector as a whole.
    EXPECT_EQ(section->boxes()->Get(1)->image_url(), nullptr);

    const auto* cycle = info->crew_chest_cycle();
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(Str(cycle->id()), "cycle-3");
    EXPECT_EQ(cycle->state(), fe::CrewChestCycleState::Collect);
    EXPECT_EQ(cycle->ends_in(), -5);
    // Beyond 32 bits: the low 32 alone would give 410065408.
    EXPECT_EQ(cycle->progress(), 9000000000);
    ASSERT_EQ(cycle->tiers()->size(), 2u);
    EXPECT_EQ(cycle->tiers()->Get(0)->state(), fe::CrewChestTierState::ReadyToClaim);
    EXPECT_EQ(cycle->tiers()->Get(0)->requirement(), 1000);
    EXPECT_EQ(cycle->tiers()->Get(0)->rewards()->Get(0)->amount(), 100);
    EXPECT_EQ(cycle->tiers()->Get(1)->state(), fe::CrewChestTierState::Claimed);
    EXPECT_EQ(cycle->tiers()->Get(1)->requirement(), 10000000000);
    // A tier may come without rewards, whatever its state, so the vector has to be checked before
    // it is walked.
    EXPECT_EQ(cycle->tiers()->Get(1)->rewards(), nullptr);
    EXPECT_TRUE(info->crew_chest_next_cycle_started());
    EXPECT_EQ(Str(info->crew_chest_action()), "claim");
    EXPECT_NE(info->address(), nullptr);
    // The overall and the entry figures carry four different values, so an accessor that read a
    // neighbour's slot would fail one of these lines. The rank of 9000000000 also shows that the
    // entry rank is wider than 32 bits.
    EXPECT_EQ(info->current_tickets(), 123456789012);
    EXPECT_EQ(info->current_rank(), 4);
    EXPECT_EQ(info->current_entry_tickets(), 77);
    EXPECT_EQ(info->current_entry_rank(), 9000000000);
    EXPECT_EQ(Str(info->lucky_gacha()->link_id()), "gacha-lucky");

    const auto* collection = info->item_collection();
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(Str(collection->id()), "ic-4");
    EXPECT_EQ(Str(collection->title()), "Mask Collection");
    EXPECT_EQ(Str(collection->banner_image_url()), "https://cdn.example/icb.png");
    ASSERT_EQ(collection->badges()->size(), 2u);
    EXPECT_EQ(collection->badges()->Get(0), shop::ShopBadge::Sale);
    EXPECT_EQ(collection->badges()->Get(1), shop::ShopBadge::New);
    EXPECT_TRUE(collection->has_expiration());
    EXPECT_EQ(collection->expires_in(), 600);
    EXPECT_EQ(collection->num_free_purchases(), 2);
    EXPECT_EQ(collection->background_color()->g(), 255);
    EXPECT_EQ(Str(collection->primary_image_url()), "https://cdn.example/icp.png");
    EXPECT_EQ(Str(collection->secondary_image_url()), "https://cdn.example/ics.png");
    EXPECT_EQ(Str(collection->explanation()), "Limited offers.");
    EXPECT_EQ(collection->starts_in(), -100);
    EXPECT_EQ(collection->limited_sale(), shop::LimitedSaleType::LimitedTimeItem);
    ASSERT_EQ(collection->wallet_currencies()->size(), 1u);
    // Only the currency type is checked; the wallet list holds cost-like entries whose order is
    // that of the fixture.
    EXPECT_EQ(collection->wallet_currencies()->Get(0)->type(), fbs::item::CurrencyType::LuckyTokens);
    ASSERT_EQ(collection->sections()->size(), 1u);
    const auto* crewSection = collection->sections()->Get(0);
    EXPECT_EQ(Str(crewSection->description()), "Crew offers");
    EXPECT_EQ(Str(crewSection->icon_url()), "https://cdn.example/icon.png");
    EXPECT_TRUE(crewSection->for_crew());
    EXPECT_EQ(Str(crewSection->title()), "For your crew");
    ASSERT_EQ(crewSection->offers()->size(), 1u);
    const auto* offer = crewSection->offers()->Get(0);
    EXPECT_EQ(Str(offer->title()), "Mask Pack");
    EXPECT_EQ(Str(offer->description()), "Three masks");
    EXPECT_EQ(offer->cost()->amount(), 300);
    // The price of 300 against 400 agrees with 25 percent off, (400 - 300) / 400, but the three
    // are separate fields. The model returns what was sent and derives none of them from the
    // others.
    EXPECT_EQ(offer->strikethrough_amount(), 400);
    EXPECT_EQ(offer->pct_off(), 25);
    EXPECT_TRUE(offer->is_tradable());
    EXPECT_EQ(Str(offer->image_url()), "https://cdn.example/o.png");
    EXPECT_EQ(offer->rewards()->Get(0)->type(), fbs::item::GameItemType::Collectible);
    // The fixture sets a total, a remainder and the unlimited flag together. The accessors do not
    // reconcile them, so a caller has to decide which one takes precedence.
    EXPECT_EQ(offer->limited_stock_total(), 100u);
    EXPECT_EQ(offer->limited_stock_remaining(), 40u);
    EXPECT_TRUE(offer->unlimited_stock());
    EXPECT_EQ(Str(offer->large_image_url()), "https://cdn.example/ol.png");
    const auto* limit = offer->max_purchasable_configuration();
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->max_purchasable_per_period(), 2);
    EXPECT_EQ(limit->max_purchasable_period(), shop::MaxPurchasePeriod::Lifetime);
    EXPECT_EQ(limit->purchases_remaining(), 1);
    EXPECT_EQ(limit->resets_at(), 1767225600);
}

// Two levels of absence: in the bare fixture the nested tables exist without fields, and in the
// last fixture the nested tables are missing as well.
TEST(EventModelTest, InformationPageWithoutFieldsReadsTheDefaults) {
    const Fixture<fe::EventInfo> info("event_info_bare");
    EXPECT_EQ(info->title(), nullptr);
    EXPECT_FALSE(info->crew_chest_next_cycle_started());
    EXPECT_EQ(info->crew_chest_action(), nullptr);
    EXPECT_EQ(info->address(), nullptr);
    EXPECT_EQ(info->current_tickets(), 0);
    EXPECT_EQ(info->current_entry_rank(), 0);
    const auto* section = info->info_sections()->Get(0);
    EXPECT_EQ(section->title(), nullptr);
    EXPECT_EQ(section->subtitle(), nullptr);
    EXPECT_EQ(section->boxes()->Get(0)->text(), nullptr);
    const auto* cycle = info->crew_chest_cycle();
    EXPECT_EQ(cycle->id(), nullptr);
    // The state was not written, so Cooldown is what a caller sees for a cycle that carries no
    // state. Likewise a tier without a state reads as Normal.
    EXPECT_EQ(cycle->state(), fe::CrewChestCycleState::Cooldown);
    EXPECT_EQ(cycle->ends_in(), 0);
    EXPECT_EQ(cycle->progress(), 0);
    EXPECT_EQ(cycle->tiers()->Get(0)->state(), fe::CrewChestTierState::Normal);
    EXPECT_EQ(cycle->tiers()->Get(0)->requirement(), 0);
    const auto* collection = info->item_collection();
    EXPECT_EQ(collection->id(), nullptr);
    EXPECT_EQ(collection->badges(), nullptr);
    EXPECT_FALSE(collection->has_expiration());
    // Null here, while the bare metadata fixture has a colour that is present and zero. A caller
    // has to handle both forms.
    EXPECT_EQ(collection->background_color(), nullptr);
    EXPECT_EQ(collection->limited_sale(), shop::LimitedSaleType::None);
    EXPECT_EQ(collection->wallet_currencies(), nullptr);
    const auto* section0 = collection->sections()->Get(0);
    EXPECT_FALSE(section0->for_crew());
    const auto* offer = section0->offers()->Get(0);
    EXPECT_EQ(offer->cost(), nullptr);
    EXPECT_EQ(offer->pct_off(), 0);
    EXPECT_FALSE(offer->unlimited_stock());
    EXPECT_EQ(offer->rewards(), nullptr);
    const auto* limit = offer->max_purchasable_configuration();
    // The limit table is present but empty, so its period reads as Day. That alone does not mean
    // that the server chose a daily limit.
    EXPECT_EQ(limit->max_purchasable_period(), shop::MaxPurchasePeriod::Day);
    EXPECT_EQ(limit->resets_at(), 0);
    EXPECT_EQ(info->lucky_gacha()->category(), shop::ShopPageLinkCategory::Gacha);

    // With the nested tables gone the accessors return null, so chained calls like those above
    // would have nothing to follow.
    const Fixture<fe::EventInfo> none("event_info_none");
    EXPECT_EQ(none->info_sections(), nullptr);
    EXPECT_EQ(none->crew_chest_cycle(), nullptr);
    EXPECT_EQ(none->item_collection(), nullptr);
    EXPECT_EQ(none->lucky_gacha(), nullptr);
}

// Checks the rank and tier tables with fields and without. A rank can name a user, a crew, both or
// neither, so both pointers are optional.
TEST(EventModelTest, RanksAndTierRewardsReadBack) {
    const Fixture<fe::Rank> rank("event_rank_full");
    EXPECT_EQ(Str(rank->user()->username()), "ann");
    EXPECT_EQ(Str(rank->crew()->name()), "Owls");
    EXPECT_EQ(rank->rank_(), 1);
    EXPECT_EQ(rank->tickets(), 9000000000);
    EXPECT_EQ(Str(rank->icon_url()), "https://cdn.example/rank.png");
    EXPECT_EQ(rank->entry_outfit()->entities()->size(), 1u);
    const Fixture<fe::Rank> bareRank("event_rank_none");
    EXPECT_EQ(bareRank->user(), nullptr);
    EXPECT_EQ(bareRank->crew(), nullptr);
    // A rank left out reads as 0, which cannot be told from a written 0.
    EXPECT_EQ(bareRank->rank_(), 0);
    EXPECT_EQ(bareRank->tickets(), 0);
    EXPECT_EQ(bareRank->icon_url(), nullptr);
    EXPECT_EQ(bareRank->entry_outfit(), nullptr);

    const Fixture<fe::TierReward> tier("event_tier_full");
    EXPECT_EQ(tier->min(), 1u);
    // The upper bound is unsigned: 4000000000 does not fit a signed 32-bit integer.
    EXPECT_EQ(tier->max(), 4000000000u);
    EXPECT_EQ(tier->rewards()->Get(0)->type(), fbs::item::GameItemType::Gold);
    EXPECT_EQ(Str(tier->icon_url()), "https://cdn.example/tier.png");
    const Fixture<fe::TierReward> bareTier("event_tier_none");
    EXPECT_EQ(bareTier->min(), 0u);
    // Both bounds fall back to 0, so a missing maximum looks like an upper bound of 0 and not like
    // an open range.
    EXPECT_EQ(bareTier->max(), 0u);
    EXPECT_EQ(bareTier->rewards(), nullptr);
    EXPECT_EQ(bareTier->icon_url(), nullptr);
}

}  // namespace
}  // namespace ql
