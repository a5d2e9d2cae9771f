#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ql::base {

class CancellationTokenSource;

namespace detail {

// Shared by a source, its tokens and their registrations. Callbacks run on
// the cancelling thread, newest first, with no lock held.
class CancellationState {
public:
    using Callback = std::function<void()>;

    bool IsCancellationRequested() const noexcept { return _cancelled.load(std::memory_order_acquire); }

    // Returns 0 when the callback ran at once (already cancelled).
    std::uint64_t Register(Callback callback);

    // Removes a registration. Waits for a running callback unless called
    // from inside that callback (or when wait is false). Returns true when
    // the callback was removed before it ran.
    bool Unregister(std::uint64_t id, bool wait);

    // True for the call that cancelled; false when already cancelled.
    bool Cancel();

    // Drops the callbacks that have not run.
    void Clear();

private:
    struct Entry {
        std::uint64_t id;
        Callback callback;
    };

    std::atomic<bool> _cancelled{false};
    std::mutex _mutex;
    std::condition_variable _callbackDone;
    std::vector<Entry> _callbacks;
    std::uint64_t _nextId = 1;
    std::uint64_t _executingId = 0;
    std::thread::id _executingThread;
};

}  // namespace detail

// Removes its callback when disposed or destroyed. Disposing waits for the
// callback if it is running on another thread (never from inside it), so
// after Dispose the callback is not running and will not run.
class CancellationTokenRegistration {
public:
    CancellationTokenRegistration() = default;
    CancellationTokenRegistration(std::shared_ptr<detail::CancellationState> state, std::uint64_t id)
        : _state(std::move(state)), _id(id) {}
    CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration(const CancellationTokenRegistration&) = delete;
    CancellationTokenRegistration& operator=(const CancellationTokenRegistration&) = delete;
    ~CancellationTokenRegistration() { Dispose(); }

    void Dispose();

    // Removes the callback without waiting for a running one; true when it
    // was removed before it ran.
    bool Unregister();

private:
    std::shared_ptr<detail::CancellationState> _state;
    std::uint64_t _id = 0;
};

// A view of a cancellation source. The default token (None) is never
// cancelled. Copyable and thread-safe.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : _state(std::move(state)) {}

    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const noexcept { return _state && _state->IsCancellationRequested(); }
    bool CanBeCanceled() const noexcept { return static_cast<bool>(_state); }

    // Throws OperationCanceledException when cancelled.
    void ThrowIfCancellationRequested() const;

    // Runs the callback on the cancelling thread when the token is cancelled;
    // at once, on this thread, when it already is.
    [[nodiscard]] CancellationTokenRegistration Register(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) noexcept {
        return a._state == b._state;
    }

private:
    std::shared_ptr<detail::CancellationState> _state;
};

}  // namespace ql::base
