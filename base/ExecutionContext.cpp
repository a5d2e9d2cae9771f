/*
 * Stores async-local values as immutable lists keyed by slot address, and tracks per thread which
 * holder is current. A write copies the list, so contexts already shared stay as they were.
 */
#include "base/ExecutionContext.h"

#include <algorithm>

namespace ql::base {

namespace {
thread_local ExecutionContextHolder t_root;
thread_local ExecutionContextHolder* t_current = nullptr;
}  // namespace

std::shared_ptr<void> ExecutionContext::Get(const void* slot) const {
    for (const auto& [key, value] : _values)
        if (key == slot) return value;
    return nullptr;
}

// A null value removes the slot, so a later Get returns null just as for one never set.
ExecutionContext::Ptr ExecutionContext::With(const void* slot, std::shared_ptr<void> value) const {
    auto next = std::make_shared<ExecutionContext>(*this);
    auto it = std::find_if(next->_values.begin(), next->_values.end(),
                           [slot](const auto& entry) { return entry.first == slot; });
    if (it != next->_values.end()) {
        if (value)
            it->second = std::move(value);
        else
            next->_values.erase(it);
    } else if (value) {
        next->_values.emplace_back(slot, std::move(value));
    }
    return next;
}

namespace detail {
ExecutionContextHolder* CurrentHolder() noexcept { return t_current ? t_current : &t_root; }
ExecutionContextHolder* ThreadRootHolder() noexcept { return &t_root; }
// Null stands for the thread's root. The holder isn't owned and must outlive its installation.
void SetCurrentHolder(ExecutionContextHolder* holder) noexcept { t_current = holder == &t_root ? nullptr : holder; }
}  // namespace detail

}  // namespace ql::base
