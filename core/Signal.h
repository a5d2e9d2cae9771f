#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "core/SignalDelegate.h"
#include "core/detail/SnapshotCell.h"

namespace ql {

template <class TSignal = void>
class Signal;

// The process-wide signal bus: the payload type is the signal. Signal<> is
// the facade whose operations deduce the payload type; Signal<T> holds the
// listeners of T in static storage of its own, so reaching them costs no
// lookup by type.
//
//   Signal<>::AddListener(Bind(this, &Screen::OnRoomUnloaded));
//   Signal<>::Dispatch(RoomUnloaded{roomId});
//   if (Signal<UserUpdated>::HasListeners()) ...
template <>
class Signal<void> {
public:
    template <class TSignal>
    static void AddListener(SignalDelegate<TSignal> listener) {
        Signal<TSignal>::AddListener(std::move(listener));
    }
    template <class TSignal>
    static void RemoveListener(const SignalDelegate<TSignal>& listener) {
        Signal<TSignal>::RemoveListener(listener);
    }
    template <class TSignal>
    static void Dispatch(const TSignal& signal) {
        Signal<TSignal>::Dispatch(signal);
    }

protected:
    Signal() = default;
};

// The listeners of one payload type.
//
// Ordering: listeners run in the order they were added (one added twice runs
// twice), synchronously on the dispatching thread, each with a const
// reference to the dispatched payload: nothing is copied, and no listener can
// change what the next one sees. A dispatch uses the list current at its
// start to its end: a listener added meanwhile waits for the next dispatch,
// one removed meanwhile is still called by this one. A listener that throws
// stops the dispatch and the exception reaches the dispatcher; the bus
// catches and logs nothing.
//
// Threading: listeners may be added and removed on any thread; changes of
// one payload type are serialised by its lock, held only while the new list
// is installed, and never block another type or a dispatch. Dispatch takes no
// lock, allocates nothing (past a thread's first read of any list, which
// takes it a reader slot) and writes nothing that a dispatch on another
// thread writes, so threads dispatching at once do not slow each other down.
// A dispatch running on another thread when RemoveListener returns may still
// call the removed listener; one that starts afterwards does not. The bus
// does not move work between threads.
template <class TSignal>
class Signal : public Signal<void> {
public:
    using Listener = SignalDelegate<TSignal>;

    // An empty delegate is no listener: it is neither added nor counted.
    static void AddListener(Listener listener) {
        if (!listener)
            return;
        auto scope = _dispatch.Write();
        std::vector<Listener> next;
        if (const auto* current = scope.Current()) {
            next.reserve(current->size() + 1);
            next = *current;
        }
        next.push_back(std::move(listener));
        scope.Replace(std::move(next));
        _dispatchCount.fetch_add(1);
    }

    // Removes the most recently added equal listener. Removing one that is
    // not registered changes nothing, the count included: a count that fell
    // below the number of registered listeners would make HasListeners lie
    // and the session drop messages that someone waits for.
    static void RemoveListener(const Listener& listener) {
        auto scope = _dispatch.Write();
        const auto* current = scope.Current();
        if (!current)
            return;
        auto it = std::find(current->rbegin(), current->rend(), listener);
        if (it == current->rend())
            return;
        std::vector<Listener> next = *current;
        next.erase(next.begin() + (std::distance(it, current->rend()) - 1));
        if (next.empty())
            scope.Clear();
        else
            scope.Replace(std::move(next));
        _dispatchCount.fetch_sub(1);
    }

    static bool HasListeners() { return _dispatchCount.load() > 0; }
    static std::int32_t ListenerCount() { return _dispatchCount.load(); }

    static void Dispatch(const TSignal& signal) {
        _dispatch.Read([&signal](const std::vector<Listener>* listeners) {
            if (!listeners)
                return;
            for (const auto& listener : *listeners)
                listener(signal);
        });
    }

private:
    static constinit inline detail::SnapshotCell<std::vector<Listener>> _dispatch;
    static constinit inline std::atomic<std::int32_t> _dispatchCount{0};
};

}  // namespace ql
