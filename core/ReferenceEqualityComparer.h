#pragma once

#include <cstddef>
#include <functional>

namespace ql {

// Equality by object identity for maps and sets keyed by object pointers:
// two pointers are equal only when they point at the same object (or are
// both null), whatever the objects' own equality says. The hash is the
// object's own hash (std::hash of the object), 0 for null, so it agrees with
// that identity. Serves as both the hasher and the key comparer of an
// unordered container. Stateless; Instance() is safe from any thread.
template <class T>
class ReferenceEqualityComparer {
public:
    static const ReferenceEqualityComparer& Instance() {
        static const ReferenceEqualityComparer instance;
        return instance;
    }

    bool Equals(const T* x, const T* y) const { return x == y; }
    size_t GetHashCode(const T* obj) const { return obj ? std::hash<T>{}(*obj) : 0; }

    bool operator()(const T* x, const T* y) const { return Equals(x, y); }
    size_t operator()(const T* obj) const { return GetHashCode(obj); }
};

}  // namespace ql
