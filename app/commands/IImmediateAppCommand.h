#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// A command that link processing hands straight to the executor instead of
// the scheduler's queue: it must run even before a session exists.
class IImmediateAppCommand : public IAppCommand {};

}  // namespace ql
