/*
 * Pins the rules for roles, moderation and channels in a world, mostly as tables of inputs and
 * expected results. Roles are first read from a recorded message; the later role tests build
 * theirs by hand, with just the order and permissions the rules look at. A smaller order means a
 * higher rank throughout, and the absence of a rank or channel is an empty optional, never a
 * special number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/WorldGameRules.h"

namespace ql {
namespace {

using fbs::game::WorldPermission;

// Sets only what the rules under test depend on and leaves the other fields at their defaults.
WorldRoleRecord Role(int32_t order, std::vector<WorldPermission> permissions = {}) {
    WorldRoleRecord role;
    role.Order = order;
    role.SystemPermissions = std::move(permissions);
    return role;
}

TEST(WorldRolesTest, RolesAreReadInOrderWithTheirPermissions) {
    const auto bytes = test::LoadFixture("game_add_player.bin");
    const auto message = VerifiedBuffer<fbs::game::GameMessage>::Open(bytes, "add player");
    const auto roles = WorldRoles::Read(message->content_as_AddPlayer()->roles());
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_EQ(roles[0].Id, "r-1");
    EXPECT_EQ(roles[0].Name, "Host");
    EXPECT_EQ(roles[0].SystemPermissions,
              (std::vector<WorldPermission>{WorldPermission::KickUser, WorldPermission::AddRemoveVoice}));
    EXPECT_EQ(roles[0].CustomPermissions, std::vector<std::string>{"open_gate"});
    EXPECT_EQ(roles[0].Order, 1);
    EXPECT_EQ(roles[1].Name, "Guest");
    EXPECT_TRUE(roles[1].SystemPermissions.empty());
    EXPECT_EQ(roles[1].Order, 5);
    // The orders are 1 and 5, and the smaller one is the rank.
    EXPECT_EQ(WorldRoles::RankOf(roles), 1);
    // FlatBuffers returns null for a vector that is absent from the message, which has to read as
    // no roles.
    EXPECT_TRUE(WorldRoles::Read(nullptr).empty());
}

TEST(WorldRolesTest, APermissionComesFromAnyRole) {
    const std::vector<WorldRoleRecord> none;
    // The permissions are spread over two roles on purpose: KickUser sits in the first and BanUser
    // in the second, so a check that stops at one role fails. Managing speakers hangs on
    // AddRemoveVoice, which this player has and the next one lacks.
    const std::vector<WorldRoleRecord> voice{Role(3, {WorldPermission::KickUser}),
                                             Role(4, {WorldPermission::BanUser, WorldPermission::AddRemoveVoice})};
    const std::vector<WorldRoleRecord> kickOnly{Role(1, {WorldPermission::KickUser})};
    EXPECT_FALSE(WorldRoles::HasPermission(none, WorldPermission::EditWorld));
    EXPECT_FALSE(WorldRoles::CanManageSpeakers(none));
    EXPECT_TRUE(WorldRoles::HasPermission(voice, WorldPermission::KickUser));
    EXPECT_TRUE(WorldRoles::HasPermission(voice, WorldPermission::BanUser));
    EXPECT_FALSE(WorldRoles::HasPermission(voice, WorldPermission::MuteUser));
    EXPECT_TRUE(WorldRoles::CanManageSpeakers(voice));
    EXPECT_FALSE(WorldRoles::CanManageSpeakers(kickOnly));
}

TEST(WorldRolesTest, TheRankIsTheSmallestOrder) {
    // No roles means no rank, which must stay distinct from 0, a valid order in the cases below.
    EXPECT_EQ(WorldRoles::RankOf(std::vector<WorldRoleRecord>{}), std::nullopt);
    const std::pair<std::vector<WorldRoleRecord>, int32_t> cases[] = {
        {{Role(1), Role(5)}, 1},
        {{Role(5), Role(1)}, 1},
        {{Role(0)}, 0},
        {{Role(7), Role(-2), Role(3)}, -2},
        {{Role(std::numeric_limits<int32_t>::max())}, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& [roles, rank] : cases)
        EXPECT_EQ(WorldRoles::RankOf(roles), rank);
}

TEST(WorldRolesTest, OnlyAStrictlyHigherRankModerates) {
    const std::optional<int32_t> none;
    struct Case {
        std::optional<int32_t> moderator, target;
        bool may;
    };
    // The moderator's number must be strictly smaller: 1 acts on 2, but neither on 1 nor the other
    // way round. Negative orders follow the same rule, so -1 acts on 0.
    const Case cases[] = {
        {1, 2, true},  {1, 1, false}, {2, 1, false}, {-1, 0, true},
        // No rank: moderates no one, and any ranked player acts on it.
        {1, none, true}, {std::numeric_limits<int32_t>::max(), none, true}, {none, 5, false}, {none, none, false},
    };
    for (const auto& c : cases) {
        // The -99 only stands for a missing rank in the failure message.
        EXPECT_EQ(WorldRoles::CanModerate(c.moderator, c.target), c.may)
            << c.moderator.value_or(-99) << " on " << c.target.value_or(-99);
    }
}

TEST(WorldModerationTest, NoEndAndKicksTravelAsZero) {
    using A = fbs::game::WorldModerationAction;
    EXPECT_EQ(WorldModeration::Durations, (std::array<int32_t, 4>{300, 900, 3600, 86400}));
    for (int32_t duration : WorldModeration::Durations) {
        EXPECT_EQ(WorldModeration::WireDuration(A::Ban, duration), duration);
        EXPECT_EQ(WorldModeration::WireDuration(A::Mute, duration), duration);
        // A kick has no length, so whatever duration is passed in is dropped.
        EXPECT_EQ(WorldModeration::WireDuration(A::Kick, duration), 0);
    }
    // The largest int32 marks a ban or mute without end inside the program; on the wire that is 0,
    // so the value itself must not be sent.
    EXPECT_EQ(WorldModeration::NoEnd, 2147483647);
    EXPECT_EQ(WorldModeration::WireDuration(A::Ban, WorldModeration::NoEnd), 0);
    EXPECT_EQ(WorldModeration::WireDuration(A::Mute, WorldModeration::NoEnd), 0);
}

TEST(WorldChannelsTest, WhisperChannelsStartAt2To32) {
    EXPECT_FALSE(WorldChannels::IsWhisper(0));
    // 4294967295 is 2^32 - 1, the last id that is no whisper; the next one is the first that is.
    EXPECT_FALSE(WorldChannels::IsWhisper(4294967295ull));
    EXPECT_TRUE(WorldChannels::IsWhisper(4294967296ull));
    EXPECT_TRUE(WorldChannels::IsWhisper(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ(WorldChannels::WhisperChannelName("Bo"), "Whisper: Bo");
}

TEST(WorldChannelsTest, ProximityVolumeFallsFromFullToSilent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float distance, maxDistance, minDistance, volume;
    };
    // Despite the names, volume is full up to maxDistance and silent from minDistance on, with a
    // straight line between. For 5 and 20, a distance of 8.75 gives (20 - 8.75) / 15 = 0.75 and
    // 12.5 gives 7.5 / 15 = 0.5. When both distances are equal the result is 0 even for a closer
    // player, as with 3 against 10.
    const Case cases[] = {
        {0, 5, 20, 1},       {5, 5, 20, 1},     {8.75f, 5, 20, 0.75f}, {12.5f, 5, 20, 0.5f},
        {20, 5, 20, 0},      {35, 5, 20, 0},    {inf, 5, 20, 0},
        // Equal distances have no slope.
        {3, 10, 10, 0},      {10, 10, 10, 0},   {15, 10, 10, 0},       {0, 0, 0, 0},
        // Distances that are negative or no numbers.
        {-1, 5, 20, 0},      {nan, 5, 20, 0},   {4, nan, 20, 0},       {4, 5, nan, 0},
        {4, -5, 20, 0},      {4, 5, -20, 0},    {4, inf, 20, 0},
    };
    for (const auto& c : cases) {
        const float volume = WorldChannels::ProximityVolume(c.distance, c.maxDistance, c.minDistance);
        EXPECT_FALSE(std::isnan(volume)) << c.distance << " " << c.maxDistance << " " << c.minDistance;
        EXPECT_FLOAT_EQ(volume, c.volume) << c.distance << " " << c.maxDistance << " " << c.minDistance;
    }
    // Only a value above zero counts as proximity voice.
    EXPECT_TRUE(WorldChannels::IsProximityVoice(0.5f));
    EXPECT_FALSE(WorldChannels::IsProximityVoice(0));
    EXPECT_FALSE(WorldChannels::IsProximityVoice(-3));
}

TEST(WorldChannelsTest, TheDefaultTextChannel) {
    using C = WorldChannels::Channel;
    // Any id from 2^32 up is a whisper, so this is one with some distance from the limit.
    const uint64_t whisper = 4294967296ull + 9;
    struct Case {
        const char* name;
        std::vector<C> channels;
        std::optional<uint64_t> active;
        std::optional<uint64_t> chosen;
    };
    // Each channel gives its id, whether it has text, its priority and whether it is the player's.
    // The active channel wins if it is usable for text, even against a larger priority: 1 beats 2
    // despite 2 against 7. Otherwise the largest priority among the player's text channels
    // decides, and the first one wins a tie. Whispers are passed over even with the largest
    // priority, and the result is empty when nothing is left.
    const Case cases[] = {
        {"larger priority", {{1, true, 2, true}, {2, true, 7, true}}, std::nullopt, 2},
        {"larger priority first", {{2, true, 7, true}, {1, true, 2, true}}, std::nullopt, 2},
        {"tie keeps the first", {{3, true, 4, true}, {1, true, 4, true}}, std::nullopt, 3},
        {"active with text wins", {{1, true, 2, true}, {2, true, 7, true}}, 1, 1},
        {"active without text", {{1, false, 9, true}, {2, true, 7, true}}, 1, 2},
        {"unknown active", {{2, true, 7, true}}, 5, 2},
        {"not the player's", {{1, true, 9, false}, {2, true, 1, true}}, std::nullopt, 2},
        {"no text", {{1, false, 9, true}}, std::nullopt, std::nullopt},
        {"whisper excluded", {{whisper, true, 9, true}, {2, true, 1, true}}, std::nullopt, 2},
        {"only a whisper", {{whisper, true, 9, true}}, std::nullopt, std::nullopt},
        {"negative priorities", {{1, true, -5, true}, {2, true, -1, true}}, std::nullopt, 2},
        {"none", {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorldChannels::DefaultTextChannel(c.channels, c.active), c.chosen) << c.name;
}

}  // namespace
}  // namespace ql
