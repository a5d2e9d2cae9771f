#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class UIView;

// Asks the executor to close the open popups and push a view.
class ClosePopupsAndPush final : public IAppCommand {
public:
    explicit ClosePopupsAndPush(std::shared_ptr<UIView> content) : Content(std::move(content)) {}

    const std::shared_ptr<UIView> Content;
};

}  // namespace ql
