// The badge value: its construction from the server's answer and the stored
// visits, the daily resets, the shop tabs, its changes and its equality.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "model/indicators/UnseenIndicators.h"
#include "model/items/shop/ShopPage.h"
#include "protocol/Models_generated.h"
#include "protocol/User_generated.h"

namespace ql::Indicators {
namespace {

using namespace std::chrono;
using Shop::ShopPageIdentifier;
using Shop::ShopUnseenItem;
using TimePoint = UnseenIndicators::TimePoint;
namespace user_socket = fbs::networking::socket::user;

// Reads a whole file as raw bytes. The default-constructed iterator marks the end of the stream,
// and each char is converted to uint8_t, so a byte read as -1 is stored as 255. A file that cannot
// be opened gives an empty vector, not an exception.
std::vector<uint8_t> Fixture(const std::string& name) {
    // Binary mode keeps the bytes exact on platforms that would otherwise translate line endings;
    // a FlatBuffer is addressed by offsets, so one changed byte would shift the rest.
    std::ifstream in(std::string(QL_INDICATOR_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a view into the given bytes, not a copy, so the vector must outlive the pointer. The
// bytes must hold a finished ServerContent buffer. The result is null when the content union
// carries some other type.
const user_socket::GetUnseenIndicatorsResponse* Answer(const std::vector<uint8_t>& bytes) {
    return flatbuffers::GetRoot<user_socket::ServerContent>(bytes.data())
        ->content_as_GetUnseenIndicatorsResponse();
}

// 2026-12-28 at the given UTC time.
TimePoint At(int hour, int minute = 0, int dayOffset = 0) {
    // sys_days counts in UTC, so the machine's time zone plays no part. At(20, 30, -1) is 20:30 on
    // 27 December. The hour is plainly added, without a range check.
    return sys_days{year{2026} / December / 28} + days(dayOffset) + hours(hour) + minutes(minute);
}

// Stands for a visit that was never stored. It lies before the resets used in these tests, so a
// daily item with this visit counts as new.
const TimePoint kEpoch{};

// googletest builds a fresh fixture object for each test, so the bytes are loaded anew and no test
// sees another's state.
class UnseenIndicatorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        _bytes = Fixture("indicators_counts");
        // A fatal check, because the constructor accepts a null answer and gives zero counts.
        // Without it a wrong fixture would show up later as puzzling numbers, not here.
        ASSERT_TRUE(Answer(_bytes));
    }

    // The common starting value. The arguments after the answer are the lucky wheel visit, the
    // daily gifts visit, whether the referrals were seen, and the current time. Both visits at
    // 21:00 fall after that day's resets at 20 and 6, so with now at 22:00 neither daily flag is
    // set.
    UnseenIndicators Fetched(bool seenReferrals = true) const {
        return UnseenIndicators(Answer(_bytes), At(21), At(21), seenReferrals, At(22));
    }

    // Owns the memory that Answer points into, so it has to stay unchanged while a test builds
    // values from it.
    std::vector<uint8_t> _bytes;
};

TEST(UnseenIndicatorsPropertyTest, ValuesAreTheWireBits) {
    // Pins the numbers, since they are exchanged with the server and renumbering an enumerator
    // would silently change its meaning. The single properties are powers of two, so they can be
    // combined with |. The rows leave out 1024 and 2048, yet All covers them too: it is 2^31 - 1,
    // the 31 bits below the sign.
    const std::vector<std::pair<UnseenIndicatorsProperty, int32_t>> rows = {
        {UnseenIndicatorsProperty::Conversations, 1},
        {UnseenIndicatorsProperty::Gifts, 2},
        {UnseenIndicatorsProperty::Activities, 4},
        {UnseenIndicatorsProperty::MarketplaceListings, 8},
        {UnseenIndicatorsProperty::FeaturedShop, 16},
        {UnseenIndicatorsProperty::LuckyWheel, 32},
        {UnseenIndicatorsProperty::DailyGifts, 64},
        {UnseenIndicatorsProperty::ShopItems, 128},
        {UnseenIndicatorsProperty::GiftShop, 256},
        {UnseenIndicatorsProperty::DailyQuests, 512},
        {UnseenIndicatorsProperty::HasClaimableReferralRewards, 4096},
        {UnseenIndicatorsProperty::All, 2147483647},
    };
    for (const auto& [property, value] : rows)
        EXPECT_EQ(static_cast<int32_t>(property), value);
}

// The last reset is today's at the given hour if now has reached it, otherwise yesterday's. The
// result is true when the visit is strictly earlier than that moment.
TEST(UnseenIndicatorsResetTest, TheLastResetIsTodayOnceItsHourHasCome) {
    struct Row {
        const char* what;
        TimePoint visit;
        int resetHour;
        TimePoint now;
        bool expected;
    };
    // The rows sit on the edges of both comparisons. At 08:00 with reset 20 the last reset is
    // 20:00 on the 27th: a visit at 19:59 that day is before it, one at 20:00 is not. In the fifth
    // row now equals today's reset, which already counts, so the visit at 19:59 is out of date.
    const std::vector<Row> rows = {
        {"08:00, reset 20: a visit before yesterday's reset", At(19, 59, -1), 20, At(8), true},
        {"08:00, reset 20: a visit at yesterday's reset", At(20, 0, -1), 20, At(8), false},
        {"21:00, reset 20: a visit yesterday after its reset", At(20, 30, -1), 20, At(21), true},
        {"21:00, reset 20: a visit at today's reset", At(20), 20, At(21), false},
        {"20:00 sharp, reset 20: the reset has come", At(19, 59), 20, At(20), true},
        {"reset 0, never visited", kEpoch, 0, At(0, 5), true},
        {"reset 23, visited at 23:00 yesterday, now 22:59", At(23, 0, -1), 23, At(22, 59), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(UnseenIndicators::HadDailyReset(row.visit, row.resetHour, row.now), row.expected);
    }
    // Valid hours run from 0 to 23, and the rows above use both ends. -1 and 24 are their nearest
    // neighbours outside, and 255 is the largest value of an unsigned byte.
    for (const int hour : {-1, 24, 255})
        EXPECT_THROW(UnseenIndicators::HadDailyReset(kEpoch, hour, At(8)), base::ArgumentOutOfRangeException)
            << hour;
}

TEST_F(UnseenIndicatorsTest, TheAnswerFillsEveryCountAndTab) {
    // The two visits are chosen to give opposite flags, so swapping the arguments would fail both
    // checks. With now at 08:00 the wheel last reset at 20:00 on the 27th, one minute after its
    // visit, while the gifts reset at 06:00 today, an hour before theirs.
    const auto indicators = UnseenIndicators(Answer(_bytes), At(19, 59, -1), At(7), true, At(8));
    EXPECT_EQ(indicators.UnreadConversations(), 2);
    EXPECT_EQ(indicators.UnopenedGifts(), 3);
    EXPECT_TRUE(indicators.HasUnseenActivities());
    EXPECT_EQ(indicators.UnseenMyMarketplaceListings(), 4);
    EXPECT_EQ(indicators.UnclaimedReferralRewards(), 1);
    EXPECT_TRUE(indicators.NewLuckyWheel()) << "visited before the 20:00 reset of the day before";
    EXPECT_FALSE(indicators.NewDailyGifts()) << "visited after today's 06:00 reset";

    EXPECT_EQ(indicators.UnseenItemsCount(ShopPageIdentifier::Clothes, "tops"), 2) << "repeated ids collapse";
    EXPECT_EQ(indicators.UnseenItemsCount(ShopPageIdentifier::Grabs, "featured"), 0);
    // Sections are counted by tab key, not by item id: Clothes has the two tabs "tops" and
    // "shoes", however many ids each one holds.
    EXPECT_EQ(indicators.ShopIndicators().UnseenSectionsCount(ShopPageIdentifier::Clothes), 2);
    EXPECT_EQ(indicators.ShopIndicators().UnseenSectionsCount(ShopPageIdentifier::Grabs), 1)
        << "a tab without ids is still a key";
    EXPECT_EQ(indicators.ShopIndicators().UnseenSectionsCount(ShopPageIdentifier::Storefront), 0);
    EXPECT_TRUE(indicators.HasNewClothes());
    // True although the Grabs tab "featured" holds no ids, so this badge follows the presence of a
    // tab and not the number of items in it.
    EXPECT_TRUE(indicators.HasNewGrabs());
    EXPECT_TRUE(indicators.HasUnseenItem({ShopPageIdentifier::Clothes, "tops", "top-b"}));
    EXPECT_TRUE(indicators.HasUnseenItem({ShopPageIdentifier::Furniture, "tops", "lamp"}));
    EXPECT_FALSE(indicators.HasUnseenItem({ShopPageIdentifier::Clothes, "tops", "lamp"}))
        << "the same tab id of another page is another key";
    EXPECT_FALSE(indicators.HasUnseenItem({ShopPageIdentifier::Clothes, "shoes", "top-a"}));
}

TEST(UnseenIndicatorsBuildTest, WithoutAnAnswerTheResetsAreAtMidnight) {
    // The missing answer leaves both reset hours at 0, so the last reset before 08:00 is today's
    // midnight. The epoch visit is before it and the one at 00:01 is after it, which sets the
    // wheel flag but not the gifts flag.
    const auto indicators = UnseenIndicators(nullptr, kEpoch, At(0, 1), false, At(8));
    EXPECT_TRUE(indicators.NewLuckyWheel());
    EXPECT_FALSE(indicators.NewDailyGifts());
    EXPECT_EQ(indicators.UnreadConversations(), 0);
    EXPECT_TRUE(indicators.ShopIndicators().Tabs().empty());
    EXPECT_TRUE(UnseenIndicators(nullptr, kEpoch, kEpoch, true, At(0)).NewDailyGifts())
        << "reset 0 with no stored visit gives both flags";
}

TEST(UnseenIndicatorsBuildTest, AMalformedAnswerCannotBeBuilt) {
    // Both buffers are kept in named locals because Answer returns pointers into them, which must
    // stay valid while the constructor runs.
    const auto hour = Fixture("indicators_hour_24");
    const auto twice = Fixture("indicators_tab_twice");
    EXPECT_THROW(UnseenIndicators(Answer(hour), kEpoch, kEpoch, true, At(8)),
                 base::ArgumentOutOfRangeException);
    // A tab listed twice is refused, not merged, unlike an id repeated within one tab, which is
    // simply collapsed.
    EXPECT_THROW(UnseenIndicators(Answer(twice), kEpoch, kEpoch, true, At(8)), base::ArgumentException);
}

TEST_F(UnseenIndicatorsTest, RemovingSeenItemsLeavesTheOldValueWhole) {
    const auto before = Fetched();
    // The first entry empties its tab, the second leaves "top-b" behind in its tab, and the third
    // names a page without such a tab. That last one must be ignored and must not take "top-b"
    // away from Clothes.
    const std::vector<ShopUnseenItem> seen = {
        {ShopPageIdentifier::Clothes, "shoes", "shoe-a"},
        {ShopPageIdentifier::Clothes, "tops", "top-a"},
        {ShopPageIdentifier::Storefront, "tops", "top-b"},
    };
    const auto after = before.RemoveSeenItems(seen);

    EXPECT_EQ(after.ShopIndicators().UnseenSectionsCount(ShopPageIdentifier::Clothes), 1)
        << "the tab that lost its last id is dropped";
    EXPECT_EQ(after.UnseenItemsCount(ShopPageIdentifier::Clothes, "tops"), 1);
    EXPECT_FALSE(after.HasUnseenItem(seen[1]));
    EXPECT_TRUE(after.HasUnseenItem({ShopPageIdentifier::Clothes, "tops", "top-b"}));

    // The old value is read again after the removal to show that the two values share no id set
    // that the removal could have altered.
    EXPECT_TRUE(before.HasUnseenItem(seen[0]));
    EXPECT_TRUE(before.HasUnseenItem(seen[1]));
    EXPECT_EQ(before.UnseenItemsCount(ShopPageIdentifier::Clothes, "tops"), 2);
    EXPECT_EQ(before.ShopIndicators().UnseenSectionsCount(ShopPageIdentifier::Clothes), 2);
    EXPECT_NE(before, after);

    // One missing id in a tab that exists, and one tab that does not exist. Neither may change the
    // value, and the Grabs tab that was empty from the start has to survive as well, or the
    // equality below would fail.
    const std::vector<ShopUnseenItem> absent = {{ShopPageIdentifier::Clothes, "tops", "nothing"},
                                                {ShopPageIdentifier::Grabs, "other", "x"}};
    const auto same = before.RemoveSeenItems(absent);
    EXPECT_EQ(same, before);
    // Equal values must give equal hashes, or hashed containers would treat them as different.
    EXPECT_EQ(same.Hash(), before.Hash());
}

// The badge is on when the referrals have not been seen or when the count is above zero. Equality
// and hash use that result in place of the count, so a change from 1 to 3 is not a visible change,
// while one from 1 to 0 is.
TEST_F(UnseenIndicatorsTest, ReferralCountsCompareOnlyThroughTheirBadge) {
    const auto one = Fetched();
    const auto three = one.IncrementUnclaimedReferralRewards().IncrementUnclaimedReferralRewards();
    EXPECT_EQ(three.UnclaimedReferralRewards(), 3);
    EXPECT_EQ(one, three) << "3 against 1 with the referrals seen";
    EXPECT_EQ(one.Hash(), three.Hash());

    const auto none = one.DecrementUnclaimedReferralRewards();
    EXPECT_FALSE(none.HasClaimableReferralRewards());
    EXPECT_NE(one, none);

    // The count goes from 1 to 0 here as well, but the unseen referrals keep the badge on. Marking
    // them visited removes that last reason, and the value then equals the one built with the
    // referrals seen.
    const auto unseenReferrals = Fetched(false).DecrementUnclaimedReferralRewards();
    EXPECT_TRUE(unseenReferrals.HasClaimableReferralRewards()) << "referrals not yet seen";
    EXPECT_NE(unseenReferrals, none);
    EXPECT_EQ(unseenReferrals.UpdateReferralsVisited(), none);
}

TEST_F(UnseenIndicatorsTest, EachChangeTouchesItsOwnField) {
    const auto base = Fetched();
    struct Row {
        const char* what;
        UnseenIndicators changed;
        int conversations, gifts, listings;
        bool activities;
    };
    // The fetched value starts at 2 conversations, 3 gifts, 4 listings and unseen activities, so
    // each row differs from that in its own column. The last row first marks the activities read,
    // since marking them unread on the base alone would change nothing and prove nothing.
    const std::vector<Row> rows = {
        {"decrement conversations", base.DecrementUnreadConversations(), 1, 3, 4, true},
        {"increment conversations", base.IncrementUnreadConversations(), 3, 3, 4, true},
        {"all conversations read", base.MarkAllConversationsRead(), 0, 3, 4, true},
        {"activities read", base.MarkActivitiesRead(), 2, 3, 4, false},
        {"increment gifts", base.IncrementUnopenedGifts(), 2, 4, 4, true},
        {"decrement gifts", base.DecrementUnopenedGifts(), 2, 2, 4, true},
        {"clear gifts", base.ClearUnopenedGifts(), 2, 0, 4, true},
        {"decrement listings", base.DecrementUnseenMyMarketplaceListings(), 2, 3, 3, true},
        {"all listings seen", base.MarkAllMarketplaceListingsSeen(), 2, 3, 0, true},
        {"activities unread again", base.MarkActivitiesRead().MarkActivitiesUnread(), 2, 3, 4, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.changed.UnreadConversations(), row.conversations);
        EXPECT_EQ(row.changed.UnopenedGifts(), row.gifts);
        EXPECT_EQ(row.changed.UnseenMyMarketplaceListings(), row.listings);
        EXPECT_EQ(row.changed.HasUnseenActivities(), row.activities);
        EXPECT_EQ(row.changed.ShopIndicators(), base.ShopIndicators());
    }
    EXPECT_EQ(base.UnreadConversations(), 2) << "the value changes are made on copies";

    // Going below zero keeps decrement and increment exact opposites: 0 to -1 and back to 0 equals
    // Empty again. Holding the count at zero would end at 1. The badge tests for a count above
    // zero, so -1 does not light it.
    const auto below = UnseenIndicators::Empty().DecrementUnreadConversations();
    EXPECT_EQ(below.UnreadConversations(), -1) << "counts are not held at zero";
    EXPECT_FALSE(below.HasNewConversations());
    EXPECT_EQ(below.IncrementUnreadConversations(), UnseenIndicators::Empty());
}

TEST_F(UnseenIndicatorsTest, VisitsAreJudgedAgainstTheFetchedResetHours) {
    const auto base = Fetched();  // lucky wheel at 20, daily gifts at 6
    EXPECT_FALSE(base.NewLuckyWheel());
    // The value keeps the reset hours from the answer and judges a new visit by them. At 20:01
    // today's 20:00 reset has passed, so the visit at 19:59 is out of date. On the next line now
    // is still 19:59, the last reset is yesterday's, and the same visit is recent enough.
    EXPECT_TRUE(base.UpdateLastVisitedLuckyWheel(At(19, 59), At(20, 1)).NewLuckyWheel());
    EXPECT_FALSE(base.UpdateLastVisitedLuckyWheel(At(19, 59), At(19, 59, 0)).NewLuckyWheel());
    EXPECT_TRUE(base.UpdateLastVisitedDailyGifts(At(5, 59), At(6)).NewDailyGifts());
    EXPECT_FALSE(base.UpdateLastVisitedDailyGifts(At(6), At(23)).NewDailyGifts());
}

TEST(UnseenIndicatorsEmptyTest, OnlyTheReferralBadgeShows) {
    const auto& empty = UnseenIndicators::Empty();
    EXPECT_TRUE(empty.HasClaimableReferralRewards());
    EXPECT_FALSE(empty.HasNewConversations());
    EXPECT_FALSE(empty.HasNewMarketplaceItems());
    EXPECT_FALSE(empty.HasNewClothes());
    EXPECT_FALSE(empty.HasNewGrabs());
    EXPECT_FALSE(empty.HasNewShopItems());
    EXPECT_FALSE(empty.HasNewInboxItems());
    EXPECT_FALSE(empty.NewLuckyWheel());
    EXPECT_FALSE(empty.NewDailyGifts());
    // Looking up a key whose page and tab are absent answers false and does not throw, even with
    // empty strings.
    EXPECT_FALSE(empty.HasUnseenItem({ShopPageIdentifier::Clothes, "", ""}));
}

TEST_F(UnseenIndicatorsTest, TheBadgeTestsFollowTheirFields) {
    // Clears the listings, conversations and gifts, so that what still lights the shop and inbox
    // badges is the shop tabs and the activities. The checks below can then switch off one source
    // at a time.
    const auto base =
        Fetched().MarkAllMarketplaceListingsSeen().MarkAllConversationsRead().ClearUnopenedGifts();
    EXPECT_TRUE(base.HasNewShopItems()) << "clothes and grabs tabs remain";
    EXPECT_TRUE(base.HasNewInboxItems()) << "activities remain";
    EXPECT_FALSE(base.MarkActivitiesRead().HasNewInboxItems());
    EXPECT_TRUE(base.MarkActivitiesRead().IncrementUnopenedGifts().HasNewInboxItems());

    // Covers the ids of both Clothes tabs. Each tab is dropped once its last id goes, which is why
    // the Clothes badge can turn off at all.
    const std::vector<ShopUnseenItem> everything = {{ShopPageIdentifier::Clothes, "tops", "top-a"},
                                                    {ShopPageIdentifier::Clothes, "tops", "top-b"},
                                                    {ShopPageIdentifier::Clothes, "shoes", "shoe-a"}};
    const auto noClothes = base.RemoveSeenItems(everything);
    EXPECT_FALSE(noClothes.HasNewClothes());
    EXPECT_TRUE(noClothes.HasNewShopItems()) << "the grabs tab without ids still counts";
    EXPECT_TRUE(noClothes.HasNewGrabs());
    // Once the referrals are marked visited, the count of 1 alone keeps the badge on.
    EXPECT_TRUE(UnseenIndicators::Empty()
                    .IncrementUnclaimedReferralRewards()
                    .UpdateReferralsVisited()
                    .HasClaimableReferralRewards());
}

TEST(UnseenIndicatorsUpdatedTest, EachTestReadsItsBits) {
    using P = UnseenIndicatorsProperty;
    struct Row {
        P properties;
        // The order must match the list of calls in the loop below, because the two vectors are
        // compared position by position.
        std::vector<bool>
            expected;  // conv, gifts, act, market, featured, wheel, daily, items, giftshop, ref, shop
    };
    // GiftShop sets its own test but not the general shop one, whereas MarketplaceListings sets
    // both. DailyQuests appears in the last row to show that it turns on none of the eleven tests.
    const std::vector<Row> rows = {
        {P::All, {true, true, true, true, true, true, true, true, true, true, true}},
        {P::None, {false, false, false, false, false, false, false, false, false, false, false}},
        {P::Conversations | P::Gifts,
         {true, true, false, false, false, false, false, false, false, false, false}},
        {P::MarketplaceListings, {false, false, false, true, false, false, false, false, false, false, true}},
        {P::FeaturedShop, {false, false, false, false, true, false, false, false, false, false, true}},
        {P::LuckyWheel, {false, false, false, false, false, true, false, false, false, false, true}},
        {P::DailyGifts, {false, false, false, false, false, false, true, false, false, false, true}},
        {P::ShopItems, {false, false, false, false, false, false, false, true, false, false, true}},
        {P::GiftShop, {false, false, false, false, false, false, false, false, true, false, false}},
        {P::HasClaimableReferralRewards | P::Activities | P::DailyQuests,
         {false, false, true, false, false, false, false, false, false, true, false}},
    };
    for (const auto& row : rows) {
        // The trace prints the combined number, so the last row is reported as 4096 + 4 + 512 =
        // 4612.
        SCOPED_TRACE(static_cast<int32_t>(row.properties));
        const UnseenIndicatorsUpdated update{UnseenIndicators::Empty(), row.properties};
        const std::vector<bool> actual = {
            update.ConversationsChanged(),       update.GiftsChanged(),        update.ActivitiesChanged(),
            update.MarketplaceListingsChanged(), update.FeaturedShopChanged(), update.LuckyWheelChanged(),
            update.DailyGiftsChanged(),          update.ShopItemsChanged(),    update.GiftShopChanged(),
            update.ReferralRewardChanged(),      update.ShopChanged(),
        };
        EXPECT_EQ(actual, row.expected);
    }
}

// 248 is 8 + 16 + 32 + 64 + 128, that is bits 3 to 7: marketplace listings, featured shop, lucky
// wheel, daily gifts and shop items. Bit 8, the gift shop, gives 256 & 248 = 0 and so is no shop
// change.
TEST(UnseenIndicatorsUpdatedTest, TheShopChangesAreTheBitsOfMask248) {
    // Stops at bit 30 because bit 31 is the sign bit of int32_t. Bits without a named property,
    // such as 1024, are tried too and must not count as shop changes.
    for (int bit = 0; bit < 31; ++bit) {
        const auto properties = static_cast<UnseenIndicatorsProperty>(int32_t{1} << bit);
        const UnseenIndicatorsUpdated update{UnseenIndicators::Empty(), properties};
        EXPECT_EQ(update.ShopChanged(), ((int32_t{1} << bit) & 248) != 0) << "bit " << bit;
    }
}

TEST_F(UnseenIndicatorsTest, AShopEntryTakesItsDotFromTheIndicators) {
    flatbuffers::FlatBufferBuilder builder;
    // FlatBuffers does not allow tables or strings to be nested while building, so the string and
    // the item are finished before the entry that refers to them.
    const auto item = fbs::item::CreateGameItem(builder, builder.CreateString("top-a"),
                                                fbs::item::GameItemType::Clothing, 1);
    builder.Finish(fbs::shop::CreateShopItemEntry(builder, item, false));
    // The entry is read in place from the builder's memory, so the builder must stay alive and
    // untouched while this reference is in use.
    const auto& wire = *flatbuffers::GetRoot<fbs::shop::ShopItemEntry>(builder.GetBufferPointer());

    const auto indicators = Fetched();
    Shop::ShopItemEntry entry(wire, ShopPageIdentifier::Clothes, "tops");
    // A new entry starts without a dot although its key is in the unseen set; the flag changes
    // when UpdateIsUnseen is called.
    EXPECT_FALSE(entry.IsUnseen());
    // The same object is returned, which lets the later checks chain IsUnseen onto the call.
    EXPECT_EQ(&entry.UpdateIsUnseen(indicators), &entry);
    EXPECT_TRUE(entry.IsUnseen());
    // Removes the entry's own key, made of its page, tab and item id, and updates again. The flag
    // has to go back to false, so an update must be able to clear the dot as well as set it.
    EXPECT_FALSE(
        entry.UpdateIsUnseen(indicators.RemoveSeenItems(std::vector{entry.UnseenItemKey()})).IsUnseen());

    Shop::ShopItemEntry elsewhere(wire, ShopPageIdentifier::Storefront, "tops");
    EXPECT_FALSE(elsewhere.UpdateIsUnseen(indicators).IsUnseen()) << "a page and tab without an unseen set";
}

}  // namespace
}  // namespace ql::Indicators
