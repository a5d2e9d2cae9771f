#pragma once

#include <vector>

#include "base/Delegate.h"
#include "engine/LoopLabel.h"

namespace ql::engine {

// One entry of the frame-loop tree. The root's children are the phases of a
// frame in running order and each phase's children are its systems. An entry
// may carry a function, run when the frame reaches the entry (before its
// children). `hasSubSystemList` tells whether the entry has a child list at
// all, as distinct from an empty one; the phases of the default loop have
// one. A plain value: copying copies the whole subtree.
struct PlayerLoopSystem {
    LoopLabel type;
    std::vector<PlayerLoopSystem> subSystemList;
    bool hasSubSystemList = false;
    base::Delegate<void()> updateDelegate;
};

}  // namespace ql::engine
