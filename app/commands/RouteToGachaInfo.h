#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class Gacha;

// Asks the executor to open the information screen of a prize draw.
class RouteToGachaInfo final : public IAppCommand {
public:
    explicit RouteToGachaInfo(std::shared_ptr<ql::Gacha> gacha) : Gacha(std::move(gacha)) {}

    const std::shared_ptr<ql::Gacha> Gacha;
};

}  // namespace ql
