/*
 * Checks the rules that turn event tables into what a client shows or asks for next: boosts,
 * energy, themes, rooms, leaderboard pages, ticket multipliers, judging shares, hearts and expiry.
 * Typically a test lists rows of input and expected result, builds a small FlatBuffer from a row
 * through Built, and hands the table read back from it to a function in events. Time enters as a
 * number of elapsed seconds, so no clock is read and the edges can be hit to the second. Boost and
 * EventWithThemes can leave a field out altogether, because an absent vector reads back as null
 * while an empty one does not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Events_generated.h"
#include "protocol/Models_generated.h"
#include "protocol/events/EventRules.h"

namespace ql {
namespace {

namespace fe = fbs::events;
using std::chrono::seconds;

// One table built and finished on its own, read back through its root.
template <class T>
class Built {
public:
    // The callable gets the builder and must return the offset of the table that becomes the root.
    // Finishing in the constructor means the buffer is complete before operator* can read it.
    template <class Build>
    explicit Built(Build&& build) {
        _builder.Finish(build(_builder));
    }
    // The reference points into memory owned by _builder, so it lasts only as long as this object.
    // A temporary such as *EventWithThemes(...) lives to the end of the full expression, which
    // covers the call it is passed to, but the reference must not be kept beyond that.
    const T& operator*() const { return *flatbuffers::GetRoot<T>(_builder.GetBufferPointer()); }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

Built<fe::LuckyTokenBoost> Boost(float current, int32_t bought, std::vector<float> increments, int32_t max,
                                 bool withIncrements = true) {
    return Built<fe::LuckyTokenBoost>([&](flatbuffers::FlatBufferBuilder& b) {
        // The vector is created while the arguments are evaluated, before the table is opened,
        // since FlatBuffers forbids creating one inside an open table. An offset of 0 leaves the
        // field out.
        return fe::CreateLuckyTokenBoost(b, current, bought, 10, withIncrements ? b.CreateVector(increments) : 0,
                                         max);
    });
}

TEST(EventRulesTest, LuckyTokenBoostSteps) {
    struct Case {
        const char* name;
        float current;
        int32_t bought;
        std::vector<float> increments;
        int32_t max;
        float highest, next;
        bool canBuy;
    };
    // The highest multiplier is the current one plus the steps still to buy. With two of four
    // bought at 1.3, both remaining steps are 0.2, giving 1.7. With a maximum of 2, only 0.5 and
    // 0.25 of the three increments count, giving 1.75. A next increment is reported even when
    // nothing can be bought, so it says nothing about canBuy.
    const Case cases[] = {
        // The last increment repeats past the end of the vector.
        {"nothing bought", 1.0f, 0, {0.1f, 0.2f}, 4, 1.7f, 0.1f, true},
        {"second step", 1.1f, 1, {0.1f, 0.2f}, 4, 1.7f, 0.2f, true},
        {"past the vector", 1.3f, 2, {0.1f, 0.2f}, 4, 1.7f, 0.2f, true},
        {"last step lands on the maximum", 1.5f, 3, {0.1f, 0.2f}, 4, 1.7f, 0.2f, true},
        {"all bought", 1.7f, 4, {0.1f, 0.2f}, 4, 1.7f, 0.2f, false},
        {"fewer steps than increments", 1.0f, 0, {0.5f, 0.25f, 0.125f}, 2, 1.75f, 0.5f, true},
        {"no steps at all", 1.0f, 0, {0.3f}, 0, 1.0f, 0.3f, false},
        {"empty increments", 1.0f, 0, {}, 3, 1.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto boost = Boost(c.current, c.bought, c.increments, c.max);
        // Values such as 0.1 have no exact binary form, so the sums are compared with a tolerance.
        EXPECT_NEAR(events::MaxMultiplier(*boost), c.highest, 1e-6);
        EXPECT_NEAR(events::NextIncrement(*boost), c.next, 1e-6);
        EXPECT_EQ(events::CanBuyIncrement(*boost), c.canBuy);
    }
    // Here the increments read back as null, not as a vector of length 0. There is no last
    // increment to repeat, so even index 0 must yield 0 without touching the vector.
    const auto absent = Boost(1.0f, 0, {}, 2, false);
    EXPECT_EQ(events::MaxMultiplier(*absent), 1.0f);
    EXPECT_EQ(events::IncrementAt(*absent, 0), 0.0f);
    EXPECT_FALSE(events::CanBuyIncrement(*absent));
}

TEST(EventRulesTest, EnergyRefillsUpToItsMaximum) {
    struct Case {
        uint16_t amount, next, max, every;
        int64_t elapsed;
        uint16_t expected;
    };
    // The first point arrives after next seconds and later ones after every seconds: at 360 that
    // is 60 + 300, so two points and 3 becomes 5. An every of 0 must stop after the first point
    // instead of dividing by zero. In the last row 65534 + 100 would wrap to 98 in 16 bits, so the
    // cap at 65535 has to be applied in a wider type.
    const Case cases[] = {
        {3, 60, 10, 300, 0, 3},      // nothing yet
        {3, 60, 10, 300, 59, 3},     // one second short
        {3, 60, 10, 300, 60, 4},     // the first increment
        {3, 60, 10, 300, 359, 4},    // the second one is a second away
        {3, 60, 10, 300, 360, 5},    // and then every 300 seconds
        {3, 60, 10, 300, 100000, 10},  // never past the maximum
        {10, 60, 10, 300, 1000, 10},   // full
        {12, 60, 10, 300, 1000, 12},   // above the maximum as sent
        {0, 0, 5, 0, 1000, 1},       // no further increases
        {65534, 1, 65535, 1, 100, 65535},
    };
    for (const auto& c : cases) {
        const Built<fe::Energy> energy(
            [&](flatbuffers::FlatBufferBuilder& b) { return fe::CreateEnergy(b, c.amount, c.next, c.max, c.every); });
        EXPECT_EQ(events::EnergyAfter(*energy, seconds(c.elapsed)), c.expected)
            << c.amount << " +" << c.elapsed << "s";
    }
}

// Each window is a start and an end in seconds, negative when it lies before receipt. A null
// codename or world leaves that field out of the event.
Built<fe::Event> EventWithThemes(std::vector<std::pair<int32_t, int32_t>> windows, const char* codename = nullptr,
                                 const char* world = nullptr, bool withThemes = true) {
    return Built<fe::Event>([&](flatbuffers::FlatBufferBuilder& b) {
        std::vector<flatbuffers::Offset<fe::Theme>> themes;
        for (const auto& [start, end] : windows) {
            // One theme is finished before the next is opened, because a builder can hold only one
            // open table at a time.
            fe::ThemeBuilder theme(b);
            theme.add_starts_in(start);
            theme.add_ends_in(end);
            themes.push_back(theme.Finish());
        }
        // The vector and both strings must exist before EventBuilder opens the event table. Adding
        // a 0 offset writes nothing, so the add calls below need no conditions.
        const auto themeVector = withThemes ? b.CreateVector(themes) : 0;
        const auto codenameOffset = codename != nullptr ? b.CreateString(codename) : 0;
        const auto worldOffset = world != nullptr ? b.CreateString(world) : 0;
        fe::EventBuilder event(b);
        event.add_themes(themeVector);
        event.add_room_codename(codenameOffset);
        event.add_world_id(worldOffset);
        return event.Finish();
    });
}

TEST(EventRulesTest, CurrentThemeIsTheFirstRunningOne) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> windows;
        int64_t elapsed;
        std::optional<size_t> expected;
    };
    // A window includes its start and excludes its end. At 10 seconds the window {-100, 10} is
    // over and {10, 100} has begun, so neighbouring themes never overlap or leave a gap. The
    // expected value is an index into the themes, and the lowest running index wins.
    const Case cases[] = {
        {"running since before receipt", {{-60, 600}}, 0, 0},
        {"starts at receipt", {{0, 600}}, 0, 0},
        {"not yet started", {{60, 600}}, 0, std::nullopt},
        {"started later", {{60, 600}}, 60, 0},
        {"ended at receipt", {{-600, 0}}, 0, std::nullopt},
        {"ended since", {{-60, 30}}, 30, std::nullopt},
        {"first running one wins", {{-100, -10}, {-10, 100}, {-5, 200}}, 0, 1},
        {"the next one takes over", {{-100, 10}, {10, 100}}, 10, 1},
        {"all over", {{-100, -50}, {-50, -1}}, 0, std::nullopt},
        {"none", {}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(events::CurrentTheme(*EventWithThemes(c.windows), seconds(c.elapsed)), c.expected);
    }
    EXPECT_EQ(events::CurrentTheme(*EventWithThemes({}, nullptr, nullptr, false), seconds(0)), std::nullopt);
}

TEST(EventRulesTest, EventRoomByCodenameElseWorld) {
    struct Case {
        const char* codename;
        const char* world;
        const char* room;
        bool expected;
    };
    // A codename that is present decides alone: with "carnival" set, the room "world-2" does not
    // match even though it is the event's world. The world counts only when the codename is
    // absent.
    const Case cases[] = {
        {"carnival", "world-2", "carnival", true},
        {"carnival", "world-2", "world-2", false},
        {nullptr, "world-2", "world-2", true},
        {nullptr, "world-2", "carnival", false},
        {nullptr, nullptr, "", false},
        {nullptr, nullptr, "carnival", false},
        {"", "world-2", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(events::IsEventRoom(*EventWithThemes({}, c.codename, c.world), c.room), c.expected)
            << (c.codename ? c.codename : "<none>") << "/" << (c.world ? c.world : "<none>") << " vs " << c.room;
    }
}

TEST(EventRulesTest, TierBoundsAreInclusive) {
    const Built<fe::TierReward> tier(
        [](flatbuffers::FlatBufferBuilder& b) { return fe::CreateTierReward(b, 4, 10); });
    const std::pair<uint32_t, bool> cases[] = {{3, false}, {4, true}, {7, true}, {10, true}, {11, false}};
    for (const auto& [position, inside] : cases)
        EXPECT_EQ(events::InTier(*tier, position), inside) << position;
}

// The page is min divided by 50, rounded down: 120 gives 2 and 4999 gives 99. The limit has to be
// checked before narrowing to 16 bits, since 4294967295 / 50 is 85899345, which would be cut to
// 47185.
TEST(EventRulesTest, OpeningATierAsksForThePageOfItsMin) {
    // Fifty positions a page, counted from 0; nothing past page 99.
    const std::pair<uint32_t, std::optional<uint16_t>> cases[] = {
        {0, 0}, {1, 0}, {49, 0}, {50, 1}, {120, 2}, {4999, 99}, {5000, std::nullopt}, {4294967295u, std::nullopt},
    };
    for (const auto& [min, page] : cases) {
        // For the largest min, min + 10 wraps to 9. That does no harm here because the expected
        // page follows from min alone.
        const Built<fe::TierReward> tier(
            [&](flatbuffers::FlatBufferBuilder& b) { return fe::CreateTierReward(b, min, min + 10); });
        EXPECT_EQ(events::TierFirstPage(*tier), page) << min;
    }
    EXPECT_EQ(events::NextLeaderboardPage(0), uint16_t{1});
    EXPECT_EQ(events::NextLeaderboardPage(98), uint16_t{99});
    EXPECT_EQ(events::NextLeaderboardPage(99), std::nullopt);
    // Adding 1 to 65535 in 16 bits would give 0 and restart at the first page, so the limit must
    // be tested on the page before it is advanced.
    EXPECT_EQ(events::NextLeaderboardPage(65535), std::nullopt);
}

TEST(EventRulesTest, PartyTimeRaisesTheTicketMultiplierForItsDuration) {
    namespace socket_events = fbs::networking::socket::events;
    const Built<socket_events::PartyTimeStartedEvent> quarter([](flatbuffers::FlatBufferBuilder& b) {
        return socket_events::CreatePartyTimeStartedEvent(b, 0.25f, 900);
    });
    // The event carries the increase, not the whole multiplier, so 0.25 becomes 1.25. The duration
    // excludes its last edge: 899 seconds still count and 900 do not.
    EXPECT_FLOAT_EQ(events::TicketMultiplier(*quarter, seconds(0)), 1.25f);
    EXPECT_FLOAT_EQ(events::TicketMultiplier(*quarter, seconds(899)), 1.25f);
    EXPECT_FLOAT_EQ(events::TicketMultiplier(*quarter, seconds(900)), 1.0f);
    const Built<socket_events::PartyTimeStartedEvent> half([](flatbuffers::FlatBufferBuilder& b) {
        return socket_events::CreatePartyTimeStartedEvent(b, 0.5f, 60);
    });
    EXPECT_FLOAT_EQ(events::TicketMultiplier(*half, seconds(30)), 1.5f);
    const Built<socket_events::PartyTimeStartedEvent> over([](flatbuffers::FlatBufferBuilder& b) {
        return socket_events::CreatePartyTimeStartedEvent(b, 0.5f);
    });
    EXPECT_FLOAT_EQ(events::TicketMultiplier(*over, seconds(0)), 1.0f) << "no duration, no party time";
}

TEST(EventRulesTest, JudgingSharesRoundHalvesToEvenAndGiveAnEvenSplitToTheWinner) {
    struct Case {
        int32_t a, b;
        bool aWon;
        events::JudgingShares shown;
    };
    // A's share is a / (a + b) in percent, and the two shares shown add up to 100. The winner
    // changes the result only for an even split, so 1 and 3 give 25 and 75 whoever won. The rows
    // with 2147483647 need a sum wider than 32 bits, as adding even 1 to it overflows.
    const Case cases[] = {
        {3, 3, true, {51, 49}},
        {3, 3, false, {49, 51}},
        {1, 3, true, {25, 75}},
        {1, 3, false, {25, 75}},
        {1, 7, false, {12, 88}},    // 12.5 down to the even 12
        {3, 5, true, {38, 62}},     // 37.5 up to the even 38
        {7, 1, true, {88, 12}},     // 87.5 up to 88
        {1, 199, true, {0, 100}},   // 0.5 down to 0
        {2, 1, false, {67, 33}},
        {0, 5, false, {0, 100}},
        {5, 0, true, {100, 0}},
        // Two zero weights split evenly before the winner rule.
        {0, 0, true, {51, 49}},
        {0, 0, false, {49, 51}},
        // A negative weight counts as 0, so 4 and -4 are no division by zero.
        {4, -4, false, {100, 0}},
        {-1, -1, true, {51, 49}},
        {2147483647, 2147483647, false, {49, 51}},
        {2147483647, 1, true, {100, 0}},
    };
    for (const auto& c : cases) {
        const auto shown = events::JudgingDisplay(c.a, c.b, c.aWon);
        EXPECT_EQ(shown, c.shown) << c.a << " and " << c.b << (c.aWon ? ", A won: " : ", B won: ") << shown.A
                                  << "/" << shown.B;
    }
}

TEST(EventRulesTest, PrankIndicatorFollowsTheStage) {
    // The pairs sit on both sides of each change: 10 is the last regular stage, 11 to 13 are
    // bonus, and everything from 14 up is final.
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "regular"}, {10, "regular"}, {11, "bonus"}, {13, "bonus"}, {14, "final"}, {255, "final"},
    };
    for (const auto& [stage, expected] : cases) {
        const Built<fe::prank::PrankEventRoomInfo> room([&](flatbuffers::FlatBufferBuilder& b) {
            return fe::prank::CreatePrankEventRoomInfoDirect(b, 0, nullptr, stage, 0, "regular", "bonus", "final");
        });
        const auto* url = events::PrankIndicatorUrl(*room);
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->str(), expected) << int{stage};
    }
    // Stage 12 selects the bonus address, which this table does not carry, so the result is null
    // and callers have to expect that.
    const Built<fe::prank::PrankEventRoomInfo> bare(
        [](flatbuffers::FlatBufferBuilder& b) { return fe::prank::CreatePrankEventRoomInfo(b, 0, 0, 12); });
    EXPECT_EQ(events::PrankIndicatorUrl(*bare), nullptr);
}

TEST(EventRulesTest, DonateOrderHeartsAndExpiry) {
    // Each level is half a heart out of five. Level 5 gives 5 / 2 = 2 whole, a remainder of 1
    // half, and 2 empty. Levels above 10 are capped, so the three numbers still add up to 5.
    const std::pair<uint8_t, events::Hearts> hearts[] = {
        {0, {0, 0, 5}}, {1, {0, 1, 4}}, {2, {1, 0, 4}}, {5, {2, 1, 2}},
        {9, {4, 1, 0}}, {10, {5, 0, 0}}, {11, {5, 0, 0}}, {255, {5, 0, 0}},
    };
    for (const auto& [level, expected] : hearts) {
        const Built<fe::donate::DonateOrder> order([&](flatbuffers::FlatBufferBuilder& b) {
            return fe::donate::CreateDonateOrder(b, 0, 1, 0, 0, level);
        });
        EXPECT_EQ(events::OrderHearts(*order), expected) << int{level};
    }
    struct Expiry {
        bool has;
        uint32_t in;
        std::optional<seconds> expected;
    };
    // The flag decides whether there is an expiry, not the number. An expiry of 0 seconds is a
    // real value, while 3600 without the flag is ignored.
    const Expiry expiries[] = {{true, 3600, seconds(3600)}, {true, 0, seconds(0)}, {false, 3600, std::nullopt}};
    for (const auto& e : expiries) {
        const Built<fe::donate::DonateOrder> order([&](flatbuffers::FlatBufferBuilder& b) {
            return fe::donate::CreateDonateOrder(b, 0, 1, 0, 0, 0, e.has, e.in);
        });
        EXPECT_EQ(events::OrderExpiresIn(*order), e.expected) << e.has << " " << e.in;
    }
}

}  // namespace
}  // namespace ql
