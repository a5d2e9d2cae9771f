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

// Asks the executor to open View as a modal. The constructor takes its
// parameters in another order than the fields are declared: callers name
// the navigation bar and the wallet most often, so they come first.
class OpenModal final : public IPopupRoute {
public:
    explicit OpenModal(std::shared_ptr<UIView> view, bool createNavController = false,
                       std::shared_ptr<ql::WalletConfig> walletConfig = nullptr,
                       std::shared_ptr<engine::VisualElement> parent = nullptr,
                       ShouldCloseCallback shouldClose = nullptr,
                       UIPopupAnimation animation = UIPopupAnimation::SlideInBottom, bool addToQueue = false,
                       bool preventContainerHiding = false, bool closeOnBackgroundClick = true,
                       std::shared_ptr<PopupConfig> config = nullptr)
        : View(std::move(view)),
          ParentView(std::move(parent)),
          ShouldClose(std::move(shouldClose)),
          Animation(animation),
          PreventContainerHiding(preventContainerHiding),
          Config(std::move(config)),
          CreateNavController(createNavController),
          WalletConfig(std::move(walletConfig)),
          CloseOnBackgroundClick(closeOnBackgroundClick),
          _shouldBeQueued(addToQueue) {}

    bool ShouldBeQueued() const override { return _shouldBeQueued; }

    const std::shared_ptr<UIView> View;
    const std::shared_ptr<engine::VisualElement> ParentView;
    const ShouldCloseCallback ShouldClose;
    const UIPopupAnimation Animation;
    const bool PreventContainerHiding;
    // None for the default configuration.
    const std::shared_ptr<PopupConfig> Config;
    const bool CreateNavController;
    // None when the modal shows no wallet.
    const std::shared_ptr<ql::WalletConfig> WalletConfig;
    const bool CloseOnBackgroundClick;

private:
    const bool _shouldBeQueued;
};

}  // namespace ql
