/*
 * Passes an uncaught exception to the dispatch function stored for its exact dynamic type.
 * AddEntry fills the table when a type is first registered, and HandleException then looks up the
 * type found by ThrownType.
 */
#include "core/async/UncaughtExceptions.h"

#include <cxxabi.h>

#include <typeindex>
#include <unordered_map>

namespace ql {

namespace {

std::unordered_map<std::type_index, bool (*)(const std::exception_ptr&)>& Entries() {
    static auto* entries = new std::unordered_map<std::type_index, bool (*)(const std::exception_ptr&)>();
    return *entries;
}

// The exact type of the thrown object, also for one that does not derive
// from std::exception.
const std::type_info* ThrownType(const std::exception_ptr& e) {
    // An exception_ptr does not reveal its type, so the object is thrown and caught again; e must
    // not be null.
    try {
        std::rethrow_exception(e);
    } catch (...) {
        return abi::__cxa_current_exception_type();
    }
}

}  // namespace

bool UncaughtExceptions::HandleException(const std::exception_ptr& e) {
    if (!e)
        return false;
    const std::type_info* type = ThrownType(e);
    if (!type)
        return false;
    auto& entries = Entries();
    auto it = entries.find(std::type_index(*type));
    if (it == entries.end())
        return false;
    return it->second(e);
}

bool UncaughtExceptions::HasEntry(const std::type_info& type) {
    return Entries().count(std::type_index(type)) > 0;
}

void UncaughtExceptions::AddEntry(const std::type_info& type, DispatchFunction dispatch) {
    // emplace leaves an entry that already exists unchanged.
    Entries().emplace(std::type_index(type), dispatch);
}

}  // namespace ql
