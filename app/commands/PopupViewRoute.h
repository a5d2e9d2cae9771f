/*
 * Stores a view, its presentation options and a closing callback for popup commands, so that a
 * derived type needs to add nothing but its own identity. Arguments move from the constructor into
 * const fields, which the handling code then reads. OpenPopup inherits this constructor, so a
 * parameter or default changed here changes there too.
 */
#pragma once

#include <memory>
#include <utility>

#include "app/commands/IPopupRoute.h"
#include "app/commands/PopupCallbacks.h"
#include "app/commands/UIPopupAnimation.h"

namespace ql::engine {
class VisualElement;
}

namespace ql {

class PopupConfig;
class UIView;
class WalletConfig;

// What an alert and a popup carry: the executor tells them apart by type.
class PopupViewRoute : public IPopupRoute {
public:
    // The queue flag comes before the animation here, whereas OpenFullscreen takes the animation
    // first; check the order when moving a call from one to the other.
    explicit PopupViewRoute(std::shared_ptr<UIView> view, bool closeOnBackgroundClick = true,
                       bool dimBackground = true, std::shared_ptr<ql::WalletConfig> walletConfig = nullptr,
                       PopupClosedCallback onClosed = nullptr,
                       std::shared_ptr<engine::VisualElement> parentView = nullptr,
                       bool shouldBeQueued = false,
                       UIPopupAnimation animation = UIPopupAnimation::SlideAndFadeBottom,
                       std::shared_ptr<PopupConfig> config = nullptr)
        : View(std::move(view)),
          CloseOnBackgroundClick(closeOnBackgroundClick),
          DimBackground(dimBackground),
          WalletConfig(std::move(walletConfig)),
          OnClosed(std::move(onClosed)),
          ParentView(std::move(parentView)),
          Animation(animation),
          Config(std::move(config)),
          _shouldBeQueued(shouldBeQueued) {}

    bool ShouldBeQueued() const override { return _shouldBeQueued; }

    const std::shared_ptr<UIView> View;
    const bool CloseOnBackgroundClick;
    const bool DimBackground;
    // None when the popup shows no wallet.
    const std::shared_ptr<ql::WalletConfig> WalletConfig;
    // Empty unless the sender supplies one, so test it before the call: an empty std::function
    // throws when invoked.
    const PopupClosedCallback OnClosed;
    const std::shared_ptr<engine::VisualElement> ParentView;
    const UIPopupAnimation Animation;
    // None for the default configuration.
    const std::shared_ptr<PopupConfig> Config;

private:
    const bool _shouldBeQueued;
};

}  // namespace ql
