/*
 * Packs a full-screen popup request into a command whose fields are fixed at construction. The
 * sender fills it through one constructor in which only the view is required, and the handling
 * code reads the public const fields. The queueing choice alone stays private and is answered
 * through the IPopupRoute override.
 */
#pragma once

#include <memory>
#include <utility>

#include "app/commands/IPopupRoute.h"
#include "app/commands/PopupCallbacks.h"
#include "app/commands/PopupNavControllerStyle.h"
#include "app/commands/UIPopupAnimation.h"

namespace ql::engine {
class VisualElement;
}

namespace ql {

class PopupConfig;
class UIView;

// Asks the executor to open View full-screen.
class OpenFullscreen final : public IPopupRoute {
public:
    // Three bools follow the animation, so swapped arguments still compile: passing true, false
    // there queues the popup and clears HideBackground.
    explicit OpenFullscreen(
        std::shared_ptr<UIView> view, std::shared_ptr<engine::VisualElement> parentView = nullptr,
        ShouldCloseCallback shouldClose = nullptr,
        UIPopupAnimation animation = UIPopupAnimation::SlideInBottom, bool shouldBeQueued = false,
        bool hideBackground = true, bool preventContainerHiding = false,
        PopupNavControllerStyle navControllerStyle = PopupNavControllerStyle::WithCloseButton,
        std::shared_ptr<PopupConfig> config = nullptr)
        : View(std::move(view)),
          ParentView(std::move(parentView)),
          ShouldClose(std::move(shouldClose)),
          Animation(animation),
          HideBackground(hideBackground),
          PreventContainerHiding(preventContainerHiding),
          NavControllerStyle(navControllerStyle),
          Config(std::move(config)),
          _shouldBeQueued(shouldBeQueued) {}

    bool ShouldBeQueued() const override { return _shouldBeQueued; }

    const std::shared_ptr<UIView> View;
    const std::shared_ptr<engine::VisualElement> ParentView;
    // Empty by default, and calling an empty std::function throws std::bad_function_call, so test
    // it first.
    const ShouldCloseCallback ShouldClose;
    const UIPopupAnimation Animation;
    const bool HideBackground;
    const bool PreventContainerHiding;
    const PopupNavControllerStyle NavControllerStyle;
    // None for the default configuration.
    const std::shared_ptr<PopupConfig> Config;

private:
    const bool _shouldBeQueued;
};

}  // namespace ql
