#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the prize draw GachaId as a full-screen sheet.
class OpenGachaPopup final : public IAppCommand {
public:
    explicit OpenGachaPopup(std::optional<std::string> gachaId) : GachaId(std::move(gachaId)) {}

    const std::optional<std::string> GachaId;
};

}  // namespace ql
