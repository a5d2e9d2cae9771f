#pragma once

#include <memory>
#include <vector>

#include "base/Delegate.h"
#include "base/TaskFwd.h"
#include "core/modules/Module.h"
#include "engine/ScriptableObject.h"

namespace ql {

class AsyncContext;

// Lists the modules of the client and binds them one after another at
// start-up, unbinding them in the reverse order at quit or restart. The
// load order is: the modules of each sub-loader in list order (recursively),
// then the loader's own modules in order; absent or destroyed entries are
// skipped.
//
// Threading: loading and unloading run on the main thread; the Unloading
// event may be subscribed to from any thread.
//
// Lifetime: the loader holds its sub-loaders and modules; the application's
// root object holds the loader. Modules outlive load and unload cycles.
class ModuleLoader : public engine::ScriptableObject {
public:
    using ModuleList = std::vector<std::shared_ptr<Module<>>>;
    using LoaderList = std::vector<std::shared_ptr<ModuleLoader>>;
    using UnloadingHandler = base::Delegate<void(ModuleLoader&)>;

    ModuleLoader() = default;
    ModuleLoader(LoaderList loaders, ModuleList modules);

    // A new loader made at run time with the two lists.
    static std::shared_ptr<ModuleLoader> CreateInstance(LoaderList loaders, ModuleList modules);

    // Binds every module of GetAllModules in order, each bind awaited before
    // the next starts. A module whose bind fails is logged and skipped; an
    // AsyncCancelException ends the loading after the current module and is
    // rethrown. IsLoaded is set at the end in every case. Returns at once
    // when already loaded.
    base::Task<> LoadModulesAsync(std::shared_ptr<AsyncContext> ctx);

    // Raises Unloading and unbinds the bound modules in the reverse of the
    // load order; an Unbind that throws is logged and the others go on.
    // Does nothing when the loader is neither loaded nor partly loaded.
    void UnloadModules();

    ModuleList GetAllModules() const;

    // The first module in load order that is a T.
    template <class T>
    bool TryGetModule(std::shared_ptr<T>& module) const {
        for (const auto& candidate : GetAllModules()) {
            if (auto typed = std::dynamic_pointer_cast<T>(candidate)) {
                module = std::move(typed);
                return true;
            }
        }
        module = nullptr;
        return false;
    }

    bool IsLoaded() const { return _isLoaded; }

    const ModuleList& Modules() const { return _modules; }
    void SetModules(ModuleList modules) { _modules = std::move(modules); }

    // Called by the engine when it enables the asset.
    void OnEnable() { _isLoaded = false; }

    // Raised at the start of an unload with the unloading loader. Handlers
    // run on the unloading thread, outside any lock.
    static void AddUnloading(UnloadingHandler handler);
    static void RemoveUnloading(const UnloadingHandler& handler);

private:
    void CollectModules(ModuleList& into) const;

    LoaderList _loaders;
    ModuleList _modules;
    bool _partiallyLoaded = false;
    bool _isLoaded = false;
};

}  // namespace ql
