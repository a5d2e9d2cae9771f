#pragma once

#include <memory>
#include <vector>

#include "base/Delegate.h"

namespace ql::engine {
class Coroutine;
}

namespace ql {

// Raises OnTick every interval of game time once started, and counts the
// time since Start in TotalInterval: the interval is added before each
// wait, so while the k-th tick's handlers run it is k times the interval.
//
// Lifetime: the tick routine runs on the client's hidden routine host until
// stopped; destroying the timer stops it. Threading: main thread only.
class CoroutineTimer {
public:
    explicit CoroutineTimer(float interval) : _interval(interval) {}
    ~CoroutineTimer();
    CoroutineTimer(const CoroutineTimer&) = delete;
    CoroutineTimer& operator=(const CoroutineTimer&) = delete;

    // Handlers run in the order added; removing takes the last equal one.
    void AddOnTick(base::Delegate<void()> handler);
    void RemoveOnTick(const base::Delegate<void()>& handler);

    float TotalInterval() const noexcept { return _totalInterval; }
    void SetTotalInterval(float value) noexcept { _totalInterval = value; }

    // Restarts: stops a running routine, sets TotalInterval to 0 and starts anew.
    void Start();
    void Stop();

private:
    void RaiseOnTick();

    float _interval;
    float _totalInterval = 0;
    std::vector<base::Delegate<void()>> _onTick;
    std::shared_ptr<engine::Coroutine> _coroutine;
};

}  // namespace ql
