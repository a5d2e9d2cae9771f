#pragma once

#include <memory>
#include <thread>

#include "base/SynchronizationContext.h"
#include "core/async/IAsyncTaskDispatcher.h"

namespace ql {

// Runs actions on the main thread: at once when called there, otherwise
// posted to the main synchronisation context. Both are taken from the
// constructing thread. With no context the action is dropped.
class MainTaskDispatcher final : public IAsyncTaskDispatcher {
public:
    MainTaskDispatcher();

    void Dispatch(Action action) override;
    void Enqueue(Action action) override;

private:
    std::thread::id _mainThreadId;
    std::shared_ptr<base::SynchronizationContext> _context;
};

}  // namespace ql
