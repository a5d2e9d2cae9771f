#pragma once

#include <memory>
#include <type_traits>

#include "engine/Object.h"

namespace ql::engine {

// An engine object that is an asset rather than part of the scene: owned by
// whoever holds it, destroyed like any object (it then reads as dead).
// Main thread only.
class ScriptableObject : public Object {
public:
    template <class T>
    static std::shared_ptr<T> CreateInstance() {
        static_assert(std::is_base_of_v<ScriptableObject, T>, "CreateInstance takes a ScriptableObject type");
        return std::make_shared<T>();
    }

protected:
    ScriptableObject() = default;
};

}  // namespace ql::engine
