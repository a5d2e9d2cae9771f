#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class Crew;
class CrewEventResult;

// Asks the executor to open a crew's result in a crew event.
class RouteToCrewEventDetails final : public IAppCommand {
public:
    RouteToCrewEventDetails(std::shared_ptr<ql::Crew> crew, std::shared_ptr<CrewEventResult> result)
        : Crew(std::move(crew)), Result(std::move(result)) {}

    const std::shared_ptr<ql::Crew> Crew;
    const std::shared_ptr<CrewEventResult> Result;
};

}  // namespace ql
