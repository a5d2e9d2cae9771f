#pragma once

#include <memory>

namespace ql {

class IAppCommand;
class IAppCommandExecutor;

// Where navigation is asked for: commands are scheduled here and run one at
// a time once the client can show them.
class IAppCommandScheduler {
public:
    virtual ~IAppCommandScheduler() = default;

    virtual void SetExecutor(std::shared_ptr<IAppCommandExecutor> executor) = 0;
    virtual void Start() = 0;
    virtual void Schedule(std::shared_ptr<IAppCommand> command) = 0;
};

}  // namespace ql
