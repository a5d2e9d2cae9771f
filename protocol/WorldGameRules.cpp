/*
 * Holds the client's rules for a world's roles, moderation and channels, as functions that keep no
 * state between calls. Read copies role tables into records that no longer depend on the received
 * buffer. The permission and rank checks work on those records, and the ranks RankOf finds are
 * what CanModerate compares.
 */
#include "protocol/WorldGameRules.h"

#include <algorithm>
#include <cmath>

namespace ql {

using fbs::game::WorldModerationAction;
using fbs::game::WorldPermission;

std::vector<WorldRoleRecord> WorldRoles::Read(
    const flatbuffers::Vector<flatbuffers::Offset<fbs::game::WorldRole>>* roles) {
    std::vector<WorldRoleRecord> records;
    if (roles == nullptr)
        return records;
    records.reserve(roles->size());
    for (const auto* role : *roles) {
        // A null entry is skipped, so a record's index may differ from its role's index in the
        // vector.
        if (role == nullptr)
            continue;
        WorldRoleRecord& record = records.emplace_back();
        if (role->id() != nullptr)
            record.Id = role->id()->str();
        if (role->name() != nullptr)
            record.Name = role->name()->str();
        if (const auto* permissions = role->system_permissions())
            record.SystemPermissions.assign(permissions->begin(), permissions->end());
        if (const auto* custom = role->custom_permissions()) {
            // A null name becomes an empty string instead of being dropped, which keeps the count
            // and positions of the custom permissions.
            for (const auto* name : *custom)
                record.CustomPermissions.push_back(name != nullptr ? name->str() : std::string());
        }
        record.Order = role->order();
    }
    return records;
}

bool WorldRoles::HasPermission(std::span<const WorldRoleRecord> roles, WorldPermission permission) {
    return std::any_of(roles.begin(), roles.end(), [permission](const WorldRoleRecord& role) {
        return std::find(role.SystemPermissions.begin(), role.SystemPermissions.end(), permission) !=
               role.SystemPermissions.end();
    });
}

bool WorldRoles::CanManageSpeakers(std::span<const WorldRoleRecord> roles) {
    return HasPermission(roles, WorldPermission::AddRemoveVoice);
}

std::optional<int32_t> WorldRoles::RankOf(std::span<const WorldRoleRecord> roles) {
    std::optional<int32_t> rank;
    for (const auto& role : roles) {
        // The first role always sets the rank, whatever its sign; Orders 5, 2 and 9 give 2.
        if (!rank || role.Order < *rank)
            rank = role.Order;
    }
    return rank;
}

bool WorldRoles::CanModerate(std::optional<int32_t> moderatorRank, std::optional<int32_t> targetRank) {
    if (!moderatorRank)
        return false;
    // Equal ranks fail the strict comparison, so peers cannot act on each other, nor a player on
    // himself.
    return !targetRank || *moderatorRank < *targetRank;
}

int32_t WorldModeration::WireDuration(WorldModerationAction action, int32_t durationSeconds) {
    if (action == WorldModerationAction::Kick || durationSeconds == NoEnd)
        return 0;
    return durationSeconds;
}

std::string WorldChannels::WhisperChannelName(std::string_view otherPlayerName) {
    std::string name = "Whisper: ";
    name += otherPlayerName;
    return name;
}

float WorldChannels::ProximityVolume(float distance, float maxVolumeDistance, float minVolumeDistance) {
    // Written so that a NaN anywhere fails each test and ends silent.
    if (!(distance >= 0) || !(maxVolumeDistance >= 0) || !(minVolumeDistance >= 0))
        return 0;
    const float span = maxVolumeDistance - minVolumeDistance;
    if (span == 0)
        return 0;
    // Both differences are negative inside the fade: with full volume up to 2 and silence from 10,
    // distance 6 gives -4 / -8 = 0.5. Distance 1 gives 1.125, cut to 1 below, and distance 12
    // gives -0.25, which ends silent.
    const float volume = (distance - minVolumeDistance) / span;
    if (!(volume > 0))
        return 0;
    return std::min(volume, 1.0f);
}

std::optional<uint64_t> WorldChannels::DefaultTextChannel(std::span<const Channel> channels,
                                                          std::optional<uint64_t> activeChannelId) {
    // An active channel wins even if it is a whisper channel. One that is not in the list or
    // allows no text falls through to the search below.
    if (activeChannelId) {
        for (const auto& channel : channels) {
            if (channel.Id == *activeChannelId && channel.AllowsText)
                return channel.Id;
        }
    }
    const Channel* best = nullptr;
    for (const auto& channel : channels) {
        if (!channel.HasLocalPlayer || !channel.AllowsText || IsWhisper(channel.Id))
            continue;
        if (best == nullptr || channel.Priority > best->Priority)
            best = &channel;
    }
    return best != nullptr ? std::optional<uint64_t>(best->Id) : std::nullopt;
}

}  // namespace ql
