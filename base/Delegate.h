#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ql::base {

template <class Sig>
class Delegate;

// A callable with identity, as the managed platform's delegates have: two
// delegates made from the same method of the same receiver compare equal, so
// code can remove a listener by binding it again. A free function equals any
// delegate of the same function; a lambda or other functor equals only its
// own copies. Invocation costs what a std::function call costs.
template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    Delegate(R (*fn)(Args...)) : _fn(fn) {
        static_assert(sizeof(fn) <= sizeof(_method));
        std::memcpy(_method.data(), &fn, sizeof(fn));
    }

    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                       std::is_class_v<std::decay_t<F>> &&
                                       std::is_invocable_r_v<R, F&, Args...>>>
    Delegate(F&& f) : _fn(std::forward<F>(f)), _token(std::make_shared<char>()) {
        _target = _token.get();
    }

    template <class T>
    Delegate(T* receiver, R (T::*method)(Args...))
        : _fn([receiver, method](Args... args) -> R { return (receiver->*method)(std::forward<Args>(args)...); }),
          _target(receiver) {
        static_assert(sizeof(method) <= sizeof(_method));
        std::memcpy(_method.data(), &method, sizeof(method));
    }

    template <class T>
    Delegate(const T* receiver, R (T::*method)(Args...) const)
        : _fn([receiver, method](Args... args) -> R { return (receiver->*method)(std::forward<Args>(args)...); }),
          _target(receiver) {
        static_assert(sizeof(method) <= sizeof(_method));
        std::memcpy(_method.data(), &method, sizeof(method));
    }

    R operator()(Args... args) const { return _fn(std::forward<Args>(args)...); }

    explicit operator bool() const noexcept { return static_cast<bool>(_fn); }

    // The receiver of a bound method; the identity token of a functor; null
    // for a free function.
    const void* Target() const noexcept { return _target; }

    friend bool operator==(const Delegate& a, const Delegate& b) noexcept {
        if (!a._fn || !b._fn) return !a._fn && !b._fn;
        return a._target == b._target && a._method == b._method;
    }

private:
    std::function<R(Args...)> _fn;
    const void* _target = nullptr;
    std::array<unsigned char, 16> _method{};
    std::shared_ptr<char> _token;
};

template <class T, class R, class... Args>
Delegate<R(Args...)> Bind(T* receiver, R (T::*method)(Args...)) {
    return Delegate<R(Args...)>(receiver, method);
}

template <class T, class R, class... Args>
Delegate<R(Args...)> Bind(const T* receiver, R (T::*method)(Args...) const) {
    return Delegate<R(Args...)>(receiver, method);
}

}  // namespace ql::base
