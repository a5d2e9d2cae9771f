#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open a voice call.
class RouteToVoiceCall final : public IAppCommand {
public:
    RouteToVoiceCall(std::optional<std::string> callId, std::optional<std::string> conversationId)
        : CallId(std::move(callId)), ConversationId(std::move(conversationId)) {}

    const std::optional<std::string> CallId;
    const std::optional<std::string> ConversationId;
};

}  // namespace ql
