#pragma once

#include "engine/CustomYieldInstruction.h"

namespace ql {

// A routine's wait that ends once its owner sets IsDone.
class WaitForDone final : public engine::CustomYieldInstruction {
public:
    bool IsDone() const noexcept { return _isDone; }
    void SetIsDone(bool done) noexcept { _isDone = done; }

    bool KeepWaiting() override { return !_isDone; }

private:
    bool _isDone = false;
};

}  // namespace ql
