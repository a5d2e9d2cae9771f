#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to queue a toast with an icon (a style class) and a text.
class ShowIconTextToast final : public IAppCommand {
public:
    ShowIconTextToast(std::optional<std::string> message, std::optional<std::string> iconClass)
        : Message(std::move(message)), IconClass(std::move(iconClass)) {}

    const std::optional<std::string> Message;
    const std::optional<std::string> IconClass;
};

}  // namespace ql
