#pragma once

#include "base/Exceptions.h"

namespace ql {

// What a context's waits and ThrowIfCancelled throw once the context is
// cancelled; the context's run swallows it, so a cancelled context simply ends.
class AsyncCancelException : public base::OperationCanceledException {
public:
    AsyncCancelException() = default;
};

}  // namespace ql
