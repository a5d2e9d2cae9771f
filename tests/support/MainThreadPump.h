#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "base/QueueSynchronizationContext.h"
#include "base/SynchronizationContext.h"

namespace ql::test {

// Makes the test thread a main thread with a queue context, for suites
// below the engine. Pump drains the queue until the predicate holds or the
// wall-clock limit passes, so a hang fails instead of stalling the run.
class MainThreadPump {
public:
    MainThreadPump()
        : _context(std::make_shared<base::QueueSynchronizationContext>()), _scope(_context) {}
    ~MainThreadPump() { _context->DrainUntilEmpty(); }

    const std::shared_ptr<base::QueueSynchronizationContext>& Context() const { return _context; }

    std::size_t Drain() { return _context->Drain(); }

    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (_context->Drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private:
    std::shared_ptr<base::QueueSynchronizationContext> _context;
    base::SynchronizationContextScope _scope;
};

}  // namespace ql::test
