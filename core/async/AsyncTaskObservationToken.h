#pragma once

#include <functional>
#include <mutex>

namespace ql {

// Identifies one observer of an asynchronous task. Disposing it detaches
// that observer; only the first Dispose calls the callback. Thread-safe.
class AsyncTaskObservationToken {
public:
    using Callback = std::function<void(AsyncTaskObservationToken&)>;

    explicit AsyncTaskObservationToken(Callback callback) : _callback(std::move(callback)) {}

    AsyncTaskObservationToken(const AsyncTaskObservationToken&) = delete;
    AsyncTaskObservationToken& operator=(const AsyncTaskObservationToken&) = delete;

    void Dispose() {
        Callback callback;
        {
            std::lock_guard lock(_mutex);
            callback = std::move(_callback);
            _callback = nullptr;
        }
        if (callback)
            callback(*this);
    }

private:
    std::mutex _mutex;
    Callback _callback;
};

}  // namespace ql
