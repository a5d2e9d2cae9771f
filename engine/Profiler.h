#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ql::engine {

// A counter of the engine's profiler: a named 64-bit value in a category
// with a unit. Publishing is a plain store the profiler reads; the client
// serialises its own publishing.
class ProfilerCounterValue {
public:
    ProfilerCounterValue(std::string category, std::string name, std::string unit);

    const std::string& Category() const { return _category; }
    const std::string& Name() const { return _name; }
    const std::string& Unit() const { return _unit; }

    void SetValue(std::int64_t value);
    std::int64_t Value() const;

private:
    std::string _category;
    std::string _name;
    std::string _unit;
    std::int64_t _value = 0;
};

// The profiler's registry of counters, so tools and tests can read what was
// last published under a name.
class Profiler {
public:
    static std::shared_ptr<ProfilerCounterValue> CreateCounter(const std::string& category,
                                                               const std::string& name,
                                                               const std::string& unit);
    // The most recently created counter of that category and name, or null.
    static std::shared_ptr<ProfilerCounterValue> Find(const std::string& category, const std::string& name);
};

}  // namespace ql::engine
