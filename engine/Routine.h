#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/IEnumerator.h"
#include "engine/YieldInstruction.h"

namespace ql::engine {

// A routine written as a C++ coroutine:
//
//   Routine Blink(Light* light) {
//       co_yield nullptr;                    // next frame
//       co_yield WaitForSeconds{0.5f};       // scaled seconds
//       co_yield waitForDone;                // a CustomYieldInstruction (lvalue: not copied)
//       co_yield otherCoroutine;             // std::shared_ptr<Coroutine>: until it ends
//   }
//
// The body does not start until the first MoveNext. A yielded temporary is
// moved into a shared copy; a yielded lvalue is referenced without taking
// ownership, so it must live until the routine resumes (a local of the
// routine body does). A yielded shared pointer is shared. An exception that
// leaves the body is rethrown from MoveNext. Move-only; destroying it
// destroys the coroutine frame. Not thread-safe; the engine steps routines on
// the main thread.
class Routine final : public IEnumerator {
public:
    struct promise_type {
        std::shared_ptr<YieldInstruction> current;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) noexcept {
            current.reset();
            return {};
        }

        template <class T>
            requires std::derived_from<std::remove_cvref_t<T>, YieldInstruction>
        std::suspend_always yield_value(T&& instruction) {
            if constexpr (std::is_lvalue_reference_v<T>) {
                // Aliasing with an empty owner: points at the object, owns nothing.
                // The engine only reads through it; a custom test may change its own state.
                auto* target = const_cast<std::remove_cvref_t<T>*>(&instruction);
                current = std::shared_ptr<YieldInstruction>(std::shared_ptr<void>(), target);
            } else {
                current = std::make_shared<std::remove_cvref_t<T>>(std::forward<T>(instruction));
            }
            return {};
        }

        template <class T>
            requires std::derived_from<T, YieldInstruction>
        std::suspend_always yield_value(std::shared_ptr<T> instruction) noexcept {
            current = std::move(instruction);
            return {};
        }
    };

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() override {
        if (_handle) _handle.destroy();
    }

    bool MoveNext() override {
        if (!_handle || _handle.done()) return false;
        _handle.promise().current.reset();
        _handle.resume();
        if (_handle.promise().error) {
            auto error = std::exchange(_handle.promise().error, nullptr);
            std::rethrow_exception(error);
        }
        return !_handle.done();
    }

    std::shared_ptr<YieldInstruction> Current() const override {
        return _handle ? _handle.promise().current : nullptr;
    }

private:
    explicit Routine(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    std::coroutine_handle<promise_type> _handle;
};

}  // namespace ql::engine
