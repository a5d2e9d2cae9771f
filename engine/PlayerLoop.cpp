/*
 * Copies the loop trees out of the engine state and swaps in a replacement for the current one.
 */
#include "engine/PlayerLoop.h"

#include <memory>

#include "engine/EngineState.h"

namespace ql::engine {

PlayerLoopSystem PlayerLoop::GetCurrentPlayerLoop() {
    return *detail::RequireState("PlayerLoop::GetCurrentPlayerLoop").currentLoop;
}

void PlayerLoop::SetPlayerLoop(const PlayerLoopSystem& loop) {
    // Allocates a new tree instead of editing the old one, which stays unchanged for whoever still
    // holds its shared pointer.
    detail::RequireState("PlayerLoop::SetPlayerLoop").currentLoop = std::make_shared<const PlayerLoopSystem>(loop);
}

PlayerLoopSystem PlayerLoop::GetDefaultPlayerLoop() {
    return detail::RequireState("PlayerLoop::GetDefaultPlayerLoop").defaultLoop;
}

}  // namespace ql::engine
