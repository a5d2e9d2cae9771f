#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "base/Exceptions.h"
#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/ModuleInjector.h"
#include "engine/ScriptableObject.h"

namespace ql {

class AsyncContext;
class ModuleLoader;

template <class T = void>
class Module;

// A long-lived service of the client, loaded by ModuleLoader. Module<> is
// the base of every module and the entry point of lookups:
// `Module<>::Get<IFileManager>()` returns the module registered under that
// exact type. Concrete modules derive from Module<T> (T being the module
// class itself) and implement IModule.
//
// Lifetime: modules are engine assets, created as std::shared_ptr (e.g.
// ScriptableObject::CreateInstance) and held by their loader, by the
// registry while registered and by the lookup cache once found, so a module
// that was looked up lives for the whole process; the same objects are
// bound again after a restart.
//
// Threading: binding and unbinding run on the main thread; lookups may come
// from any thread.
template <>
class Module<void> : public engine::ScriptableObject {
public:
    ~Module() override = default;

    // Makes the module the single instance of its class, fills its marked
    // fields, registers it under its types and runs its load step.
    base::Task<> BindAsync(std::shared_ptr<AsyncContext> ctx);
    virtual void Unbind() = 0;

    // The group the module's assets are kept under; a few asset-holding
    // modules answer another.
    virtual std::string Category() const { return "Managers"; }

    // The module registered under exactly T; throws InvalidOperationException
    // when there is none.
    template <class T>
    static std::shared_ptr<T> Get() {
        std::shared_ptr<T> module = ModuleInjector::Find<T>();
        if (!module)
            throw base::InvalidOperationException("Module of type '" + base::DemangledName(typeid(T)) +
                                                  "' was not found");
        return module;
    }

    // The same lookup without the exception; a miss sets module to null.
    template <class T>
    static bool TryGet(std::shared_ptr<T>& module) {
        module = ModuleInjector::Find<T>();
        return static_cast<bool>(module);
    }

protected:
    Module() = default;

    // The steps of binding before the load step; returns the module whose
    // load step runs.
    virtual std::shared_ptr<IModule> BindInstance() = 0;

private:
    friend class ModuleLoader;

    // Set by the loader before it binds the module, cleared before it
    // unbinds it.
    bool _shouldUnload = false;
};

// The base of the concrete module class T. Binding makes the module the
// single Instance of T, fills its marked fields, registers it under its
// types and runs its load step; unbinding reverses that.
//
// Threading: Instance may be read from any thread; Bind and Unbind run on
// the main thread.
template <class T>
class Module : public Module<void> {
public:
    // The bound module of class T, or null when not bound.
    static std::shared_ptr<T> Instance() {
        std::lock_guard lock(_instanceMutex);
        return _instance;
    }

    // Set as soon as binding starts, so also while the load step runs and
    // after a failed load step.
    static bool IsLoaded() { return Instance() != nullptr; }

    void Unbind() override {
        std::shared_ptr<T> instance = Instance();
        if (!instance)
            return;
        ModuleInjector::UnregisterModule(instance);
        static_cast<IModule&>(*instance).Unload();
        SetInstance(nullptr);
    }

    // The asset's name.
    std::string ToString() const { return Name(); }

protected:
    Module() = default;

private:
    std::shared_ptr<IModule> BindInstance() override {
        static_assert(std::is_base_of_v<Module<T>, T> && std::is_base_of_v<IModule, T>,
                      "a module class derives from Module<itself> and implements IModule");
        std::shared_ptr<T> self = std::static_pointer_cast<T>(shared_from_this());
        SetInstance(self);
        // The fields of T and of its bases up to Module<T> are filled, those
        // of Module<> are not.
        ModuleInjector::Inject(self.get(), &typeid(Module<void>));
        ModuleInjector::RegisterModule(self);
        return self;
    }

    static void SetInstance(std::shared_ptr<T> instance) {
        std::lock_guard lock(_instanceMutex);
        _instance.swap(instance);
    }

    static inline std::mutex _instanceMutex;
    static inline std::shared_ptr<T> _instance;
};

}  // namespace ql
