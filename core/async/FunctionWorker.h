#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/TaskFwd.h"
#include "core/async/IAsyncQueueWorker.h"

namespace ql {

// Runs one queued function at a time for the queued-work queue.
class FunctionWorker final : public IAsyncQueueWorker<std::function<base::Task<>()>> {
public:
    using Work = std::function<base::Task<>()>;

    base::Task<> DoWork(Work work) override;

    // Absent while idle; otherwise "{target type}: {method}" of the function
    // it runs.
    std::optional<std::string> ToString() const;

private:
    static base::Task<> Run(FunctionWorker* self, Work work);

    mutable std::mutex _mutex;
    std::optional<std::string> _current;
};

}  // namespace ql
