#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/modules/InjectableFields.h"
#include "core/modules/ModuleInterfaces.h"

namespace ql {

class IModule;

// The process-wide registry of bound modules, keyed by the exact types they
// are registered under, and the injection of marked fields.
//
// Threading: registration and unregistration happen on the main thread while
// modules load and unload; lookups may come from any thread and take the
// registry's lock until the per-type cache is set, after which they read it
// without a lock. Injection runs on its caller's thread (the main thread for
// modules and views). No caller code runs under the lock.
//
// Lifetime: the registry holds a strong reference to every module under each
// of its types while it is registered. The per-type cache holds the module
// that the first successful lookup of a type found, for the rest of the
// process and also after the module was unregistered, so a module once
// looked up lives until the process ends. ResetForTests drops both, so test
// suites that share one process stay independent.
class ModuleInjector {
public:
    // Fills the fields of *obj marked for injection, walking from the class
    // T up through the bases each class names, and stopping before
    // stopAtType (with none, the walk goes to the top). The walk starts at
    // the static type T: a base class that injects on behalf of its concrete
    // class passes it down as that class. A missing module is logged as an
    // error unless the field allows absence; injection never throws for it.
    template <class T>
    static void Inject(T* obj, const std::type_info* stopAtType = nullptr) {
        if (!obj)
            return;
        if (stopAtType && *stopAtType == typeid(T))
            return;
        if constexpr (detail::DeclaresInjectableFields<T>) {
            using A = detail::InjectableClassOf<T>;
            InjectFields(T::InjectFields(), static_cast<A*>(obj), stopAtType);
        }
    }

    // Adds the module under each of its registration types, in order. A type
    // that is already registered throws ArgumentException; the types added
    // before it stay registered.
    template <class T>
    static void RegisterModule(const std::shared_ptr<T>& module) {
        RegisterTypes(static_cast<const IModule*>(module.get()), detail::RegistrationTypes(module));
    }

    // Removes the module's registration types, but only where they still
    // name this module: a module whose registration failed on a duplicate
    // type must not take the other module's registration with it.
    template <class T>
    static void UnregisterModule(const std::shared_ptr<T>& module) {
        UnregisterTypes(static_cast<const IModule*>(module.get()), detail::RegistrationTypes(module));
    }

    // The module registered under exactly T. The first success is cached for
    // T for the rest of the process; a miss is not remembered.
    template <class T>
    static std::shared_ptr<T> Find() {
        using Cache = LookupCache<T>;
        if (Cache::isSet.load(std::memory_order_acquire))
            return Cache::module;
        std::shared_ptr<void> found = FindAndCache(typeid(T), [](const std::shared_ptr<void>& module) {
            std::function<std::shared_ptr<void>()> clear;
            // Another thread may have filled it since the check above; the
            // module of a set cache is never written again.
            if (Cache::isSet.load(std::memory_order_relaxed))
                return clear;
            Cache::module = std::static_pointer_cast<T>(module);
            Cache::isSet.store(true, std::memory_order_release);
            clear = []() -> std::shared_ptr<void> {
                Cache::isSet.store(false, std::memory_order_relaxed);
                return std::move(Cache::module);
            };
            return clear;
        });
        return std::static_pointer_cast<T>(found);
    }

    // Empties the registry and every per-type cache. For tests only, with no
    // lookup running on another thread.
    static void ResetForTests();

private:
    template <class T>
    struct LookupCache {
        static inline std::atomic<bool> isSet{false};
        static inline std::shared_ptr<T> module;
    };

    // Called under the lock when a type is found; fills the cache unless it
    // is already set, and then returns how to clear it again (the clearing
    // hands back the cached module, to be released outside the lock).
    using CacheClear = std::function<std::shared_ptr<void>()>;
    using CacheFill = std::function<CacheClear(const std::shared_ptr<void>&)>;

    static std::shared_ptr<void> FindAndCache(const std::type_info& type, const CacheFill& fill);
    static void RegisterTypes(const IModule* owner, std::vector<detail::ModuleRegistration> types);
    static void UnregisterTypes(const IModule* owner, const std::vector<detail::ModuleRegistration>& types);
    static void InjectFields(const detail::InjectionClass& cls, void* owner,
                             const std::type_info* stopAtType);
};

}  // namespace ql
