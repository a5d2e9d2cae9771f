#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql::engine {
class VisualElement;
}

namespace ql {

class UIActionSheetConfiguration;

// Asks the executor to build an action sheet and open it as a popover at
// Origin.
class OpenActionSheetPopup final : public IAppCommand {
public:
    OpenActionSheetPopup(std::shared_ptr<UIActionSheetConfiguration> configuration,
                         std::shared_ptr<engine::VisualElement> parent,
                         std::shared_ptr<engine::VisualElement> origin)
        : Configuration(std::move(configuration)), Parent(std::move(parent)), Origin(std::move(origin)) {}

    const std::shared_ptr<UIActionSheetConfiguration> Configuration;
    const std::shared_ptr<engine::VisualElement> Parent;
    const std::shared_ptr<engine::VisualElement> Origin;
};

}  // namespace ql
