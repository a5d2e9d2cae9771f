#pragma once

#include "engine/YieldInstruction.h"

namespace ql::engine {

// Resumes a routine in the first frame whose scaled time has reached the
// time of the yield plus `seconds` (at least one frame later).
class WaitForSeconds final : public YieldInstruction {
public:
    explicit WaitForSeconds(float seconds) : _seconds(seconds) {}
    float Seconds() const noexcept { return _seconds; }

private:
    float _seconds;
};

}  // namespace ql::engine
