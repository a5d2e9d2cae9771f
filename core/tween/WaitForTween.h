#pragma once

#include "core/tween/Tween.h"
#include "engine/CustomYieldInstruction.h"

namespace ql::tweening {

// A routine wait that holds while its tween is valid: the routine resumes
// in the first frame after the tween was freed.
class WaitForTween final : public engine::CustomYieldInstruction {
public:
    explicit WaitForTween(Tween tween) : _tween(tween) {}
    bool KeepWaiting() override { return _tween.isValid(); }

private:
    Tween _tween;
};

}  // namespace ql::tweening
