#pragma once

#include <memory>

#include "engine/YieldInstruction.h"

namespace ql::engine {

// A routine as the engine steps it: MoveNext runs it to its next yield and
// returns false when it has ended; Current is what it last yielded (null for
// "next frame"). An exception from MoveNext ends the routine.
class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    virtual bool MoveNext() = 0;
    virtual std::shared_ptr<YieldInstruction> Current() const = 0;
};

}  // namespace ql::engine
