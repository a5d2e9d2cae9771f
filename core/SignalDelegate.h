#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "base/Delegate.h"

namespace ql {

namespace detail {
template <class T>
inline constexpr bool kIsBaseDelegate = false;
template <class Sig>
inline constexpr bool kIsBaseDelegate<base::Delegate<Sig>> = true;
}  // namespace detail

// A listener of the signal bus: takes the payload by const reference, so
// every listener of a dispatch sees the dispatcher's object itself and none
// can change what the next one sees.
//
// Identity is that of base::Delegate: listeners made from the same method of
// the same receiver compare equal, which is how a listener is removed by
// binding it again; a free function equals any listener of the same
// function; a lambda or other functor equals only its own copies.
//
// The receiver and method are held inside the delegate, so a call is one
// indirect call into a small thunk and from there into the method, with
// nothing between them to fetch from elsewhere: a dispatch walks a
// contiguous list of these.
template <class TSignal>
class SignalDelegate {
public:
    SignalDelegate() = default;
    SignalDelegate(std::nullptr_t) {}

    SignalDelegate(void (*fn)(const TSignal&)) {
        if (!fn)
            return;
        Store(fn);
        _call = &CallFunction;
    }

    template <class T>
    SignalDelegate(T* receiver, void (T::*method)(const TSignal&)) : _target(receiver) {
        Store(method);
        _call = &CallMethod<T, decltype(method)>;
    }

    template <class T>
    SignalDelegate(const T* receiver, void (T::*method)(const TSignal&) const) : _target(receiver) {
        Store(method);
        _call = &CallMethod<const T, decltype(method)>;
    }

    // A functor is copied with the delegate, as std::function copies it;
    // the copies keep the identity of the one they came from.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, SignalDelegate> && !detail::kIsBaseDelegate<D> &&
                                       std::is_class_v<D> && std::is_invocable_r_v<void, D&, const TSignal&>>>
    SignalDelegate(F&& f) : _id(NextFunctorId()) {
        if constexpr (kInline<D>) {
            ::new (static_cast<void*>(_storage)) D(std::forward<F>(f));
            _call = &CallInline<D>;
        } else {
            _heap = new D(std::forward<F>(f));
            _ops = &kHeapOps<D>;
            _call = &CallHeap<D>;
        }
    }

    // The method is known at compile time, so the thunk calls it directly
    // and a dispatch makes one indirect call per listener, as for a lambda.
    // The method is still stored, so this equals a delegate bound the
    // run-time way and either removes the other.
    template <auto Method, class T>
    static SignalDelegate BindKnown(T* receiver) {
        SignalDelegate d;
        d._target = receiver;
        d.Store(Method);
        d._call = &CallKnownMethod<T, Method>;
        return d;
    }

    // A base::Delegate would be taken for a functor and lose its identity:
    // removing it by binding it again would silently find nothing.
    template <class Sig>
    SignalDelegate(const base::Delegate<Sig>&) = delete;

    SignalDelegate(const SignalDelegate& other)
        : _call(other._call), _target(other._target), _ops(other._ops), _id(other._id) {
        std::memcpy(_storage, other._storage, sizeof(_storage));
        if (_ops)
            _heap = _ops->clone(other._heap);
    }
    SignalDelegate(SignalDelegate&& other) noexcept
        : _call(other._call), _target(other._target), _heap(other._heap), _ops(other._ops), _id(other._id) {
        std::memcpy(_storage, other._storage, sizeof(_storage));
        other._heap = nullptr;
        other._ops = nullptr;
    }
    SignalDelegate& operator=(SignalDelegate other) noexcept {
        Swap(other);
        return *this;
    }
    ~SignalDelegate() {
        if (_ops)
            _ops->destroy(_heap);
    }

    void operator()(const TSignal& signal) const { _call(*this, signal); }

    explicit operator bool() const noexcept { return _call != nullptr; }

    friend bool operator==(const SignalDelegate& a, const SignalDelegate& b) noexcept {
        if (!a._call || !b._call)
            return !a._call && !b._call;
        if (a._id || b._id)
            return a._id == b._id;
        return a._target == b._target && std::memcmp(a._storage, b._storage, sizeof(a._storage)) == 0;
    }

private:
    using Call = void (*)(const SignalDelegate&, const TSignal&);
    struct HeapOps {
        void* (*clone)(const void*);
        void (*destroy)(void*) noexcept;
    };

    // Small functors that copy as bytes (lambdas capturing a pointer or
    // two) live inside the delegate: a call then reads nothing elsewhere.
    template <class D>
    static constexpr bool kInline = sizeof(D) <= 16 && alignof(D) <= alignof(void*) &&
                                    std::is_trivially_copyable_v<D> &&
                                    std::is_trivially_destructible_v<D>;
    template <class D>
    static constexpr HeapOps kHeapOps{
        [](const void* f) -> void* { return new D(*static_cast<const D*>(f)); },
        [](void* f) noexcept { delete static_cast<D*>(f); },
    };

    static std::uintptr_t NextFunctorId() {
        static std::atomic<std::uintptr_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    template <class M>
    void Store(M m) {
        static_assert(sizeof(M) <= sizeof(_storage));
        std::memcpy(_storage, &m, sizeof(M));
    }
    template <class M>
    M Load() const {
        M m;
        std::memcpy(&m, _storage, sizeof(M));
        return m;
    }

    void Swap(SignalDelegate& other) noexcept {
        std::swap(_call, other._call);
        std::swap(_target, other._target);
        unsigned char storage[sizeof(_storage)];
        std::memcpy(storage, _storage, sizeof(storage));
        std::memcpy(_storage, other._storage, sizeof(storage));
        std::memcpy(other._storage, storage, sizeof(storage));
        std::swap(_heap, other._heap);
        std::swap(_ops, other._ops);
        std::swap(_id, other._id);
    }

    static void CallFunction(const SignalDelegate& d, const TSignal& signal) {
        d.Load<void (*)(const TSignal&)>()(signal);
    }
    template <class T, class M>
    static void CallMethod(const SignalDelegate& d, const TSignal& signal) {
        (static_cast<T*>(const_cast<void*>(d._target))->*d.Load<M>())(signal);
    }
    template <class T, auto Method>
    static void CallKnownMethod(const SignalDelegate& d, const TSignal& signal) {
        (static_cast<T*>(const_cast<void*>(d._target))->*Method)(signal);
    }
    // Like std::function, a const call may run a functor that changes itself.
    template <class D>
    static void CallInline(const SignalDelegate& d, const TSignal& signal) {
        (*std::launder(reinterpret_cast<D*>(const_cast<unsigned char*>(d._storage))))(signal);
    }
    template <class D>
    static void CallHeap(const SignalDelegate& d, const TSignal& signal) {
        (*static_cast<D*>(d._heap))(signal);
    }

    Call _call = nullptr;
    const void* _target = nullptr;                // the receiver of a bound method
    alignas(void*) unsigned char _storage[16]{};  // a method, a function or a small functor
    void* _heap = nullptr;                        // a functor too large or too complex for _storage
    const HeapOps* _ops = nullptr;
    std::uintptr_t _id = 0;  // a functor's identity, shared by its copies
};

// Binds a method as a listener: Signal<>::AddListener(Bind(this, &Screen::OnRoomUnloaded)).
template <class T, class TSignal>
SignalDelegate<TSignal> Bind(T* receiver, void (T::*method)(const TSignal&)) {
    return SignalDelegate<TSignal>(receiver, method);
}

template <class T, class TSignal>
SignalDelegate<TSignal> Bind(const T* receiver, void (T::*method)(const TSignal&) const) {
    return SignalDelegate<TSignal>(receiver, method);
}

namespace detail {
template <class M>
struct ListenerMethod;
template <class T, class TSignal>
struct ListenerMethod<void (T::*)(const TSignal&)> {
    using Signal = TSignal;
};
template <class T, class TSignal>
struct ListenerMethod<void (T::*)(const TSignal&) const> {
    using Signal = TSignal;
};
}  // namespace detail

// The faster form for a method named where it is bound:
// Signal<>::AddListener(Bind<&Screen::OnRoomUnloaded>(this)).
template <auto Method, class T>
SignalDelegate<typename detail::ListenerMethod<decltype(Method)>::Signal> Bind(T* receiver) {
    return SignalDelegate<typename detail::ListenerMethod<decltype(Method)>::Signal>::template BindKnown<Method>(
        receiver);
}

}  // namespace ql
