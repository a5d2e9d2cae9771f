#pragma once

#include <memory>

namespace ql {

class UndoCommand;

// Dispatched on the signal bus each time a command is applied: done, undone
// or redone.
struct CommandApplied {
    std::shared_ptr<UndoCommand> Command;
};

}  // namespace ql
