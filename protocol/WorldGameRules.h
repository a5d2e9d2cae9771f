#pragma once

#include <flatbuffers/flatbuffers.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Game_generated.h"

namespace ql {

// A role a player holds in a world, as the client keeps it.
struct WorldRoleRecord {
    std::string Id;
    std::string Name;
    std::vector<fbs::game::WorldPermission> SystemPermissions;
    std::vector<std::string> CustomPermissions;
    // The smaller, the higher.
    int32_t Order = 0;
};

// Permissions and ranks of the players of a world instance.
class WorldRoles {
public:
    // In vector order; an absent list is no roles.
    static std::vector<WorldRoleRecord> Read(
        const flatbuffers::Vector<flatbuffers::Offset<fbs::game::WorldRole>>* roles);

    // Any role grants it; no roles grant nothing.
    static bool HasPermission(std::span<const WorldRoleRecord> roles, fbs::game::WorldPermission permission);
    // Inviting players to speak and removing speakers.
    static bool CanManageSpeakers(std::span<const WorldRoleRecord> roles);

    // The smallest Order among the roles; a player without roles has no rank.
    static std::optional<int32_t> RankOf(std::span<const WorldRoleRecord> roles);
    // A rank moderates a strictly greater one. A player without a rank
    // moderates no one, and any ranked player may act on a player without
    // one.
    static bool CanModerate(std::optional<int32_t> moderatorRank, std::optional<int32_t> targetRank);
};

class WorldModeration {
public:
    // The durations the moderation menu offers, in seconds, beside no end.
    static constexpr std::array<int32_t, 4> Durations{300, 900, 3600, 86400};
    // How the menu holds a ban or mute without end.
    static constexpr int32_t NoEnd = 2147483647;

    // What ActionDuration carries: 0 for a kick and for no end, otherwise
    // the chosen seconds.
    static int32_t WireDuration(fbs::game::WorldModerationAction action, int32_t durationSeconds);
};

class WorldChannels {
public:
    // Ids from 2^32 up name the whisper channel between two players; the
    // runtime derives them from the two session ids.
    static constexpr uint64_t FirstWhisperId = uint64_t{1} << 32;
    static bool IsWhisper(uint64_t channelId) { return channelId >= FirstWhisperId; }
    // The name of the client's own record of a whisper channel.
    static std::string WhisperChannelName(std::string_view otherPlayerName);

    // Proximity voice is on while the silent distance is above 0.
    static bool IsProximityVoice(float minVolumeDistance) { return minVolumeDistance > 0; }
    // The volume of a speaker `distance` away: full up to
    // `maxVolumeDistance`, silent from `minVolumeDistance`, linear between.
    // Equal distances, and distances that are negative or not numbers, give
    // silence.
    static float ProximityVolume(float distance, float maxVolumeDistance, float minVolumeDistance);

    struct Channel {
        uint64_t Id = 0;
        bool AllowsText = false;
        int32_t Priority = 0;
        bool HasLocalPlayer = false;
    };
    // The local player's active channel when it allows text; otherwise the
    // channel of the local player that allows text with the largest
    // priority, the first found on a tie, whisper channels excluded. None
    // when no channel qualifies.
    static std::optional<uint64_t> DefaultTextChannel(std::span<const Channel> channels,
                                                      std::optional<uint64_t> activeChannelId);
};

}  // namespace ql
