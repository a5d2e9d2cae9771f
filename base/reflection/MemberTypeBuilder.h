#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/reflection/TypeMembers.h"

namespace ql::base {

class MemberRegistry;

// Fills the TypeMembers of T. A type takes part in member access by name by
// declaring, in its own namespace,
//     void RegisterMembers(base::MemberTypeBuilder<T>& type);
// and defining it beside its code: it names the base type (if that one has
// members too) and each property and field that code may reach by name.
template <class T>
class MemberTypeBuilder {
public:
    // Links the base type B, whose own members are registered the same way.
    template <class B>
    MemberTypeBuilder& Base();

    template <class V, class Get, class Set>
    MemberTypeBuilder& Property(std::string name, Get get, Set set, bool isPublic = true) {
        auto accessor = std::make_shared<MemberAccessor<V>>();
        accessor->get = [get](void* p) -> V { return get(*static_cast<T*>(p)); };
        accessor->set = [set](void* p, const V& v) { set(*static_cast<T*>(p), v); };
        return Add<V>(std::move(name), MemberKind::Property, isPublic, std::move(accessor));
    }
    template <class V, class Get>
    MemberTypeBuilder& ReadOnlyProperty(std::string name, Get get, bool isPublic = true) {
        auto accessor = std::make_shared<MemberAccessor<V>>();
        accessor->get = [get](void* p) -> V { return get(*static_cast<T*>(p)); };
        return Add<V>(std::move(name), MemberKind::Property, isPublic, std::move(accessor));
    }
    template <class V, class Set>
    MemberTypeBuilder& WriteOnlyProperty(std::string name, Set set, bool isPublic = true) {
        auto accessor = std::make_shared<MemberAccessor<V>>();
        accessor->set = [set](void* p, const V& v) { set(*static_cast<T*>(p), v); };
        return Add<V>(std::move(name), MemberKind::Property, isPublic, std::move(accessor));
    }
    template <class V>
    MemberTypeBuilder& Field(std::string name, V T::*field, bool isPublic = true) {
        auto accessor = std::make_shared<MemberAccessor<V>>();
        accessor->get = [field](void* p) -> V { return static_cast<T*>(p)->*field; };
        accessor->set = [field](void* p, const V& v) { static_cast<T*>(p)->*field = v; };
        return Add<V>(std::move(name), MemberKind::Field, isPublic, std::move(accessor));
    }

private:
    friend class MemberRegistry;
    explicit MemberTypeBuilder(TypeMembers& members) : _members(members) {}

    template <class V>
    MemberTypeBuilder& Add(std::string name, MemberKind kind, bool isPublic,
                           std::shared_ptr<MemberAccessor<V>> accessor) {
        MemberInfo info;
        info.name = std::move(name);
        info.kind = kind;
        info.isPublic = isPublic;
        info.valueType = typeid(V);
        info.accessor = std::move(accessor);
        _members._members.push_back(std::move(info));
        return *this;
    }

    TypeMembers& _members;
};

}  // namespace ql::base
