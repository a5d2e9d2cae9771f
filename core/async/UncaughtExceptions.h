#pragma once

#include <algorithm>
#include <exception>
#include <typeinfo>
#include <vector>

#include "base/Delegate.h"

namespace ql {

// A handler of exceptions of exactly TException that nobody caught; returns
// true when it took care of the exception.
template <class TException>
using UncaughtExceptionHandler = base::Delegate<bool(const TException&)>;

// The last say over an exception that nobody caught: code that ends a failed
// context, handles server messages or runs app commands offers it here and
// logs it only when no handler takes it.
//
// Handlers are registered per exact exception type: an exception is offered
// only to the handlers of its own dynamic type, never to those of a base
// type. They are asked newest first, and the first that returns true ends
// the search. A handler's exception is not caught here.
//
// Threading: none; registration and HandleException belong to the main
// thread. Lifetime: a type's entry, made on its first registration call,
// stays for the whole run, also when its list becomes empty.
class UncaughtExceptions {
public:
    template <class T>
    static void AddHandler(UncaughtExceptionHandler<T> callback) {
        Handlers<T>::List().push_back(std::move(callback));
    }

    // Removes the first registration equal to callback (same receiver and
    // method, or a copy of the same functor); nothing when none is.
    template <class T>
    static void RemoveHandler(const UncaughtExceptionHandler<T>& callback) {
        auto& list = Handlers<T>::List();
        auto it = std::find(list.begin(), list.end(), callback);
        if (it != list.end())
            list.erase(it);
    }

    template <class T>
    static void RemoveAllHandlers() {
        Handlers<T>::List().clear();
    }

    // Offers e to the handlers of its exact type; false when there are none
    // or none took it (and for a null e).
    static bool HandleException(const std::exception_ptr& e);

    // Whether the exact type has an entry, that is, was ever registered for.
    static bool HasEntry(const std::type_info& type);

private:
    using DispatchFunction = bool (*)(const std::exception_ptr&);
    static void AddEntry(const std::type_info& type, DispatchFunction dispatch);

    template <class T>
    struct Handlers {
        static std::vector<UncaughtExceptionHandler<T>>& List() {
            static std::vector<UncaughtExceptionHandler<T>>& list = Create();
            return list;
        }

        static std::vector<UncaughtExceptionHandler<T>>& Create() {
            AddEntry(typeid(T), &Invoke);
            // Never destroyed: a handler may be asked during static destruction.
            return *new std::vector<UncaughtExceptionHandler<T>>();
        }

        static bool Invoke(const std::exception_ptr& e) {
            try {
                std::rethrow_exception(e);
            } catch (const T& exception) {
                // A copy, so a handler may remove itself or others meanwhile.
                const auto handlers = List();
                for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
                    if ((*it)(exception))
                        return true;
                return false;
            }
        }
    };
};

}  // namespace ql
