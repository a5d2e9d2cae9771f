#pragma once

#include <memory>
#include <utility>

#include "app/commands/IPopupRoute.h"

namespace ql {

class UIView;

// Asks the executor to open the tabbed shop on its furniture page as a modal
// over ParentView, sliding in from the bottom. Never queued.
class RouteToFurnitureShop final : public IPopupRoute {
public:
    explicit RouteToFurnitureShop(std::shared_ptr<UIView> parentView) : ParentView(std::move(parentView)) {}

    bool ShouldBeQueued() const override { return false; }

    const std::shared_ptr<UIView> ParentView;
};

}  // namespace ql
