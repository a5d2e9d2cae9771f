#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to queue a confirmation toast, clearing the waiting toasts
// first when ShouldClearQueue.
class ShowConfirmationToast final : public IAppCommand {
public:
    explicit ShowConfirmationToast(std::optional<std::string> message, bool shouldClearQueue = false)
        : Message(std::move(message)), ShouldClearQueue(shouldClearQueue) {}

    const std::optional<std::string> Message;
    const bool ShouldClearQueue;
};

}  // namespace ql
