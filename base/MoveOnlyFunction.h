#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ql::base {

template <class Signature>
class MoveOnlyFunction;

namespace detail {
// Throws NullReferenceException, as calling a null delegate does. Out of
// line so that this header needs none of the exception types.
[[noreturn]] void ThrowEmptyFunctionCall();
}  // namespace detail

// Owns one callable that is handed over rather than shared: posted work,
// continuations, callbacks. Targets of up to InlineSize bytes whose move
// cannot throw live inside the object, so handing such work over allocates
// nothing; larger, over-aligned or throwing-move targets live on the heap,
// and moving the function then moves only the pointer. Moving never throws.
//
// Unlike std::function it accepts move-only targets (a captured unique_ptr
// or coroutine handle owner) and cannot be copied. Calling an empty one
// throws NullReferenceException. A null function pointer, an empty
// std::function or anything else that compares equal to nullptr makes an
// empty function, so `if (callback)` keeps working on converted values.
template <class R, class... Args>
class MoveOnlyFunction<R(Args...)> {
public:
    static constexpr std::size_t InlineSize = 64;
    static constexpr std::size_t InlineAlignment = alignof(std::max_align_t);

    // Whether a target of type F is stored inside the object.
    template <class F>
    static constexpr bool StoresInline =
        sizeof(F) <= InlineSize && alignof(F) <= InlineAlignment && std::is_nothrow_move_constructible_v<F>;

    MoveOnlyFunction() noexcept = default;
    MoveOnlyFunction(std::nullptr_t) noexcept {}

    template <class F, class D = std::decay_t<F>>
        requires(!std::is_same_v<D, MoveOnlyFunction> && std::is_constructible_v<D, F> &&
                 std::is_invocable_r_v<R, D&, Args...>)
    MoveOnlyFunction(F&& target) {
        if constexpr (requires(const D& d) { d == nullptr; }) {
            if (target == nullptr) return;
        }
        // The whole buffer is written once, so that moving can copy all of
        // it as one block of known size (cheaper than copying the target's
        // own size) without reading bytes the target never wrote.
        std::memset(_storage, 0, InlineSize);
        if constexpr (StoresInline<D>) {
            ::new (static_cast<void*>(_storage)) D(std::forward<F>(target));
        } else {
            D* owned = new D(std::forward<F>(target));
            ::new (static_cast<void*>(_storage)) D*(owned);
        }
        _ops = &OpsFor<D>::value;
    }

    MoveOnlyFunction(MoveOnlyFunction&& other) noexcept { TakeFrom(other); }

    // The old target is destroyed after the new one is in place, so a
    // destructor that reaches back into this function finds it valid.
    MoveOnlyFunction& operator=(MoveOnlyFunction&& other) noexcept {
        if (this != &other) {
            MoveOnlyFunction old(std::move(*this));
            TakeFrom(other);
        }
        return *this;
    }

    MoveOnlyFunction& operator=(std::nullptr_t) noexcept {
        MoveOnlyFunction old(std::move(*this));
        return *this;
    }

    template <class F>
        requires std::is_constructible_v<MoveOnlyFunction, F&&>
    MoveOnlyFunction& operator=(F&& target) {
        return *this = MoveOnlyFunction(std::forward<F>(target));
    }

    MoveOnlyFunction(const MoveOnlyFunction&) = delete;
    MoveOnlyFunction& operator=(const MoveOnlyFunction&) = delete;

    ~MoveOnlyFunction() {
        if (_ops && _ops->destroy) _ops->destroy(_storage);
    }

    explicit operator bool() const noexcept { return _ops != nullptr; }
    friend bool operator==(const MoveOnlyFunction& f, std::nullptr_t) noexcept { return !f; }

    // The target may change its own state (a mutable lambda), so calling
    // needs a non-const function.
    R operator()(Args... args) {
        if (!_ops) detail::ThrowEmptyFunctionCall();
        return _ops->invoke(_storage, std::forward<Args>(args)...);
    }

    void swap(MoveOnlyFunction& other) noexcept {
        if (this == &other) return;
        MoveOnlyFunction held(std::move(other));
        other.TakeFrom(*this);
        TakeFrom(held);
    }
    friend void swap(MoveOnlyFunction& a, MoveOnlyFunction& b) noexcept { a.swap(b); }

private:
    struct Ops {
        R (*invoke)(void* storage, Args&&... args);
        // Moves the target from src to the empty dst and ends it in src;
        // null when copying the buffer does that (trivially copyable inline
        // targets, and the pointer to a heap one).
        void (*relocate)(void* dst, void* src) noexcept;
        // Null when nothing needs to run.
        void (*destroy)(void* storage) noexcept;
    };

    template <class D>
    struct OpsFor {
        static D& Target(void* storage) noexcept {
            if constexpr (StoresInline<D>)
                return *std::launder(static_cast<D*>(storage));
            else
                return **std::launder(static_cast<D**>(storage));
        }
        static R Invoke(void* storage, Args&&... args) {
            if constexpr (std::is_void_v<R>)
                Target(storage)(std::forward<Args>(args)...);
            else
                return Target(storage)(std::forward<Args>(args)...);
        }
        static void Relocate(void* dst, void* src) noexcept {
            D& from = Target(src);
            ::new (dst) D(std::move(from));
            from.~D();
        }
        static void Destroy(void* storage) noexcept {
            if constexpr (StoresInline<D>)
                Target(storage).~D();
            else
                delete &Target(storage);
        }

        static constexpr Ops Make() noexcept {
            if constexpr (!StoresInline<D>)
                return {&Invoke, nullptr, &Destroy};
            else if constexpr (std::is_trivially_copyable_v<D>)
                return {&Invoke, nullptr, nullptr};
            else
                return {&Invoke, &Relocate, &Destroy};
        }
        static constexpr Ops value = Make();
    };

    void TakeFrom(MoveOnlyFunction& other) noexcept {
        _ops = other._ops;
        if (!_ops) return;
        if (_ops->relocate)
            _ops->relocate(_storage, other._storage);
        else
            std::memcpy(_storage, other._storage, InlineSize);
        other._ops = nullptr;
    }

    // The table first: a small target then shares its cache line.
    const Ops* _ops = nullptr;
    alignas(InlineAlignment) unsigned char _storage[InlineSize];
};

}  // namespace ql::base
