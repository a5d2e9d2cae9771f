#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace ql {

namespace detail {

// One type a module is registered under, with the module's pointer already
// adjusted to that type (a module class may derive from several interfaces).
struct ModuleRegistration {
    const std::type_info* Type;
    std::shared_ptr<void> Module;
};

}  // namespace detail

// The types a module class serves, in order; a module class declares them
// as `using Interfaces = ModuleInterfaces<IFileManager>;`. A class that
// declares none is registered under its own class only.
template <class... I>
struct ModuleInterfaces {
    template <class T>
    static std::vector<detail::ModuleRegistration> For(const std::shared_ptr<T>& module) {
        static_assert((std::is_base_of_v<I, T> && ...),
                      "a module class must derive from every type it serves");
        return {detail::ModuleRegistration{&typeid(I), std::static_pointer_cast<I>(module)}...};
    }
};

namespace detail {

template <class T>
std::vector<ModuleRegistration> RegistrationTypes(const std::shared_ptr<T>& module) {
    if constexpr (requires { typename T::Interfaces; })
        return T::Interfaces::For(module);
    else
        return {ModuleRegistration{&typeid(T), module}};
}

}  // namespace detail

}  // namespace ql
