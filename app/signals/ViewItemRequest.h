#pragma once

#include <memory>

namespace ql {

class GameItem;

// Signal payload: show an item.
struct ViewItemRequest {
    std::shared_ptr<GameItem> Item;
};

}  // namespace ql
