#pragma once

#include <string>
#include <type_traits>

#include "base/reflection/MemberTypeBuilder.h"
#include "base/reflection/TypeMembers.h"

namespace ql::base {

namespace detail {
std::string ShortTypeName(const char* mangled);
}

// Member access by name: the properties and fields of each type, as its
// RegisterMembers function (found by argument-dependent lookup) declares
// them, with the link to its base type. A type without RegisterMembers has
// no members. Each type's table is built once, on first use, and kept for
// the rest of the process; building is thread-safe.
class MemberRegistry {
public:
    template <class T>
    static const TypeMembers& Of() {
        static const TypeMembers* members = Build<T>();
        return *members;
    }

private:
    template <class T>
    static const TypeMembers* Build() {
        // Never destroyed: lookups may run while the process exits.
        auto* members = new TypeMembers();
        members->_shortName = detail::ShortTypeName(typeid(T).name());
        MemberTypeBuilder<T> builder(*members);
        if constexpr (requires(MemberTypeBuilder<T> & b) { RegisterMembers(b); })
            RegisterMembers(builder);
        return members;
    }
    template <class T>
    friend class MemberTypeBuilder;
};

template <class T>
template <class B>
MemberTypeBuilder<T>& MemberTypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>, "Base names a base class of the type");
    _members._base = &MemberRegistry::Of<B>();
    _members._toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    return *this;
}

}  // namespace ql::base
