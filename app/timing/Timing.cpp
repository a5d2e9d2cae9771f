/*
 * Runs delayed, repeated and rate-limited callbacks on game time. The debouncer and the repeating
 * timer each own one coroutine that holds a raw pointer back to its owner, which is why their
 * destructors stop it and why a start first stops the previous routine. The throttler needs no
 * coroutine: it compares the current time with that of its last call.
 */
#include <algorithm>
#include <memory>

#include "app/timing/CallsDebouncer.h"
#include "app/timing/CoroutineTimer.h"
#include "app/timing/Throttler.h"
#include "core/async/Async.h"
#include "engine/Coroutine.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/WaitForSeconds.h"

namespace ql {

namespace {

// With a delay of 1, a Start at 0 s followed by another at 0.6 s fires no earlier than 1.6 s,
// since the second Start discards the first wait.
engine::Routine Debounce(CallsDebouncer* debouncer, float delay) {
    co_yield engine::WaitForSeconds(delay);
    while (debouncer->IsCallInProgress)
        co_yield nullptr;
    // Read at firing time: OnReady may have been replaced while waiting.
    std::function<void()> action = debouncer->OnReady;
    if (action)
        action();
}

}  // namespace

CallsDebouncer::~CallsDebouncer() {
    Stop();
}

bool CallsDebouncer::IsWaiting() const noexcept {
    // The handle stays set after the routine has run to its end, so its presence alone does not
    // mean that a call is pending.
    return _coroutine && !_coroutine->IsFinished();
}

void CallsDebouncer::Start() {
    Stop();
    _coroutine = Async::StartCoroutine(Debounce(this, _delay));
}

void CallsDebouncer::Stop() {
    if (!_coroutine)
        return;
    Async::StopCoroutine(_coroutine);
    _coroutine.reset();
}

namespace {

engine::Routine Tick(CoroutineTimer* timer, float interval, void (*raise)(CoroutineTimer*)) {
    // One wait, reused for every tick.
    engine::WaitForSeconds wait(interval);
    for (;;) {
        // Adds to the timer's current value rather than to a count of its own, so a
        // SetTotalInterval made by a handler carries over into later ticks.
        timer->SetTotalInterval(timer->TotalInterval() + interval);
        co_yield wait;
        raise(timer);
    }
}

}  // namespace

CoroutineTimer::~CoroutineTimer() {
    Stop();
}

void CoroutineTimer::AddOnTick(base::Delegate<void()> handler) {
    if (handler)
        _onTick.push_back(std::move(handler));
}

void CoroutineTimer::RemoveOnTick(const base::Delegate<void()>& handler) {
    auto it = std::find(_onTick.rbegin(), _onTick.rend(), handler);
    // A reverse iterator's base() lies one past its element, hence the step: removing A from A, B,
    // A finds index 2 and erases exactly that one.
    if (it != _onTick.rend())
        _onTick.erase(std::next(it).base());
}

void CoroutineTimer::RaiseOnTick() {
    // A copy: a handler may add or remove handlers, or stop the timer.
    const auto handlers = _onTick;
    for (const auto& handler : handlers)
        handler();
}

void CoroutineTimer::Start() {
    Stop();
    // Reset before the routine starts, so that its first addition counts from zero.
    _totalInterval = 0;
    _coroutine =
        Async::StartCoroutine(Tick(this, _interval, [](CoroutineTimer* timer) { timer->RaiseOnTick(); }));
}

void CoroutineTimer::Stop() {
    if (!_coroutine)
        return;
    Async::StopCoroutine(_coroutine);
    _coroutine.reset();
}

void Throttler::Invoke() {
    const float t = engine::Time::Now();
    // With a delay of 0.5, calls at 10.0, 10.3 and 10.5 run, drop and run: a gap equal to the
    // delay is enough.
    if (t - _lastCallTime < _delay)
        return;
    if (ThrottledAction)
        ThrottledAction();
    // Holds the time read before the action ran, and is set even when no action is assigned, so an
    // empty call also begins a new delay.
    _lastCallTime = t;
}

}  // namespace ql
