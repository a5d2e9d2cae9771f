/*
 * Runs callbacks once when a cancellation is requested. Sources, tokens and registrations share
 * one state object, which holds the flag, the pending callbacks and the id of the one now running.
 * Cancelling sets the flag, then drains the list one entry at a time with the lock released during
 * each call. Linked sources and timed cancellation are built on the same path, through callbacks
 * that hold the state weakly.
 */
#include "base/CancellationToken.h"

#include <algorithm>
#include <exception>

#include "base/CancellationTokenSource.h"
#include "base/Exceptions.h"
#include "base/Timer.h"

namespace ql::base {

namespace detail {

std::uint64_t CancellationState::Register(Callback callback) {
    {
        std::lock_guard lock(_mutex);
        // Checked under the lock because Cancel sets the flag before it locks to drain: a callback
        // added while the flag is still clear is therefore found by that drain.
        if (!IsCancellationRequested()) {
            const std::uint64_t id = _nextId++;
            _callbacks.push_back({id, std::move(callback)});
            return id;
        }
    }
    callback();
    return 0;
}

bool CancellationState::Unregister(std::uint64_t id, bool wait) {
    std::unique_lock lock(_mutex);
    auto it = std::find_if(_callbacks.begin(), _callbacks.end(), [id](const Entry& e) { return e.id == id; });
    if (it != _callbacks.end()) {
        _callbacks.erase(it);
        return true;
    }
    // The id is no longer listed, so its callback is running, has run or was dropped. Only a run
    // on another thread is waited for; waiting on the own thread would never end.
    if (wait && _executingId == id && _executingThread != std::this_thread::get_id()) {
        _callbackDone.wait(lock, [&] { return _executingId != id; });
    }
    return false;
}

bool CancellationState::Cancel() {
    bool expected = false;
    // The exchange lets one caller through; later or concurrent calls return false without waiting
    // for the callbacks.
    if (!_cancelled.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
    std::exception_ptr first;
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(_mutex);
            // Each pass first marks the previous callback as finished and wakes those waiting in
            // Unregister. With ids 1 and 2, the passes run 2, then 1, and a third clears the id
            // before leaving the loop.
            if (_executingId != 0) {
                _executingId = 0;
                _callbackDone.notify_all();
            }
            if (_callbacks.empty()) break;
            entry = std::move(_callbacks.back());
            _callbacks.pop_back();
            _executingId = entry.id;
            _executingThread = std::this_thread::get_id();
        }
        try {
            entry.callback();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    return true;
}

void CancellationState::Clear() {
    // Declared outside the lock so the callbacks, and whatever they captured, are destroyed after
    // the mutex is released.
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(_mutex);
        dropped.swap(_callbacks);
    }
}

}  // namespace detail

CancellationTokenRegistration::CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept
    : _state(std::move(other._state)), _id(other._id) {
    other._id = 0;
}

CancellationTokenRegistration& CancellationTokenRegistration::operator=(
    CancellationTokenRegistration&& other) noexcept {
    if (this != &other) {
        // The callback held so far is removed before the new one is taken over, which may wait for
        // it to finish.
        Dispose();
        _state = std::move(other._state);
        _id = other._id;
        other._id = 0;
    }
    return *this;
}

void CancellationTokenRegistration::Dispose() {
    if (_state && _id != 0) _state->Unregister(_id, true);
    _state.reset();
    _id = 0;
}

bool CancellationTokenRegistration::Unregister() {
    bool removed = false;
    if (_state && _id != 0) removed = _state->Unregister(_id, false);
    _state.reset();
    _id = 0;
    return removed;
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledException();
}

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!_state) return {};
    const std::uint64_t id = _state->Register(std::move(callback));
    // Zero means the callback has already run on this thread, so there is nothing left to remove.
    if (id == 0) return {};
    return CancellationTokenRegistration(_state, id);
}

// Shared by copies of a linked source; when the last copy goes, the registrations' destructors
// unlink it from its tokens.
struct CancellationTokenSource::Links {
    std::vector<CancellationTokenRegistration> registrations;
};

CancellationTokenSource::CancellationTokenSource() : _state(std::make_shared<detail::CancellationState>()) {}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(
    const std::vector<CancellationToken>& tokens) {
    CancellationTokenSource source;
    source._links = std::make_shared<Links>();
    std::weak_ptr<detail::CancellationState> weak = source._state;
    for (const auto& token : tokens) {
        // If a token is already cancelled, this cancels the new source at once and the loop
        // carries on.
        source._links->registrations.push_back(token.Register([weak] {
            if (auto state = weak.lock()) state->Cancel();
        }));
    }
    return source;
}

void CancellationTokenSource::Cancel() { _state->Cancel(); }

void CancellationTokenSource::CancelAfter(int milliseconds) {
    std::weak_ptr<detail::CancellationState> weak = _state;
    // A negative delay counts as zero. The weak pointer keeps a pending timer from prolonging the
    // state's life.
    Timer::Schedule(std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds), [weak] {
        if (auto state = weak.lock()) state->Cancel();
    });
}

void CancellationTokenSource::Dispose() {
    if (_links) _links->registrations.clear();
    _state->Clear();
}

}  // namespace ql::base
