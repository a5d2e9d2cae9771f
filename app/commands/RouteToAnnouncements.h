#pragma once

#include "app/commands/IPopupRoute.h"

namespace ql {

// Asks the executor to load the announcements and open them. Always queued
// behind the popups already waiting.
class RouteToAnnouncements final : public IPopupRoute {
public:
    bool ShouldBeQueued() const override { return true; }
};

}  // namespace ql
