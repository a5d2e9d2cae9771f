/*
 * Bundles what the executor needs to open an item's information panel into one command whose
 * fields are fixed at construction.
 */
#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/PopupCallbacks.h"

namespace ql::engine {
class VisualElement;
}

namespace ql {

class ItemInfoConfiguration;

// Asks the executor to open the item information panel; nothing happens when
// Configuration is empty.
class RouteToItemInfo final : public IAppCommand {
public:
    // Only the configuration must be passed. The arguments are positional, so a caller that wants
    // onClosed also has to give parentView and popoverOrigin, as nullptr when unused.
    explicit RouteToItemInfo(std::shared_ptr<ItemInfoConfiguration> configuration,
                             std::shared_ptr<engine::VisualElement> parentView = nullptr,
                             std::shared_ptr<engine::VisualElement> popoverOrigin = nullptr,
                             PopupClosedCallback onClosed = nullptr, bool forceFullscreenPanel = false)
        : Configuration(std::move(configuration)),
          ParentView(std::move(parentView)),
          PopoverOrigin(std::move(popoverOrigin)),
          OnClosed(std::move(onClosed)),
          ForceFullscreenPanel(forceFullscreenPanel) {}

    // The pointer is const but the object behind it is not: the command shares ownership, and
    // changes made elsewhere stay visible through it.
    const std::shared_ptr<ItemInfoConfiguration> Configuration;
    const std::shared_ptr<engine::VisualElement> ParentView;
    const std::shared_ptr<engine::VisualElement> PopoverOrigin;
    const PopupClosedCallback OnClosed;
    const bool ForceFullscreenPanel;
};

}  // namespace ql
