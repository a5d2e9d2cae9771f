/*
 * Runs queued work items on detached threads that are started as demand grows and then stay for
 * good. Queue and the workers share one mutex, which guards the item queue and both counters; each
 * new item either wakes an idle worker or starts another thread. Items run with the lock released,
 * so they may queue more work themselves.
 */
#include "base/ThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "base/Exceptions.h"
#include "base/detail/RingQueue.h"

namespace ql::base {

namespace {

// At this cap no more threads start, and further items wait in the queue for a worker to come
// free.
constexpr int kMaxThreads = 512;

thread_local bool t_isPoolThread = false;
std::atomic<int> g_processorCount{0};

class Pool {
public:
    void Queue(ThreadPool::WorkItem item) {
        bool spawn = false;
        {
            std::lock_guard lock(_mutex);
            _items.push(std::move(item));
            // The size already includes the new item, so this asks whether every queued item has
            // an idle worker. With two idle, a second queued item passes (2 > 1) and a third does
            // not (2 > 2).
            if (_idle > static_cast<int>(_items.size()) - 1) {
                // enough idle workers to take it
            } else if (_threads < kMaxThreads) {
                ++_threads;
                spawn = true;
            }
        }
        if (spawn) {
            std::thread([this] { Worker(); }).detach();
        } else {
            _cv.notify_one();
        }
    }

    int Threads() {
        std::lock_guard lock(_mutex);
        return _threads;
    }

    // Also counts a worker that has just started and not yet reached its wait.
    int Busy() {
        std::lock_guard lock(_mutex);
        return _threads - _idle;
    }

private:
    void Worker() {
        t_isPoolThread = true;
        for (;;) {
            // Declared inside the loop but outside the lock, so the item's captures are destroyed
            // after each run without holding the mutex.
            ThreadPool::WorkItem item;
            {
                std::unique_lock lock(_mutex);
                ++_idle;
                _cv.wait(lock, [this] { return !_items.empty(); });
                --_idle;
                item = _items.pop();
            }
            // An exception leaving a thread function would end the process.
            try {
                item();
            } catch (...) {
                std::fprintf(stderr, "Unhandled exception in a pool work item: %s: %s\n",
                             ExceptionTypeName(std::current_exception()).c_str(),
                             ExceptionMessage(std::current_exception()).c_str());
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _cv;
    detail::RingQueue<ThreadPool::WorkItem> _items;
    int _idle = 0;
    int _threads = 0;
};

// Never destroyed: workers may still be parked in it while the process exits.
Pool& Instance() {
    static Pool* pool = new Pool();
    return *pool;
}

}  // namespace

void ThreadPool::QueueUserWorkItem(WorkItem item) { Instance().Queue(std::move(item)); }

int ThreadPool::ProcessorCount() {
    const int injected = g_processorCount.load(std::memory_order_relaxed);
    if (injected > 0) return injected;
    const unsigned hw = std::thread::hardware_concurrency();
    // The standard lets hardware_concurrency return 0 when the count is unknown.
    return hw == 0 ? 1 : static_cast<int>(hw);
}

void ThreadPool::SetProcessorCount(int count) { g_processorCount.store(count < 0 ? 0 : count); }

bool ThreadPool::IsPoolThread() { return t_isPoolThread; }

int ThreadPool::ThreadCount() { return Instance().Threads(); }

int ThreadPool::BusyCount() { return Instance().Busy(); }

}  // namespace ql::base
