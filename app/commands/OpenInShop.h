#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class UIView;

// Asks the executor to show a view inside the shop tab.
class OpenInShop final : public IAppCommand {
public:
    explicit OpenInShop(std::shared_ptr<UIView> view) : View(std::move(view)) {}

    const std::shared_ptr<UIView> View;
};

}  // namespace ql
