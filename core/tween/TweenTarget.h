#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>

#include "engine/Object.h"

namespace ql::tweening {

// The object a tween animates or waits on, as the tween library sees it:
// its address, its static type and, for engine objects and objects given by
// shared pointer, a weak link that tells whether it is gone.
//
// Identity (stopping by target) compares the address of the complete
// object. As<T>() gives the target as a T when it was given as exactly a T,
// or when both are engine objects and it is one (checked by dynamic cast);
// otherwise null. A target given by plain pointer that is no engine object
// must outlive its tweens (stop them first). Main thread only.
class TweenTarget {
public:
    TweenTarget() = default;
    TweenTarget(std::nullptr_t) {}

    template <class T>
    TweenTarget(T* target) : _ptr(const_cast<std::remove_const_t<T>*>(target)), _type(&typeid(T)) {
        if (!target) {
            _type = nullptr;
            return;
        }
        if constexpr (std::is_polymorphic_v<T>) {
            _identity = dynamic_cast<const void*>(target);
        } else {
            _identity = target;
        }
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            _object = const_cast<engine::Object*>(static_cast<const engine::Object*>(target));
            _life = _object->weak_from_this();
            _tracked = true;
        }
    }

    template <class T>
    TweenTarget(const std::shared_ptr<T>& target) : TweenTarget(target.get()) {
        if (target) {
            _life = std::weak_ptr<const void>(target);
            _tracked = true;
        }
    }

    explicit operator bool() const noexcept { return _ptr != nullptr; }
    const void* Identity() const noexcept { return _identity; }

    // The engine object, when the target is one and still in memory.
    engine::Object* AsObject() const noexcept { return _object && !_life.expired() ? _object : nullptr; }

    // An engine object that was destroyed, or a target given by shared
    // pointer whose last owner let go of it.
    bool IsDestroyed() const noexcept {
        if (!_tracked)
            return false;
        if (_life.expired())
            return true;
        return _object && !_object->IsAlive();
    }

    template <class T>
    T* As() const noexcept {
        if (!_ptr || (_tracked && _life.expired()))
            return nullptr;
        if (*_type == typeid(T))
            return static_cast<T*>(_ptr);
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            if (_object)
                return dynamic_cast<T*>(_object);
        }
        return nullptr;
    }

    friend bool operator==(const TweenTarget& a, const TweenTarget& b) noexcept {
        return a._identity == b._identity;
    }

private:
    void* _ptr = nullptr;
    const void* _identity = nullptr;
    const std::type_info* _type = nullptr;
    engine::Object* _object = nullptr;
    std::weak_ptr<const void> _life;
    bool _tracked = false;
};

}  // namespace ql::tweening
