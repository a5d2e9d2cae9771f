#pragma once

#include "engine/PlayerLoopSystem.h"

namespace ql::engine {

// Read and replace the running engine's frame-loop tree. The tree is copied
// out and in; a replacement takes effect at the next frame (the frame being
// run keeps the tree it started with). Main thread only; every call needs a
// live Engine and throws InvalidOperationException without one. The phases
// and systems of the default tree, in running order, are listed on Engine.
class PlayerLoop {
public:
    static PlayerLoopSystem GetCurrentPlayerLoop();
    static void SetPlayerLoop(const PlayerLoopSystem& loop);
    static PlayerLoopSystem GetDefaultPlayerLoop();
};

}  // namespace ql::engine
