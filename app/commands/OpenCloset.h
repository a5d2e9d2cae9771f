#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/UIPopupAnimation.h"

namespace ql {

// Asks the executor to open the closet full-screen on the page group PageId.
class OpenCloset final : public IAppCommand {
public:
    explicit OpenCloset(UIPopupAnimation animation = UIPopupAnimation::SlideInBottom,
                        std::optional<std::string> pageId = "all")
        : Animation(animation), PageId(std::move(pageId)) {}

    const UIPopupAnimation Animation;
    std::optional<std::string> PageId;
};

}  // namespace ql
