#pragma once

namespace ql::engine {

// Base of what a routine yields to tell the engine when to resume it; a
// null yield means the next frame. The kinds the engine knows are
// WaitForSeconds, WaitForSecondsRealtime, CustomYieldInstruction and
// Coroutine (another routine); any other kind waits one frame.
class YieldInstruction {
public:
    virtual ~YieldInstruction() = default;
};

}  // namespace ql::engine
