#pragma once

#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/RoomInfoPlayerIconsTint.h"

namespace ql {

// Asks the executor to queue a toast explaining the deafened icon.
class ShowDeafenedIconDescriptionToast final : public IAppCommand {
public:
    explicit ShowDeafenedIconDescriptionToast(RoomInfoPlayerIconsTint tint) : Tint(tint) {}

    const RoomInfoPlayerIconsTint Tint;
};

}  // namespace ql
