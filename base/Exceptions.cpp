/*
 * Builds exception messages and turns a stored exception_ptr back into a type name or text for
 * reporting. Both lookups rethrow the pointer and catch it at once, as its content can't be
 * inspected otherwise; a null pointer gives an empty string.
 */
#include "base/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ql::base {

Exception::Exception() : _message("Exception of type 'Exception' was thrown.") {}
Exception::Exception(std::string message, std::exception_ptr inner)
    : _message(std::move(message)), _inner(std::move(inner)) {}
Exception::~Exception() = default;

// "Bad size." with parameter n becomes "Bad size. (Parameter 'n')". The base is built before
// _paramName, so the name is read before it is moved away.
ArgumentException::ArgumentException(std::string message, Parameter parameter, std::exception_ptr inner)
    : SystemException(parameter.Name.empty() ? std::move(message)
                                             : std::move(message) + " (Parameter '" + parameter.Name + "')",
                      std::move(inner)),
      _paramName(std::move(parameter.Name)) {}

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string ExceptionTypeName(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return DemangledName(typeid(ex));
    } catch (...) {
        const std::type_info* t = abi::__cxa_current_exception_type();
        return t ? DemangledName(*t) : std::string("unknown");
    }
}

std::string ExceptionMessage(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace ql::base
