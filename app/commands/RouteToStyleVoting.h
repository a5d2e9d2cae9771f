#pragma once

#include <utility>

#include "app/commands/IAppCommand.h"
#include "core/content/ObjectId.h"

namespace ql {

// Asks the executor to open the voting of a style challenge with a judge.
class RouteToStyleVoting final : public IAppCommand {
public:
    explicit RouteToStyleVoting(ObjectId judgeId) : JudgeId(std::move(judgeId)) {}

    const ObjectId JudgeId;
};

}  // namespace ql
