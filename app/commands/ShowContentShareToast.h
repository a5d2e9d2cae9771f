#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to queue the toast that confirms a shared link.
class ShowContentShareToast final : public IAppCommand {
public:
    explicit ShowContentShareToast(std::optional<std::string> message) : Message(std::move(message)) {}

    const std::optional<std::string> Message;
};

}  // namespace ql
