#pragma once

#include <string>

namespace ql {

// A request to take the user somewhere (a screen, a popup, a toast), made by
// whoever wants it and performed by the screen executor. Commands are plain
// records: every field is set by the constructor and most are read-only; a
// command shares the objects it carries without owning them. The scheduler
// and the executor hold commands as std::shared_ptr<IAppCommand> and tell
// them apart by their dynamic type.
class IAppCommand {
public:
    virtual ~IAppCommand() = default;

protected:
    IAppCommand() = default;
    IAppCommand(const IAppCommand&) = default;
    IAppCommand& operator=(const IAppCommand&) = default;
};

// The command class's own name without its namespace ("RouteToRoom"), as
// the scheduler's log lines show it.
std::string CommandTypeName(const IAppCommand& command);

}  // namespace ql
