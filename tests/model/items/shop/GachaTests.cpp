// Grabs built from their wire tables: which won items count towards the
// completion reward, the cycle of the spin rewards, pity, the time windows
// on the user model's clock and the grab's hint.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <string>
#include <vector>

#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/items/DescriptorManager.h"
#include "model/items/shop/Gacha.h"
#include "protocol/Models_generated.h"
#include "tests/model/items/shop/GrabTestSupport.h"

namespace ql {
namespace {

using Shop::Gacha;
using Shop::GachaProgressRewardType;
using C = fbs::item::CurrencyType;

// Offers two ways to a grab: FromFixture reads a full wire table from a file, FromWire builds a
// small one with just the fields a test varies. Both hand the base fixture's descriptor manager to
// the grab, which it needs to find the descriptor of its price.
class GachaTest : public test::GrabTest {
protected:
    Gacha FromFixture(const std::string& name) {
        // The bytes live in a member, so they outlast this call. A second call in the same test
        // replaces them, and pointers into the earlier table are then no longer valid.
        _bytes = test::ReadGrabFixture(name);
        flatbuffers::Verifier verifier(_bytes.data(), _bytes.size());
        EXPECT_TRUE(verifier.VerifyBuffer<fbs::shop::Gacha>(nullptr)) << name;
        return Gacha(*flatbuffers::GetRoot<fbs::shop::Gacha>(_bytes.data()), _manager.get());
    }

    // The fields a test may vary. An unset optional leaves its field out of the wire table, which
    // differs from sending zero: a startsIn of 0 gives the grab a start time, an unset one gives
    // it none.
    struct Wire {
        std::string description;
        std::optional<C> currency;
        std::string customCurrencyId;
        std::optional<int32_t> startsIn;
        std::optional<std::pair<int32_t, int32_t>> limitedStartsAndExpiresIn;
    };

    // FlatBuffers does not allow a string or table to be created while another table is open. The
    // strings and the nested tables are therefore all finished before the GachaBuilder starts,
    // which then only stores their offsets.
    Gacha FromWire(const Wire& wire) {
        flatbuffers::FlatBufferBuilder builder;
        const auto id = builder.CreateString("g2");
        const auto description = builder.CreateString(wire.description);
        flatbuffers::Offset<fbs::item::CurrencyCost> cost;
        // An empty currency id is passed as null, so the field is left out instead of being sent
        // as an empty string.
        if (wire.currency)
            cost = fbs::item::CreateCurrencyCostDirect(
                builder, 3, *wire.currency, wire.customCurrencyId.empty() ? nullptr : wire.customCurrencyId.c_str());
        flatbuffers::Offset<fbs::misc::NullableInt> startsIn;
        if (wire.startsIn)
            startsIn = fbs::misc::CreateNullableInt(builder, *wire.startsIn);
        flatbuffers::Offset<fbs::shop::GachaLimitedTimeKompu> limited;
        // The wire function takes the expiry before the start, the reverse of the pair's order:
        // {10, 100} has to arrive as expiry 100 and start 10. Both are plain integers, so the
        // compiler would not notice a swap. The 0 is a null offset, which means no reward list.
        if (wire.limitedStartsAndExpiresIn)
            limited = fbs::shop::CreateGachaLimitedTimeKompu(builder, 0, wire.limitedStartsAndExpiresIn->second,
                                                             wire.limitedStartsAndExpiresIn->first);
        fbs::shop::GachaBuilder gacha(builder);
        gacha.add_id(id);
        gacha.add_description(description);
        // The optional offsets are added under the same conditions under which they were filled
        // above.
        if (wire.currency)
            gacha.add_cost(cost);
        if (wire.startsIn)
            gacha.add_starts_in(startsIn);
        if (wire.limitedStartsAndExpiresIn)
            gacha.add_limited_time_kompu(limited);
        builder.Finish(gacha.Finish());
        // The root points into the local builder's buffer, which is freed on return, so the grab
        // must hold its own copies of what it needs.
        return Gacha(*flatbuffers::GetRoot<fbs::shop::Gacha>(builder.GetBufferPointer()), _manager.get());
    }

    std::vector<uint8_t> _bytes;
};

std::vector<std::string> IdsOf(const std::vector<GameItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item.Id);
    return ids;
}

// The won ids are filtered against the pool when the grab is built from the wire. Progress is the
// size of the filtered list, not the number of ids sent.
TEST_F(GachaTest, OnlyCompletionItemsOfThePoolCountAsWonAndEachOnce) {
    const Gacha gacha = FromFixture("grabmodel_gacha");
    // Named twice, a gold reward and an id outside the pool: one item won.
    EXPECT_EQ(gacha.ItemsWon(), std::vector<std::string>{"shirt-1"});
    EXPECT_EQ(gacha.CompletionRewardProgress(), 1);
    ASSERT_EQ(gacha.Rewards().size(), 5u);
    std::vector<bool> won;
    for (const auto& item : gacha.Rewards())
        won.push_back(item.IsWon);
    // Only the first entry is marked: the filter and the marks on the pool have to agree on
    // shirt-1.
    EXPECT_EQ(won, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(gacha.Rewards()[4].Type, GameItemType::Gold);
    // The pool's hat is there twice and counts twice; the gold never.
    EXPECT_EQ(gacha.CompletionRewardAwardedAt(), 4);
    // The marks belong to the main pool; in these side lists no item may carry one.
    for (const auto* list : {&gacha.KompuRewards(), &gacha.MaleRewards(), &gacha.FemaleRewards()})
        for (const auto& item : *list)
            EXPECT_FALSE(item.IsWon) << item.Id;
    EXPECT_EQ(IdsOf(gacha.KompuRewards()), std::vector<std::string>{"crown"});
    EXPECT_EQ(IdsOf(gacha.FemaleRewards()), (std::vector<std::string>{"hat-2", "wave"}));
    EXPECT_TRUE(gacha.HasKompuReward());
}

TEST_F(GachaTest, SpinRewardsCycleAfterTheLargestThresholdAndPityStopsAtZero) {
    const Gacha gacha = FromFixture("grabmodel_gacha");
    // The cycle length is the largest threshold, not the last: the fixture sends 10, 20, 5, and 20
    // is taken.
    EXPECT_EQ(gacha.SpinRewardResetAtCount(), 20);
    // Of the 47 spins in total, two full cycles of 20 are over, and 47 - 40 = 7 fall into the
    // current one.
    EXPECT_EQ(gacha.SpinRewardProgress(), 7);
    std::vector<int32_t> spinAt;
    for (const auto& reward : gacha.SpinProgressRewards()) {
        EXPECT_EQ(reward.RewardType(), GachaProgressRewardType::SpinCount);
        spinAt.push_back(reward.AwardedAtCount());
    }
    // The rewards keep the order they were sent in; they are not sorted by threshold.
    EXPECT_EQ(spinAt, (std::vector<int32_t>{10, 20, 5}));
    ASSERT_EQ(gacha.ItemProgressRewards().size(), 1u);
    EXPECT_EQ(gacha.ItemProgressRewards()[0].AwardedAtCount(), 2);
    EXPECT_EQ(IdsOf(gacha.ItemProgressRewards()[0].Rewards()), std::vector<std::string>{"scarf"});
    EXPECT_TRUE(gacha.HasItemProgressReward());
    EXPECT_TRUE(gacha.HasSpinProgressReward());

    ASSERT_EQ(gacha.PityRewards().size(), 2u);
    EXPECT_EQ(gacha.PityRewards()[0].Rarity(), ItemRarity::Epic);
    EXPECT_EQ(gacha.PityRewards()[0].SpinsToNextRemaining(), 0);  // 12 spins since a guarantee of 10
    EXPECT_EQ(gacha.PityRewards()[1].Rarity(), ItemRarity::Legendary);
    // This one is still short of its guarantee, so the difference is reported as it is, without
    // the stop at zero.
    EXPECT_EQ(gacha.PityRewards()[1].SpinsToNextRemaining(), 42);
    // The arguments are the guarantee and then the spins since the last one: 5 - 2 = 3.
    EXPECT_EQ(Shop::GachaPityReward(ItemRarity::Rare, 5, 2).SpinsToNextRemaining(), 3);
}

TEST_F(GachaTest, TheRestOfTheWireTableIsKeptAsSent) {
    const Gacha gacha = FromFixture("grabmodel_gacha");
    EXPECT_EQ(gacha.Id(), "g1");
    EXPECT_EQ(gacha.BackgroundColor(), engine::Color(1.0f, 0.0f, 0.2f, 1.0f));
    // Cost, timer, ad spin and limited time kompu can be null, as the bare grab below shows, so
    // each is asserted before it is dereferenced.
    ASSERT_TRUE(gacha.Cost());
    EXPECT_EQ(gacha.Cost()->Cost()->Type(), C::Gold);
    EXPECT_EQ(gacha.Cost()->Cost()->Amount(), 25);
    EXPECT_EQ(gacha.Cost()->Descriptor()->Id(), "Gold");
    EXPECT_EQ(gacha.NumFreeSpins(), 2);
    EXPECT_EQ(gacha.Title(), "Spring Grab");
    EXPECT_EQ(gacha.Badges(), (std::vector<Shop::ShopBadge>{Shop::ShopBadge::LimitedTimeReward, Shop::ShopBadge::New,
                                                            Shop::ShopBadge::Sale}));
    EXPECT_EQ(gacha.NonLocalizedTitle(), "Spring Grab EN");
    EXPECT_TRUE(gacha.IsTradable());
    EXPECT_TRUE(gacha.ExclusiveGoldGrab());
    // Without HasExpiration the time is still there, from construction.
    EXPECT_FALSE(gacha.HasExpiration());
    // The wire gives seconds remaining, here 7200, and the grab turns them into a moment by adding
    // them to the clock's time at construction.
    EXPECT_EQ(gacha.ExpirationTime(), Start().AddSeconds(7200));
    ASSERT_TRUE(gacha.Timer());
    EXPECT_EQ(gacha.Timer()->SecondsPerIncrease(), 600);
    EXPECT_EQ(gacha.Timer()->Max(), 3);
    ASSERT_TRUE(gacha.AdSpin());
    EXPECT_EQ(gacha.AdSpin()->SpinsRenewalPeriod(), 86400u);
    EXPECT_TRUE(gacha.AdSpin()->IsUsedUp());
    EXPECT_FALSE(Shop::GachaAdSpin(0, 60, 2, 3).IsUsedUp());
    EXPECT_EQ(gacha.TotalSpinCount(), 47);
    EXPECT_EQ(gacha.SpinCountSinceReset(), 7);
    EXPECT_EQ(gacha.ClaimKompuCount(), 1);
    EXPECT_EQ(gacha.SwapRewardsId(), "swap-1");
    EXPECT_TRUE(gacha.IsSwappable());
    // A grab can be swappable while its rarities are still unset; they are supplied afterwards
    // through SetSwappableRarities, as the last test does.
    EXPECT_FALSE(gacha.SwappableRarities());
    ASSERT_TRUE(gacha.LimitedTimeKompu());
    EXPECT_EQ(IdsOf(gacha.LimitedTimeKompu()->Rewards()), std::vector<std::string>{"wings"});
    EXPECT_TRUE(gacha.LimitedTimeKompu()->IsLive());
    EXPECT_TRUE(gacha.HasStarted());
    // Empty description, priced in gold: nothing to explain.
    EXPECT_FALSE(gacha.HasHint());
}

// With the optional parts left out, lists come back empty and pointers null, so callers can test
// for them without a special case for a bare grab.
TEST_F(GachaTest, ABareGrabHasEmptyListsAndNoCycle) {
    const Gacha gacha = FromFixture("grabmodel_gacha_bare");
    EXPECT_TRUE(gacha.Rewards().empty());
    EXPECT_TRUE(gacha.Badges().empty());
    EXPECT_TRUE(gacha.ItemsWon().empty());
    EXPECT_EQ(gacha.CompletionRewardAwardedAt(), 0);
    EXPECT_EQ(gacha.CompletionRewardProgress(), 0);
    // Without spin rewards there is no largest threshold and the cycle length is 0. Progress is
    // then the plain total of 47, since a remainder by zero is undefined.
    EXPECT_EQ(gacha.SpinRewardResetAtCount(), 0);
    EXPECT_EQ(gacha.SpinRewardProgress(), 47);
    EXPECT_FALSE(gacha.HasItemProgressReward());
    EXPECT_FALSE(gacha.HasSpinProgressReward());
    EXPECT_FALSE(gacha.HasKompuReward());
    EXPECT_FALSE(gacha.HasLimitedTimeKompuReward());
    // A missing colour becomes fully transparent black.
    EXPECT_EQ(gacha.BackgroundColor(), engine::Color(0, 0, 0, 0));
    EXPECT_FALSE(gacha.Cost());
    EXPECT_FALSE(gacha.Timer());
    EXPECT_FALSE(gacha.AdSpin());
    EXPECT_FALSE(gacha.IsSwappable());
    EXPECT_FALSE(gacha.StartsAt());
    // No start time means the grab is already open, not that it never opens.
    EXPECT_TRUE(gacha.HasStarted());
    EXPECT_FALSE(gacha.HasHint());
}

// The start is fixed from the clock when the grab is built, while HasStarted compares it with the
// clock at the time of the call. The grab is therefore built first and the clock moved after.
TEST_F(GachaTest, AGrabOpensAtItsStartOnTheLocalClock) {
    struct Case {
        std::optional<int32_t> startsIn;
        double later;
        bool started;
    };
    // The start itself counts as open: with 3600 seconds to go, 3599 later is still closed and
    // 3600 later is open. A negative value lies in the past and is open at once.
    const std::vector<Case> cases{
        {std::nullopt, 0, true}, {0, 0, true}, {3600, 0, false}, {3600, 3599, false}, {3600, 3600, true},
        {-10, 0, true},
    };
    for (const auto& c : cases) {
        const Gacha gacha = FromWire({.startsIn = c.startsIn});
        Advance(c.later);
        // The -1 only labels a case without a start in the failure message.
        EXPECT_EQ(gacha.HasStarted(), c.started) << c.startsIn.value_or(-1) << " +" << c.later;
        EXPECT_EQ(gacha.StartsAt().has_value(), c.startsIn.has_value());
        // Turns the clock back, so that the next case is built at the same moment as this one.
        Advance(-c.later);
    }
}

TEST_F(GachaTest, ALimitedTimeKompuIsLiveOnlyStrictlyInsideItsWindow) {
    struct Case {
        int32_t startsIn;
        int32_t expiresIn;
        double later;
        bool live;
    };
    // Both ends are excluded: for 10 to 100 the window is live at 11 and 99, but not at 10 or 100.
    // With 0 to 0 nothing lies strictly between, so it is never live, while -5 to 5 is already
    // open when the grab is built.
    const std::vector<Case> cases{
        {10, 100, 0, false},   // not yet open
        {10, 100, 10, false},  // at its start
        {10, 100, 11, true},   {10, 100, 99, true},
        {10, 100, 100, false},  // at its expiry
        {0, 0, 0, false},       {-5, 5, 0, true},
    };
    for (const auto& c : cases) {
        const Gacha gacha = FromWire({.limitedStartsAndExpiresIn = std::pair{c.startsIn, c.expiresIn}});
        ASSERT_TRUE(gacha.HasLimitedTimeKompuReward());
        // Checked before the clock moves, while Now() is still the moment of construction.
        EXPECT_EQ(gacha.LimitedTimeKompu()->StartTime(), Now().AddSeconds(c.startsIn));
        Advance(c.later);
        EXPECT_EQ(gacha.LimitedTimeKompu()->IsLive(), c.live) << c.startsIn << ".." << c.expiresIn << " +" << c.later;
        Advance(-c.later);
    }
}

TEST_F(GachaTest, TheHintIsTheDescriptionElseACustomCurrencysDescription) {
    // Both currencies are cached before any grab is built, because a cost is kept only if its
    // currency can be found.
    CacheCustomCurrency("stars", "Stars fall from the sky at events.");
    CacheCustomCurrency("dust", "");
    struct Case {
        std::string description;
        std::optional<C> currency;
        std::string customId;
        // Whether the grab ends up with a cost. For "moons" the wire does carry a price, but the
        // currency is unknown and the cost stays null.
        bool priced;
        std::optional<std::string> hint;
    };
    // The grab's own description wins even when the currency has one too. Failing that, only a
    // custom currency can explain itself: gold gives no hint, and an empty currency description
    // counts as none.
    const std::vector<Case> cases{
        {"Win the spring set.", C::Gold, "", true, "Win the spring set."},
        {"Win the spring set.", C::CustomCurrency, "stars", true, "Win the spring set."},
        {"", C::CustomCurrency, "stars", true, "Stars fall from the sky at events."},
        {"", C::Gold, "", true, std::nullopt},
        {"", C::CustomCurrency, "dust", true, std::nullopt},   // says nothing of itself
        {"", C::CustomCurrency, "moons", false, std::nullopt},  // not in the cache
        {"", std::nullopt, "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const Gacha gacha = FromWire({.description = c.description, .currency = c.currency,
                                      .customCurrencyId = c.customId});
        const std::string label = c.description + "/" + c.customId;
        EXPECT_EQ(gacha.Cost() != nullptr, c.priced) << label;
        const auto hint = gacha.GetHint();
        // HasHint and GetHint must agree, so a caller may rely on either.
        EXPECT_EQ(gacha.HasHint(), c.hint.has_value()) << label;
        // An assertion, because the expected text below is dereferenced and must exist whenever
        // the hint does.
        ASSERT_EQ(hint.has_value(), c.hint.has_value()) << label;
        if (hint) {
            EXPECT_EQ(hint->PrelocalizedText(), *c.hint);
            // The description is finished text, so it goes into the prelocalized field; the other
            // text field stays unset, and there is no icon.
            EXPECT_FALSE(hint->Text());
            EXPECT_EQ(hint->IconClass(), "");
            EXPECT_EQ(hint->IconUrl(), "");
        }
    }
}

// A grab built directly from its fields skips the filtering done for the wire: the repeated "a"
// and "Gold" both stay, and progress is 3.
TEST_F(GachaTest, APlainGrabKeepsItsWonIdsUnfilteredAndTakesSwappableRarities) {
    Shop::GachaFields fields;
    fields.Id = "plain";
    fields.ItemsWon = {"a", "a", "Gold"};
    Gacha gacha(std::move(fields));
    EXPECT_EQ(gacha.CompletionRewardProgress(), 3);
    EXPECT_FALSE(gacha.IsSwappable());
    EXPECT_FALSE(gacha.StartsAt());
    // The rarities can be set on a finished grab, and setting them must work even on one that is
    // not swappable.
    gacha.SetSwappableRarities(std::vector<ItemRarity>{ItemRarity::Rare, ItemRarity::Epic});
    ASSERT_TRUE(gacha.SwappableRarities());
    EXPECT_EQ(gacha.SwappableRarities()->size(), 2u);
}

}  // namespace
}  // namespace ql
