#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// A command that opens a popup-like view. The executor opens it at once when
// ShouldBeQueued is false; otherwise only when its popup queue lets it skip
// ahead and no loading screen shows, else it waits in that queue until a
// ClosePopup takes it out.
class IPopupRoute : public IAppCommand {
public:
    virtual bool ShouldBeQueued() const = 0;
};

}  // namespace ql
