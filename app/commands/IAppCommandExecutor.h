#pragma once

#include <memory>

namespace ql {

class IAppCommand;

// Performs app commands: the screen executor of the app shell implements it
// and registers under it. Execute decides by the command's concrete type;
// for a popup route it returns the view it opened (none when the route was
// queued), for every other command none. A command it has no handler for
// does nothing. Main thread.
class IAppCommandExecutor {
public:
    virtual ~IAppCommandExecutor() = default;

    virtual std::shared_ptr<void> Execute(const std::shared_ptr<IAppCommand>& command) = 0;
};

}  // namespace ql
