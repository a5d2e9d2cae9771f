#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/reflection/BindingFlags.h"

namespace ql::base {

class MemberRegistry;

enum class MemberKind { Property, Field };

// The accessors of one member whose value type is V. The target pointer is
// a pointer to the type that registered the member. A property may lack
// either accessor; a field has both.
template <class V>
struct MemberAccessor {
    std::function<V(void*)> get;
    std::function<void(void*, const V&)> set;
};

// One named property or field of a type.
struct MemberInfo {
    std::string name;
    MemberKind kind = MemberKind::Property;
    bool isPublic = true;
    bool isStatic = false;
    std::type_index valueType = typeid(void);
    // A MemberAccessor<V> of valueType.
    std::shared_ptr<const void> accessor;

    bool Matches(BindingFlags flags) const {
        const bool visibility = HasAny(flags, isPublic ? BindingFlags::Public : BindingFlags::NonPublic);
        const bool storage = HasAny(flags, isStatic ? BindingFlags::Static : BindingFlags::Instance);
        return visibility && storage;
    }
    template <class V>
    const MemberAccessor<V>* Accessor() const {
        return valueType == typeid(V) ? static_cast<const MemberAccessor<V>*>(accessor.get()) : nullptr;
    }
};

// The registered members of one type and the link to its base type, as
// MemberRegistry builds them. Immutable once built; safe to read from any
// thread.
class TypeMembers {
public:
    using Upcast = void* (*)(void*);

    const std::string& ShortName() const noexcept { return _shortName; }
    const TypeMembers* BaseType() const noexcept { return _base; }
    // Converts a pointer to this type into a pointer to its base type.
    Upcast ToBase() const noexcept { return _toBase; }
    const std::vector<MemberInfo>& Members() const noexcept { return _members; }

    // The member of that name and kind that the flags accept, declared on
    // this very type (not its bases); null when there is none.
    const MemberInfo* Find(std::string_view name, MemberKind kind, BindingFlags flags) const {
        for (const MemberInfo& m : _members) {
            if (m.kind == kind && m.name == name && m.Matches(flags))
                return &m;
        }
        return nullptr;
    }

private:
    template <class T>
    friend class MemberTypeBuilder;
    friend class MemberRegistry;

    std::string _shortName;
    const TypeMembers* _base = nullptr;
    Upcast _toBase = nullptr;
    std::vector<MemberInfo> _members;
};

}  // namespace ql::base
