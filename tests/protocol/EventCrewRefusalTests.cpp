// Every event and crew fixture cut short or with a bit flipped: the verifier
// refuses it, or what it lets through reads inside the buffer (the sanitizer
// build would stop at the first read outside).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProtocolTestSupport.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/crew/CrewFlag.h"
#include "protocol/crew/CrewReaders.h"
#include "protocol/events/EventReaders.h"

namespace ql {
namespace {

namespace fe = fbs::events;
namespace fc = fbs::crew;

// An absent string counts as 0, so optional fields can be summed without a check at each call. For
// a present string, size() reads the length prefix stored in the buffer; the characters themselves
// are not touched.
size_t Length(const flatbuffers::String* s) {
    return s == nullptr ? 0 : s->size();
}

// Sums read over a vector of tables, with an absent vector counting as 0. Iterating follows each
// stored offset to its table, so a wrong offset that got past the verifier would be dereferenced
// here. The callback is used once per element, which is why it is called as an lvalue and not
// forwarded.
template <class T, class F>
size_t Each(const flatbuffers::Vector<flatbuffers::Offset<T>>* items, F&& read) {
    size_t n = 0;
    if (items != nullptr)
        for (const auto* item : *items)
            n += read(*item);
    return n;
}

// The sum has no meaning of its own. It forces the nested tables to be read and gives the
// truncation test a number to compare between two reads of the same fixture.
size_t ReadLink(const fbs::shop::ShopPageLink& link) {
    return Length(link.link_id()) + Length(link.deep_link_url()) + (link.cost() ? link.cost()->amount() : 0) +
           (link.ad_spin() ? link.ad_spin()->max_spins_in_period() : 0) + (link.badges() ? link.badges()->size() : 0);
}

// Open comes first, because its ProtocolException is how a damaged buffer is turned away before an
// accessor follows an offset in it. Metadata without an event is valid and yields 0.
size_t ReadMetadata(std::span<const uint8_t> bytes) {
    const auto metadata = VerifiedBuffer<fe::EventSessionMetadata>::Open(bytes, "event metadata");
    const auto* event = events::ReadActiveEvent(*metadata.Root());
    if (event == nullptr)
        return 0;
    // The wallet is dereferenced without a check because ReadActiveEvent has already thrown for an
    // event that lacks its wallet or the wallet's energy.
    size_t n = Length(event->event_id()) + Length(event->world_id()) + events::ReadEnergy(*event->event_wallet()).max();
    // The union accessor returns null unless the tag names this member, so events of another kind
    // skip this step.
    if (const auto* prank = event->content_as_prank_PrankEvent())
        n += prank->current_streak();
    n += Each(event->collectibles(), [](const fe::Collectible& c) {
        return Length(c.name()) + Length(c.large_image_url()) + (c.shop_attributes() ? c.shop_attributes()->tradable() : 0);
    });
    n += Each(event->themes(), [](const fe::Theme& t) {
        size_t m = Length(t.title()) + Each(t.featured_gachas(), ReadLink) + Each(t.featured_item_collections(), ReadLink);
        if (const auto* style = t.type_theme_as_style_StyleTheme())
            m += Length(style->avatar_bg_image_url()) +
                 Each(style->submission(), [](const fbs::clothing::ClothingEntity& e) { return Length(e.descriptor_id()); });
        if (t.ltb() != nullptr && t.ltb()->increments() != nullptr)
            m += t.ltb()->increments()->size();
        return m;
    });
    if (const auto* ids = event->event_item_ids())
        for (const auto* id : *ids)
            n += Length(id);
    return n;
}

// Follows the information page down to its leaves: sections to boxes, chest tiers to rewards,
// collection sections to offers. The nested tables are optional, so each branch checks for null or
// leaves that to Each.
size_t ReadInfo(std::span<const uint8_t> bytes) {
    const auto info = VerifiedBuffer<fe::EventInfo>::Open(bytes, "event info");
    size_t n = Length(info->title()) + Each(info->info_sections(), [](const fe::EventInfoSection& s) {
        return Length(s.text()) + Each(s.boxes(), [](const fe::EventInfoBox& b) { return Length(b.image_url()); });
    });
    if (const auto* cycle = info->crew_chest_cycle())
        n += Each(cycle->tiers(), [](const fe::CrewChestTier& t) {
            return Each(t.rewards(), [](const fbs::item::GameItem& i) { return Length(i.id()); });
        });
    if (const auto* collection = info->item_collection())
        n += Each(collection->sections(), [](const fbs::shop::ItemCollectionSection& s) {
            return Each(s.offers(), [](const fbs::shop::ItemCollectionSectionOffer& o) {
                return Length(o.title()) + (o.max_purchasable_configuration() ? 1 : 0);
            });
        });
    if (info->lucky_gacha() != nullptr)
        n += ReadLink(*info->lucky_gacha());
    return n;
}

// ReadEventRoomKind has to run before the branches below. It throws when a style or donate room
// lacks a bot it must have, and those branches dereference the judge, entry and track bots without
// a check.
size_t ReadRoom(std::span<const uint8_t> bytes) {
    const auto info = VerifiedBuffer<fe::EventRoomInfo>::Open(bytes, "event room");
    size_t n = static_cast<size_t>(events::ReadEventRoomKind(*info.Root()));
    n += Each(info->bots(), [](const fbs::avatar::Avatar& a) { return Length(a.user_id()); });
    if (const auto* style = info->content_as_style_StyleEventRoomInfo())
        n += Length(style->judge_bot()->user_id()) + Length(style->entry_bot()->username());
    if (const auto* donate = info->content_as_donate_DonateEventRoomInfo()) {
        n += Length(donate->track_a_bot()->user_id()) + Length(donate->track_b_bot()->user_id());
        // Unlike the track bots, the next order may be missing, as it is in
        // event_room_donate_bare, so it is checked here.
        if (const auto* order = donate->track_a_next_order())
            n += Length(order->collectible_id());
    }
    if (const auto* prank = info->content_as_prank_PrankEventRoomInfo())
        n += (prank->stage_tickets() ? prank->stage_tickets()->size() : 0) + Length(prank->indicator_final_url());
    return n;
}

size_t ReadContestant(std::span<const uint8_t> bytes) {
    const auto contestant = VerifiedBuffer<fe::style::StyleContestant>::Open(bytes, "contestant");
    // ReadStyleContestant throws when a position is missing, so both can be dereferenced below;
    // the outfit stays optional and keeps its own check.
    const auto& checked = events::ReadStyleContestant(*contestant.Root());
    return static_cast<size_t>(checked.start_pos()->x() + checked.end_pos()->z()) +
           (checked.outfit() ? Each(checked.outfit()->entities(),
                                    [](const fbs::clothing::ClothingEntity& e) { return Length(e.descriptor_id()); })
                             : 0);
}

size_t ReadRank(std::span<const uint8_t> bytes) {
    const auto rank = VerifiedBuffer<fe::Rank>::Open(bytes, "rank");
    return Length(rank->icon_url()) + (rank->user() ? Length(rank->user()->username()) : 0) +
           (rank->crew() ? Length(rank->crew()->name()) : 0);
}

size_t ReadTier(std::span<const uint8_t> bytes) {
    const auto tier = VerifiedBuffer<fe::TierReward>::Open(bytes, "tier");
    return Length(tier->icon_url()) + Each(tier->rewards(), [](const fbs::item::GameItem& i) { return Length(i.id()); });
}

// Takes a table and not bytes, so that the session and profile readers can share it after opening
// their own buffers.
size_t ReadCrew(const fc::Crew& crew) {
    size_t n = Length(crew.name());
    // The parameter crew does not hide the namespace of that name: before :: the language looks up
    // only namespaces and types.
    if (crew.flag() != nullptr)
        n += crew::ReadCrewFlag(*crew.flag()).Emblem.size();
    return n;
}

size_t ReadCrewSession(std::span<const uint8_t> bytes) {
    const auto metadata = VerifiedBuffer<fc::CrewSessionMetadata>::Open(bytes, "crew metadata");
    return static_cast<size_t>(metadata->rank()) + (metadata->crew() ? ReadCrew(*metadata->crew()) : 0);
}

// ReadProfileCrew hands back a reference, so no null check is needed here. The permissions add 1
// when at least one is set, which makes them part of the compared sum.
size_t ReadProfile(std::span<const uint8_t> bytes) {
    const auto profile = VerifiedBuffer<fc::CrewProfile>::Open(bytes, "crew profile");
    return ReadCrew(crew::ReadProfileCrew(*profile.Root())) + Length(profile->description()) +
           (crew::CrewPermissions::Read(*profile.Root()).Empty() ? 0 : 1);
}

size_t ReadMember(std::span<const uint8_t> bytes) {
    const auto member = VerifiedBuffer<fc::CrewMember>::Open(bytes, "crew member");
    return Length(crew::ReadMemberUser(*member.Root()).username());
}

size_t ReadDescriptor(std::span<const uint8_t> bytes) {
    const auto descriptor = VerifiedBuffer<fbs::item::GameItemDescriptor>::Open(bytes, "descriptor");
    const auto* collectible = descriptor->descriptor_as_event_Collectible();
    return collectible == nullptr ? 0 : Length(collectible->name());
}

// Pairs a fixture, named without its .bin ending, with the function that opens and walks it.
struct Reader {
    const char* fixture;
    std::function<size_t(std::span<const uint8_t>)> read;
};

// Fixtures listed here must be readable when whole, since the truncation test takes that result as
// its reference. One reader appears with several fixtures so that different union members and
// absent fields are walked. A new fixture needs only a row here to be covered by the three tests
// below.
const Reader kReaders[] = {
    {"event_metadata_full", ReadMetadata},
    {"event_metadata_bare", ReadMetadata},
    {"event_info_full", ReadInfo},
    {"event_info_bare", ReadInfo},
    {"event_room_style", ReadRoom},
    {"event_room_donate", ReadRoom},
    {"event_room_donate_bare", ReadRoom},
    {"event_room_prank", ReadRoom},
    {"event_room_studio", ReadRoom},
    {"style_contestant_full", ReadContestant},
    {"event_rank_full", ReadRank},
    {"event_tier_full", ReadTier},
    {"crew_session_full", ReadCrewSession},
    {"crew_session_bare", ReadCrewSession},
    {"crew_profile_full", ReadProfile},
    {"crew_member_full", ReadMember},
    {"descriptor_collectible", ReadDescriptor},
};

// The baseline for the two tests below: a fixture refused even when whole would make their
// refusals meaningless.
TEST(EventCrewRefusalTest, FixturesReadWhole) {
    for (const auto& reader : kReaders) {
        const auto bytes = test::LoadFixture(std::string(reader.fixture) + ".bin");
        EXPECT_NO_THROW(reader.read(bytes)) << reader.fixture;
    }
}

// The builder pads the object it wrote first (at the buffer's end) up to
// its alignment; a cut inside that padding loses nothing the tables refer
// to and may read. Every other cut is refused.
TEST(EventCrewRefusalTest, EveryTruncationIsRefused) {
    for (const auto& reader : kReaders) {
        const auto bytes = test::LoadFixture(std::string(reader.fixture) + ".bin");
        // Read outside the try block, so a refusal of the whole fixture fails the test and is not
        // counted as a refused cut.
        const size_t whole = reader.read(bytes);
        int refused = 0;
        // Starts at the empty buffer and stops one byte short of the full length, which was read
        // above.
        for (size_t length = 0; length < bytes.size(); ++length) {
            // A copy of exactly that length, so a read past it is a read
            // outside the allocation.
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            try {
                // Reached only when the cut was let through: the result must then equal that of
                // the whole fixture.
                EXPECT_EQ(reader.read(cut), whole) << reader.fixture << " cut to " << length;
                // Alignment to 8 bytes needs at most 7 bytes of padding, so a longer loss must
                // have taken real data.
                EXPECT_LE(bytes.size() - length, 7u) << reader.fixture << " cut to " << length;
                // The lost bytes must also be zero, as padding is; a nonzero byte would mean that
                // content was cut off and went unnoticed.
                for (size_t i = length; i < bytes.size(); ++i)
                    EXPECT_EQ(bytes[i], 0) << reader.fixture << " cut to " << length << " lost byte " << i;
            } catch (const ProtocolException&) {
                ++refused;
            }
        }
        // A fixture of 200 bytes is cut 200 times, to lengths 0 to 199. Only lengths 193 to 199
        // may read, so at least 193 cuts must be refused. The size is cast before the subtraction
        // to keep the arithmetic signed.
        EXPECT_GE(refused, static_cast<int>(bytes.size()) - 7) << reader.fixture;
    }
}

// The value read is not compared, because a flip inside a string's text or a number leaves a valid
// buffer with other content. What counts is that the read either ends normally or throws
// ProtocolException.
TEST(EventCrewRefusalTest, BitFlipsAreRefusedOrReadInBounds) {
    for (const auto& reader : kReaders) {
        const auto bytes = test::LoadFixture(std::string(reader.fixture) + ".bin");
        int refused = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Tries a low, a middle and the top bit, so a byte of 0x08 becomes 0x09, 0x18 and
            // 0x88. In an offset or length this gives both small shifts and large jumps.
            for (const uint8_t bit : {uint8_t{0x01}, uint8_t{0x10}, uint8_t{0x80}}) {
                // A fresh copy for each flip, so that exactly one bit differs from the fixture.
                auto flipped = bytes;
                flipped[i] ^= bit;
                try {
                    reader.read(flipped);
                } catch (const ProtocolException&) {
                    ++refused;
                }
            }
        }
        // Guards against a verifier that accepts everything. The exact count depends on the
        // fixture's layout and is left open.
        EXPECT_GT(refused, 0) << reader.fixture;
    }
}

}  // namespace
}  // namespace ql
