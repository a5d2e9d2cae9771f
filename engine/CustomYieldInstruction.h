#pragma once

#include "engine/YieldInstruction.h"

namespace ql::engine {

// A wait with a test of its own: the engine calls KeepWaiting once per frame
// (from the frame after the yield on) and resumes the routine in the first
// frame in which it returns false. Called on the main thread.
class CustomYieldInstruction : public YieldInstruction {
public:
    virtual bool KeepWaiting() = 0;
};

}  // namespace ql::engine
