#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class UIView;

// Asks the executor to show a view inside the inbox tab, or, while full-screen
// popups are open, as a full-screen popup with a close button.
class OpenInInbox final : public IAppCommand {
public:
    explicit OpenInInbox(std::shared_ptr<UIView> view) : View(std::move(view)) {}

    const std::shared_ptr<UIView> View;
};

}  // namespace ql
