#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class UIView;

// Asks the executor to push a view onto the topmost navigation stack.
class PushToCurrentNavigationStack final : public IAppCommand {
public:
    explicit PushToCurrentNavigationStack(std::shared_ptr<UIView> content) : Content(std::move(content)) {}

    const std::shared_ptr<UIView> Content;
};

}  // namespace ql
