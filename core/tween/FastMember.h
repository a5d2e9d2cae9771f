#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/reflection/BindingFlags.h"
#include "base/reflection/MemberRegistry.h"

namespace ql::tweening::internals {

// Prepared access to one named property or field of T whose value type is
// V, resolved once through the member registry: from T up through its base
// types, at each level a property (which then needs both accessors) before
// a field, the most derived level first. Members of another value type do
// not match. Failures are base::InvalidOperationException. Afterwards each
// read or write is one call of a prepared accessor. A null target throws
// base::NullReferenceException. Main thread only, like its targets.
template <class T, class V>
class FastMember {
public:
    using GetValueDelegate = std::function<V(T*)>;
    using SetValueDelegate = std::function<void(T*, const V&)>;

    static constexpr base::BindingFlags kDefaultFlags =
        base::BindingFlags::Instance | base::BindingFlags::Public | base::BindingFlags::NonPublic;

    explicit FastMember(const std::string& memberName, base::BindingFlags flags = kDefaultFlags) {
        std::vector<base::TypeMembers::Upcast> path;
        for (const base::TypeMembers* type = &base::MemberRegistry::Of<T>(); type;) {
            if (const base::MemberInfo* property = type->Find(memberName, base::MemberKind::Property, flags);
                property && property->template Accessor<V>()) {
                const auto* accessor = property->template Accessor<V>();
                if (!accessor->get)
                    throw base::InvalidOperationException("GetValue method missing for " + property->name);
                if (!accessor->set)
                    throw base::InvalidOperationException("SetValue method missing for " + property->name);
                Bind(accessor, path);
                return;
            }
            if (const base::MemberInfo* field =
                    type->Find(memberName, base::MemberKind::Field, flags | base::BindingFlags::NonPublic);
                field && field->template Accessor<V>()) {
                Bind(field->template Accessor<V>(), path);
                return;
            }
            if (!type->BaseType())
                break;
            path.push_back(type->ToBase());
            type = type->BaseType();
        }
        throw base::InvalidOperationException("The type `" + base::MemberRegistry::Of<T>().ShortName() +
                                              "` does not contain a property or field named `" + memberName +
                                              "` that matches the binding flags.");
    }

    V GetValue(T* target) const {
        if (!target)
            throw base::NullReferenceException();
        return _getValue(target);
    }
    void SetValue(T* target, const V& value) const {
        if (!target)
            throw base::NullReferenceException();
        _setValue(target, value);
    }

private:
    // The registry's accessors live for the process, so holding them by
    // pointer is safe.
    void Bind(const base::MemberAccessor<V>* accessor, const std::vector<base::TypeMembers::Upcast>& path) {
        if (path.empty()) {
            _getValue = [accessor](T* t) { return accessor->get(t); };
            _setValue = [accessor](T* t, const V& v) { accessor->set(t, v); };
            return;
        }
        _getValue = [accessor, path](T* t) {
            void* p = t;
            for (auto up : path)
                p = up(p);
            return accessor->get(p);
        };
        _setValue = [accessor, path](T* t, const V& v) {
            void* p = t;
            for (auto up : path)
                p = up(p);
            accessor->set(p, v);
        };
    }

    SetValueDelegate _setValue;
    GetValueDelegate _getValue;
};

}  // namespace ql::tweening::internals
