/*
 * Turns a mangled type name into the short name stored in member tables, keeping the mangled text
 * if demangling fails.
 */
#include "base/reflection/MemberRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace ql::base::detail {

std::string ShortTypeName(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // The short name drops the namespaces (and any template arguments' own).
    const std::size_t templateStart = name.find('<');
    // Searching only before the first '<' turns a::Box<b::C> into Box<b::C>.
    const std::string head = name.substr(0, templateStart);
    const std::size_t colon = head.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace ql::base::detail
