/*
 * Carries the icon, its tint and whose microphone it is to the executor, so the toast can be made
 * from the command's own values.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/RoomInfoPlayerIconsTint.h"
#include "app/commands/RoomInfoPlayerMicrophoneIcon.h"

namespace ql {

// Asks the executor to queue a toast explaining a player's microphone icon.
class ShowMicIconDescriptionToast final : public IAppCommand {
public:
    // userName is optional and independent of isLocalPlayer: nothing here checks that the two
    // agree, so that is up to the caller.
    ShowMicIconDescriptionToast(RoomInfoPlayerMicrophoneIcon icon, RoomInfoPlayerIconsTint tint,
                                std::optional<std::string> userName, bool isLocalPlayer)
        : Icon(icon), Tint(tint), UserName(std::move(userName)), IsLocalPlayer(isLocalPlayer) {}

    const RoomInfoPlayerMicrophoneIcon Icon;
    const RoomInfoPlayerIconsTint Tint;
    const std::optional<std::string> UserName;
    const bool IsLocalPlayer;
};

}  // namespace ql
