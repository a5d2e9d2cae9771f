#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class Crew;

// Asks the executor to open a crew's profile.
class RouteToCrewProfile final : public IAppCommand {
public:
    explicit RouteToCrewProfile(std::shared_ptr<ql::Crew> crew) : Crew(std::move(crew)) {}

    const std::shared_ptr<ql::Crew> Crew;
};

}  // namespace ql
