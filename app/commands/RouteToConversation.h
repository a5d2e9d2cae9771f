#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open a conversation.
class RouteToConversation final : public IAppCommand {
public:
    explicit RouteToConversation(std::optional<std::string> conversationId)
        : ConversationId(std::move(conversationId)) {}

    const std::optional<std::string> ConversationId;
};

}  // namespace ql
