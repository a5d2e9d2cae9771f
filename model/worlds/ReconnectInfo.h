#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace ql {

class LoadingInfo;
class RoomAddress;

// The room the user was last in, remembered so that after a reconnection
// the screen shown without a room can offer to jump back in with a proper
// loading screen. The room manager keeps it current and the settings keep
// it across runs (ReconnectInfoSetting).
struct ReconnectInfo {
    std::optional<std::string> ThumbnailUrl;
    std::shared_ptr<RoomAddress> Address;
    std::optional<std::string> RoomName;

    ReconnectInfo() = default;
    ReconnectInfo(std::optional<std::string> thumbnailUrl, std::shared_ptr<RoomAddress> address,
                  std::optional<std::string> roomName);
    // What the join code remembers as it starts joining: the loading
    // screen's icon and name, and where it goes.
    ReconnectInfo(const ql::LoadingInfo& loading, std::shared_ptr<RoomAddress> address);

    // Takes what a loaded room tells of itself, keeping each field the room
    // leaves out: its thumbnail (else its image) when it has a non-empty
    // one, its address when it has one, its name when that is not empty.
    // The room scene passes its address and its info's values, since the
    // room model sits above this layer. Returns this record.
    ReconnectInfo& UpdateWith(std::shared_ptr<RoomAddress> address,
                              const std::optional<std::string>& thumbnailUrl,
                              const std::optional<std::string>& imageUrl,
                              const std::optional<std::string>& name);

    // The loading screen of the rejoin: the address's value as id, the
    // thumbnail as icon and the room name; none without a non-empty
    // thumbnail or without an address, since the screen would have nothing
    // to show or nowhere to go.
    std::shared_ptr<ql::LoadingInfo> LoadingInfo() const;
};

// The settings' JSON form: {"ThumbnailUrl", "Address", "RoomName"}, each
// null when none, the address with its fields by name and its enumerations
// as numbers. Reading throws the JSON library's errors for a value of the
// wrong shape, and FormatException for an address type or room type this
// client does not know.
void to_json(nlohmann::json& json, const ReconnectInfo& info);
void from_json(const nlohmann::json& json, ReconnectInfo& info);

}  // namespace ql
