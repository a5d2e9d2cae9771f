#pragma once

#include "base/TaskFwd.h"

namespace ql {

// A worker of the bounded work queue. Initialize and Shutdown are called
// once each by the queue's dispatch loop, at its start and at its end.
template <class TWork>
class IAsyncQueueWorker {
public:
    virtual ~IAsyncQueueWorker() = default;
    virtual void Initialize() {}
    virtual base::Task<> DoWork(TWork work) = 0;
    virtual void Shutdown() {}
};

}  // namespace ql
