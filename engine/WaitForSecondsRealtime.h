/*
 * Carries a wait length in seconds, set once at construction, for a routine to yield and the
 * engine to read.
 */
#pragma once

#include "engine/YieldInstruction.h"

namespace ql::engine {

// Like WaitForSeconds, on Time::RealtimeSinceStartup (unscaled).
class WaitForSecondsRealtime final : public YieldInstruction {
public:
    explicit WaitForSecondsRealtime(float seconds) : _seconds(seconds) {}
    float Seconds() const noexcept { return _seconds; }

private:
    float _seconds;
};

}  // namespace ql::engine
