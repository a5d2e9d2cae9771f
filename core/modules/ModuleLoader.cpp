/*
 * Flattens a tree of loaders into one ordered module list, binds that list front to back and later
 * unbinds it back to front. Only the loader that was called changes its loaded flags; sub-loaders
 * just contribute their lists. What an unload has to undo is recorded in each module's
 * _shouldUnload, so it also works after a load that was cut short. Subscribers to the unloading
 * event are shared by all loaders.
 */
#include "core/modules/ModuleLoader.h"

#include <algorithm>
#include <mutex>

#include "base/Task.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "engine/Debug.h"

namespace ql {

namespace {

struct UnloadingEvent {
    std::mutex mutex;
    std::vector<ModuleLoader::UnloadingHandler> handlers;
};

UnloadingEvent& Unloading() {
    static UnloadingEvent* event = new UnloadingEvent();
    return *event;
}

}  // namespace

ModuleLoader::ModuleLoader(LoaderList loaders, ModuleList modules)
    : _loaders(std::move(loaders)), _modules(std::move(modules)) {}

std::shared_ptr<ModuleLoader> ModuleLoader::CreateInstance(LoaderList loaders, ModuleList modules) {
    return std::make_shared<ModuleLoader>(std::move(loaders), std::move(modules));
}

ModuleLoader::ModuleList ModuleLoader::GetAllModules() const {
    ModuleList modules;
    CollectModules(modules);
    return modules;
}

// With a sub-loader holding x1 and x2 and an own module m, the list is x1, x2, m. The loaders must
// not form a cycle, or the recursion would not end.
void ModuleLoader::CollectModules(ModuleList& into) const {
    for (const auto& loader : _loaders) {
        // Sub-loader entries must be present; a missing one holds no modules.
        if (loader)
            loader->CollectModules(into);
    }
    for (const auto& module : _modules) {
        if (engine::Object::IsAlive(module))
            into.push_back(module);
    }
}

base::Task<> ModuleLoader::LoadModulesAsync(std::shared_ptr<AsyncContext> ctx) {
    // The frame holds the loader: the caller may drop it while a load step
    // is pending.
    auto self = std::static_pointer_cast<ModuleLoader>(shared_from_this());
    if (_isLoaded)
        co_return;
    // A copy, so that SetModules during a pending bind does not disturb the loop.
    const ModuleList modules = GetAllModules();
    try {
        for (const auto& module : modules) {
            try {
                // Set before the bind, so that a module whose bind fails halfway is unbound later
                // too.
                module->_shouldUnload = true;
                co_await module->BindAsync(ctx);
                _partiallyLoaded = true;
                // Without a current context there is nothing to be cancelled.
                if (auto current = AsyncContext::Current())
                    current->ThrowIfCancelled();
            } catch (const AsyncCancelException&) {
                // Without this clause the general one below would log the cancellation and loading
                // would go on.
                throw;
            } catch (...) {
                engine::Debug::LogException(std::current_exception());
            }
        }
        _partiallyLoaded = false;
    } catch (...) {
        // A cancelled load counts as loaded, so UnloadModules will undo the modules bound so far.
        _isLoaded = true;
        throw;
    }
    _isLoaded = true;
}

void ModuleLoader::UnloadModules() {
    if (!_isLoaded && !_partiallyLoaded)
        return;
    _partiallyLoaded = false;

    std::vector<UnloadingHandler> handlers;
    {
        auto& event = Unloading();
        std::lock_guard lock(event.mutex);
        // Handlers run from a copy, since one that adds or removes a subscription takes this same
        // lock.
        handlers = event.handlers;
    }
    for (const auto& handler : handlers)
        handler(*this);

    ModuleList modules = GetAllModules();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        Module<>& module = **it;
        // If loading A, B, C was cancelled after B, C is unflagged and skipped, then B and A are
        // unbound. Liveness is tested again because an earlier Unbind may have destroyed this
        // module.
        if (!module.IsAlive() || !module._shouldUnload)
            continue;
        module._shouldUnload = false;
        try {
            module.Unbind();
        } catch (...) {
            engine::Debug::LogException(std::current_exception());
        }
    }
    _isLoaded = false;
}

void ModuleLoader::AddUnloading(UnloadingHandler handler) {
    auto& event = Unloading();
    std::lock_guard lock(event.mutex);
    event.handlers.push_back(std::move(handler));
}

void ModuleLoader::RemoveUnloading(const UnloadingHandler& handler) {
    auto& event = Unloading();
    std::lock_guard lock(event.mutex);
    // Like removing a delegate: the most recently added equal handler goes.
    auto it = std::find(event.handlers.rbegin(), event.handlers.rend(), handler);
    // A reverse iterator's base() is one past its element, hence the step. Removing A from [A, B,
    // A] erases index 2.
    if (it != event.handlers.rend())
        event.handlers.erase(std::next(it).base());
}

}  // namespace ql
