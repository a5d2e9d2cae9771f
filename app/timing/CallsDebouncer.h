#pragma once

#include <functional>
#include <memory>

namespace ql::engine {
class Coroutine;
}

namespace ql {

// Collapses a burst of requests into one call of OnReady, made at least the
// delay (in game time) after the last Start and only once IsCallInProgress
// is false, tested once per frame. OnReady may change at any time; a pending
// call runs what it holds when it fires.
//
// Lifetime: the wait runs on the client's hidden routine host; destroying
// the debouncer stops a pending wait, so no call outlives it.
// Threading: main thread only.
class CallsDebouncer {
public:
    CallsDebouncer() : CallsDebouncer(1.0f) {}
    explicit CallsDebouncer(float delay) : _delay(delay) {}
    ~CallsDebouncer();
    CallsDebouncer(const CallsDebouncer&) = delete;
    CallsDebouncer& operator=(const CallsDebouncer&) = delete;

    std::function<void()> OnReady;
    bool IsCallInProgress = false;

    // Stops a pending wait and starts a new one.
    void Start();
    // Stops a pending wait; OnReady is then not called.
    void Stop();
    bool IsWaiting() const noexcept;

private:
    float _delay;
    std::shared_ptr<engine::Coroutine> _coroutine;
};

}  // namespace ql
