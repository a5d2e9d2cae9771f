#pragma once

#include <cassert>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/modules/InjectAttribute.h"

namespace ql {

namespace detail {

struct InjectionField {
    const std::type_info* Owner;
    std::string_view Name;
    const std::type_info* DeclaredType;
    FieldAccess Access;
    InjectAttribute Attribute;
    // Sets the field of `owner` (a pointer to the declaring class) to the
    // module registered under DeclaredType (a pointer to that type).
    std::function<void(void* owner, void* module)> Set;
};

// The injectable fields of one class and the link to the next class up that
// declares some, which is what the injector walks in place of reflection.
struct InjectionClass {
    const std::type_info* Type = nullptr;
    std::vector<InjectionField> Fields;
    // The direct base named by the class, and how to reach the descriptor of
    // the nearest class at or above it that declares fields.
    const std::type_info* BaseType = nullptr;
    const InjectionClass* Base = nullptr;
    void* (*ToBase)(void* owner) = nullptr;
};

template <class T>
concept DeclaresInjectableFields = requires {
    T::InjectFields();
};

template <class T>
using InjectableClassOf = typename std::remove_cvref_t<decltype(T::InjectFields())>::Class;

}  // namespace detail

// The static description of the fields of class C that are marked for
// injection. A class declares it in a static member function
//
//     static const InjectableFields<FileManager>& InjectFields() {
//         static const InjectableFields<FileManager> fields(
//             InjectBase<Module<FileManager>>{},
//             {InjectField(&FileManager::_downloads, "_downloads"),
//              InjectField(&FileManager::_assets, "_assets", {.AllowNull = true})});
//         return fields;
//     }
//
// naming its direct base so that the walk can continue into the bases'
// fields. Fields are non-owning pointers to the type the module is
// registered under: modules live for the whole process, and pointers keep
// modules that inject each other free of ownership cycles. The description
// is built once and read-only afterwards.
template <class Base>
struct InjectBase {};

template <class C>
class InjectableFields : public detail::InjectionClass {
public:
    using Class = C;

    // A class whose bases declare no injectable fields.
    explicit InjectableFields(std::initializer_list<detail::InjectionField> fields) {
        Type = &typeid(C);
        Fields.assign(fields.begin(), fields.end());
        for ([[maybe_unused]] const auto& field : Fields)
            assert(*field.Owner == typeid(C) && "a class describes only the fields it declares itself");
    }

    template <class B>
    InjectableFields(InjectBase<B>, std::initializer_list<detail::InjectionField> fields)
        : InjectableFields(fields) {
        static_assert(std::is_base_of_v<B, C>);
        BaseType = &typeid(B);
        if constexpr (detail::DeclaresInjectableFields<B>) {
            using A = detail::InjectableClassOf<B>;
            Base = &B::InjectFields();
            ToBase = [](void* owner) -> void* {
                return static_cast<A*>(static_cast<B*>(static_cast<C*>(owner)));
            };
        }
    }
};

// Describes one field of class C marked for injection.
template <class C, class I>
detail::InjectionField InjectField(I* C::*member, std::string_view name, InjectAttribute attribute = {},
                                   FieldAccess access = FieldAccess::NonPublic) {
    return detail::InjectionField{
        &typeid(C), name, &typeid(I), access, attribute, [member](void* owner, void* module) {
            static_cast<C*>(owner)->*member = static_cast<I*>(module);
        }};
}

}  // namespace ql
