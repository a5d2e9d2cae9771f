#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ql::engine {
class ProfilerCounterValue;
}

namespace ql {

// A named 64-bit counter that code changes atomically and that is published
// to the engine's profiler after every change. A counter made without
// arguments counts but publishes nowhere.
//
// Threading: every member may be called from any thread. Changes are atomic
// read-modify-writes; publishing is serialised by the counter's lock and
// always stores the value current at that moment, so the profiler ends up
// with the last value. Not copyable or movable: AutoDecrement points at it.
class ProfilerCounter {
public:
    // A decrement owed to a counter. Like the value type it mirrors it does
    // nothing when it goes out of scope and has no guard: every Dispose
    // decrements again, and so does Dispose on each copy. The counter must
    // outlive it.
    class AutoDecrement {
    public:
        explicit AutoDecrement(ProfilerCounter* counter) : _counter(counter) {}
        void Dispose();

    private:
        ProfilerCounter* _counter;
    };

    ProfilerCounter();
    ProfilerCounter(std::string category, std::string name, std::string unit);
    ~ProfilerCounter();
    ProfilerCounter(const ProfilerCounter&) = delete;
    ProfilerCounter& operator=(const ProfilerCounter&) = delete;

    std::int64_t Value() const { return _value.load(); }
    void SetValue(std::int64_t value);

    void Increment();
    void Decrement();
    void Add(int value);
    AutoDecrement IncrementAndAutoDecrement();

private:
    void Publish();

    std::atomic<std::int64_t> _value{0};
    std::shared_ptr<engine::ProfilerCounterValue> _counter;
    std::unique_ptr<std::mutex> _counterLock;
};

}  // namespace ql
