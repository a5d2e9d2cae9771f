/*
 * Creates named counters and finds them again by category and name. The registry holds weak
 * pointers, so a counter lives only as long as its users keep it and then can no longer be found.
 */
#include "engine/Profiler.h"

#include <mutex>
#include <utility>

namespace ql::engine {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<ProfilerCounterValue>> counters;
};
Registry& Counters() {
    // Allocated once and never deleted, so it stays usable while other static objects are being
    // destroyed at exit.
    static Registry* registry = new Registry();
    return *registry;
}
// Shared by the values of all counters and separate from the registry's mutex.
std::mutex g_valueMutex;
}  // namespace

ProfilerCounterValue::ProfilerCounterValue(std::string category, std::string name, std::string unit)
    : _category(std::move(category)), _name(std::move(name)), _unit(std::move(unit)) {}

void ProfilerCounterValue::SetValue(std::int64_t value) {
    std::lock_guard lock(g_valueMutex);
    _value = value;
}

std::int64_t ProfilerCounterValue::Value() const {
    std::lock_guard lock(g_valueMutex);
    return _value;
}

std::shared_ptr<ProfilerCounterValue> Profiler::CreateCounter(const std::string& category, const std::string& name,
                                                              const std::string& unit) {
    auto counter = std::make_shared<ProfilerCounterValue>(category, name, unit);
    auto& registry = Counters();
    std::lock_guard lock(registry.mutex);
    // Dropping dead entries on each creation keeps the list from growing with counters that are
    // gone.
    std::erase_if(registry.counters, [](const auto& w) { return w.expired(); });
    registry.counters.push_back(counter);
    return counter;
}

std::shared_ptr<ProfilerCounterValue> Profiler::Find(const std::string& category, const std::string& name) {
    auto& registry = Counters();
    std::lock_guard lock(registry.mutex);
    // Searches from the newest entry back, because names may repeat.
    for (auto it = registry.counters.rbegin(); it != registry.counters.rend(); ++it) {
        if (auto c = it->lock(); c && c->Category() == category && c->Name() == name) return c;
    }
    return nullptr;
}

}  // namespace ql::engine
