// The event tables as the server fills them: fixtures written by hand as JSON
// and converted by flatc, read back with the generated accessors.
#include <gtest/gtest.h>

#include <string>

#include "ProtocolTestSupport.h"
#include "protocol/Models_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

namespace events = fbs::events;
namespace shop = fbs::shop;

std::string Str(const flatbuffers::String* s) {
    return s == nullptr ? "<absent>" : s->str();
}

template <class T>
struct Fixture {
    std::vector<uint8_t> bytes;
    VerifiedBuffer<T> buffer;
    explicit Fixture(const std::string& name)
        : bytes(test::LoadFixture(name + ".bin")), buffer(VerifiedBuffer<T>::Open(bytes, name.c_str())) {}
    const T* operator->() const { return buffer.Root(); }
};

TEST(EventModelTest, SessionMetadataWithEveryFieldReadsBack) {
    const Fixture<events::EventSessionMetadata> metadata("event_metadata_full");
    const auto* event = metadata->event();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(Str(event->event_id()), "ev-7");
    EXPECT_EQ(Str(event->room_codename()), "carnival");
    EXPECT_EQ(Str(event->title()), "Carnival Week");
    EXPECT_EQ(Str(event->hud_image_url()), "https://cdn.example/hud.png");
    EXPECT_EQ(event->starts_in(), -3600);
    EXPECT_EQ(event->ends_in(), 86400);
    EXPECT_EQ(event->party_time_seconds_remaining(), 120);
    EXPECT_FLOAT_EQ(event->party_time_bonus(), 0.5f);
    EXPECT_EQ(Str(event->item_collection_id()), "ic-4");
    EXPECT_EQ(Str(event->world_id()), "world-2");
    ASSERT_EQ(event->lucky_gacha_item_ids()->size(), 2u);
    EXPECT_EQ(event->lucky_gacha_item_ids()->Get(1)->str(), "lg-2");
    ASSERT_EQ(event->event_item_ids()->size(), 2u);
    EXPECT_EQ(event->event_item_ids()->Get(0)->str(), "hat_3");

    // The kind's tag and its content.
    EXPECT_EQ(event->content_type(), events::AnyEvent::prank_PrankEvent);
    const auto* prank = event->content_as_prank_PrankEvent();
    ASSERT_NE(prank, nullptr);
    EXPECT_EQ(prank->current_streak(), 3);
    EXPECT_FLOAT_EQ(prank->current_streak_bonus(), 0.25f);
    EXPECT_EQ(prank->streak_bonus_activation(), 2);
    EXPECT_EQ(event->content_as_donate_DonateEvent(), nullptr);

    // Wallet and energy: an unsigned count above the int32 range stays whole.
    const auto* wallet = event->event_wallet();
    ASSERT_NE(wallet, nullptr);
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
    EXPECT_EQ(mask->party_time_duration(), 65535);
    EXPECT_EQ(Str(mask->large_image_url()), "https://cdn.example/mask-large.png");
    // A collectible with only some fields: the rest absent, a signed amount kept.
    const auto* plain = event->collectibles()->Get(1);
    EXPECT_EQ(plain->owned_amount(), -1);
    EXPECT_EQ(plain->shop_attributes(), nullptr);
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
    EXPECT_EQ(theme->max_participation_tier_tickets(), 5000000000);
    ASSERT_EQ(theme->item_boosts()->size(), 1u);
    EXPECT_EQ(Str(theme->item_boosts()->Get(0)->item_id()), "hat_3");
    EXPECT_FLOAT_EQ(theme->item_boosts()->Get(0)->boost(), 0.15f);
    const auto* ltb = theme->ltb();
    ASSERT_NE(ltb, nullptr);
    EXPECT_FLOAT_EQ(ltb->current(), 1.3f);
    EXPECT_EQ(ltb->num_increments(), 2);
    EXPECT_EQ(ltb->increment_cost(), 10);
    ASSERT_EQ(ltb->increments()->size(), 2u);
    EXPECT_FLOAT_EQ(ltb->increments()->Get(1), 0.2f);
    EXPECT_EQ(ltb->max_increments(), 4);

    EXPECT_EQ(theme->type_theme_type(), events::AnyEventTheme::style_StyleTheme);
    const auto* style = theme->type_theme_as_style_StyleTheme();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Str(style->avatar_bg_image_url()), "https://cdn.example/bg.png");
    EXPECT_TRUE(style->has_entry_tiers());
    ASSERT_EQ(style->submission()->size(), 1u);
    EXPECT_EQ(Str(style->submission()->Get(0)->descriptor_id()), "hat_3");
    ASSERT_NE(style->entry_ltb(), nullptr);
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
    EXPECT_EQ(theme->featured_item_collections()->Get(0)->category(), shop::ShopPageLinkCategory::ItemCollection);
}

// Every table present, none with a field: each reads its zero default, and a
// donate event is known by its tag although its content has nothing to read.
TEST(EventModelTest, TablesWithoutFieldsReadTheirDefaults) {
    const Fixture<events::EventSessionMetadata> metadata("event_metadata_bare");
    const auto* event = metadata->event();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->event_id(), nullptr);
    EXPECT_EQ(event->room_codename(), nullptr);
    EXPECT_EQ(event->title(), nullptr);
    EXPECT_EQ(event->hud_image_url(), nullptr);
    EXPECT_EQ(event->content_type(), events::AnyEvent::donate_DonateEvent);
    EXPECT_NE(event->content(), nullptr);
    EXPECT_EQ(event->content_as_prank_PrankEvent(), nullptr);
    EXPECT_EQ(event->starts_in(), 0);
    EXPECT_EQ(event->ends_in(), 0);
    EXPECT_EQ(event->party_time_seconds_remaining(), 0);
    EXPECT_EQ(event->party_time_bonus(), 0.0f);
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
    EXPECT_NE(style->entry_ltb(), nullptr);
    EXPECT_FALSE(style->item_boosts_for_judging());

    const auto* link = theme->featured_gachas()->Get(0);
    EXPECT_EQ(link->link_id(), nullptr);
    EXPECT_EQ(link->category(), shop::ShopPageLinkCategory::Gacha);
    EXPECT_EQ(link->badges(), nullptr);
    EXPECT_EQ(link->cost()->type(), fbs::item::CurrencyType::Bubbles);
    EXPECT_EQ(link->background_color()->a(), 0);
    EXPECT_EQ(link->ad_spin()->max_spins_in_period(), 0u);
    EXPECT_EQ(link->sale_type(), shop::LimitedSaleType::None);
    EXPECT_EQ(link->style(), shop::ShopPageLinkStyle::Small);
    EXPECT_FALSE(link->has_expiration());
    EXPECT_EQ(link->deep_link_url(), nullptr);

    const Fixture<events::EventSessionMetadata> none("event_metadata_none");
    EXPECT_EQ(none->event(), nullptr);
}

// The server may fill the slots the client does not read; what lies around
// them still reads from its own slot.
TEST(EventModelTest, CollectibleReadsAroundServerFilledReservedSlots) {
    flatbuffers::FlatBufferBuilder builder;
    const auto id = builder.CreateString("col-3");
    const auto hidden = builder.CreateString("server only");
    const auto subtitle = builder.CreateString("Common");
    const auto start = builder.StartTable();
    builder.AddOffset(events::Collectible::VT_ID, id);
    builder.AddOffset(flatbuffers::voffset_t{4 + 2 * 2}, hidden);
    builder.AddOffset(events::Collectible::VT_SUBTITLE, subtitle);
    builder.AddElement<uint64_t>(flatbuffers::voffset_t{4 + 2 * 7}, 0xFFFFFFFFFFFFFFFF, 0);
    builder.AddElement<uint8_t>(events::Collectible::VT_PARTY_TIME_PCT, 80, 0);
    builder.AddElement<uint16_t>(events::Collectible::VT_PARTY_TIME_DURATION, 600, 0);
    builder.Finish(flatbuffers::Offset<events::Collectible>(builder.EndTable(start)));

    const auto collectible = VerifiedBuffer<events::Collectible>::Open(
        std::span(builder.GetBufferPointer(), builder.GetSize()), "collectible");
    EXPECT_EQ(Str(collectible->id()), "col-3");
    EXPECT_EQ(collectible->name(), nullptr);
    EXPECT_EQ(Str(collectible->subtitle()), "Common");
    EXPECT_EQ(collectible->shop_attributes(), nullptr);
    EXPECT_EQ(collectible->party_time_pct(), 80);
    EXPECT_EQ(collectible->party_time_duration(), 600);
}

TEST(EventModelTest, CollectibleStandsInTheDescriptorUnion) {
    const Fixture<fbs::item::GameItemDescriptor> descriptor("descriptor_collectible");
    EXPECT_EQ(static_cast<int>(descriptor->descriptor_type()), 8);
    const auto* collectible = descriptor->descriptor_as_event_Collectible();
    ASSERT_NE(collectible, nullptr);
    EXPECT_EQ(Str(collectible->id()), "col-1");
    EXPECT_EQ(Str(collectible->name()), "Golden Mask");
    EXPECT_EQ(collectible->owned_amount(), 2);
    EXPECT_EQ(collectible->party_time_pct(), 25);
    EXPECT_EQ(descriptor->descriptor_as_clothing_ClothingDescriptor(), nullptr);
}

}  // namespace
}  // namespace ql
