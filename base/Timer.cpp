/*
 * Keeps pending callbacks ordered by due time and hands each one to the thread pool when its time
 * comes. Callers add and remove entries under one mutex, while a single detached thread, started
 * by the first Schedule, sleeps until the earliest due time. The two maps hold the same ids and
 * must change together under that lock.
 */
#include "base/Timer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/ThreadPool.h"

namespace ql::base {

namespace {

using Clock = std::chrono::steady_clock;

class TimerThread {
public:
    std::uint64_t Schedule(std::chrono::milliseconds delay, Timer::Callback callback) {
        std::lock_guard lock(_mutex);
        const std::uint64_t id = _nextId++;
        const auto due = Clock::now() + delay;
        auto it = _byDue.emplace(due, id);
        _entries.emplace(id, Entry{std::move(callback), it});
        if (!_started) {
            _started = true;
            std::thread([this] { Run(); }).detach();
        }
        // Wakes the thread to look again at the earliest entry: it may be sleeping towards 500 ms
        // when this one is due in 100.
        _cv.notify_one();
        return id;
    }

    bool Cancel(std::uint64_t id) {
        // Declared before the lock so that it is destroyed after the unlock; destroying captures
        // can run other code, which must not find the mutex held.
        Timer::Callback dropped;
        std::lock_guard lock(_mutex);
        auto it = _entries.find(id);
        if (it == _entries.end()) return false;
        dropped = std::move(it->second.callback);
        _byDue.erase(it->second.position);
        _entries.erase(it);
        return true;
    }

    std::size_t Pending() {
        std::lock_guard lock(_mutex);
        return _entries.size();
    }

private:
    struct Entry {
        Timer::Callback callback;
        std::multimap<Clock::time_point, std::uint64_t>::iterator position;
    };

    void Run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            if (_byDue.empty()) {
                _cv.wait(lock);
                continue;
            }
            // Copied, not referenced: the wait releases the lock, and Cancel may then erase this
            // map node.
            const auto due = _byDue.begin()->first;
            if (Clock::now() < due) {
                _cv.wait_until(lock, due);
                continue;
            }
            const std::uint64_t id = _byDue.begin()->second;
            _byDue.erase(_byDue.begin());
            auto it = _entries.find(id);
            Timer::Callback callback = std::move(it->second.callback);
            _entries.erase(it);
            // Only the pool's lock is taken inside this one. The callback runs later on a worker,
            // so it may itself call Schedule or Cancel.
            ThreadPool::QueueUserWorkItem(std::move(callback));
        }
    }

    std::mutex _mutex;
    std::condition_variable _cv;
    std::multimap<Clock::time_point, std::uint64_t> _byDue;
    std::unordered_map<std::uint64_t, Entry> _entries;
    // Starts at 1, leaving 0 free for Delay to mean that no timer exists.
    std::uint64_t _nextId = 1;
    bool _started = false;
};

TimerThread& Instance() {
    static TimerThread* timer = new TimerThread();  // the thread may outlive static destruction
    return *timer;
}

}  // namespace

std::uint64_t Timer::Schedule(std::chrono::milliseconds delay, Callback callback) {
    return Instance().Schedule(delay, std::move(callback));
}

bool Timer::Cancel(std::uint64_t id) { return Instance().Cancel(id); }

std::size_t Timer::PendingCount() { return Instance().Pending(); }

}  // namespace ql::base
