#pragma once

#include <string>
#include <vector>

#include "model/items/GameItem.h"

namespace ql {

// What opening a container gave: the rewards, in the server's order, and
// the ids of those the server suggests selling.
struct ContainerRewards {
    std::vector<GameItem> Rewards;
    std::vector<std::string> PromptSell;
};

}  // namespace ql
