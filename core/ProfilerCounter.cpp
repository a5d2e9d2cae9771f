#include "core/ProfilerCounter.h"

#include <utility>

#include "engine/Profiler.h"

namespace ql {

ProfilerCounter::ProfilerCounter() = default;

ProfilerCounter::ProfilerCounter(std::string category, std::string name, std::string unit)
    : _counter(engine::Profiler::CreateCounter(category, name, unit)),
      _counterLock(std::make_unique<std::mutex>()) {}

ProfilerCounter::~ProfilerCounter() = default;

void ProfilerCounter::SetValue(std::int64_t value) {
    _value.exchange(value);
    Publish();
}

void ProfilerCounter::Increment() {
    _value.fetch_add(1);
    Publish();
}

void ProfilerCounter::Decrement() {
    _value.fetch_sub(1);
    Publish();
}

void ProfilerCounter::Add(int value) {
    _value.fetch_add(value);
    Publish();
}

ProfilerCounter::AutoDecrement ProfilerCounter::IncrementAndAutoDecrement() {
    Increment();
    return AutoDecrement(this);
}

void ProfilerCounter::AutoDecrement::Dispose() {
    _counter->Decrement();
}

void ProfilerCounter::Publish() {
    if (!_counterLock)
        return;
    // Reading the value under the lock, not passing the one this change
    // produced, keeps a slower publisher from overwriting a newer value.
    std::lock_guard lock(*_counterLock);
    _counter->SetValue(_value.load());
}

}  // namespace ql
