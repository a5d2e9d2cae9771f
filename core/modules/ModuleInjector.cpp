/*
 * Maps exact types to bound modules for the templates in the header, which pass in type_info
 * objects and void pointers. A successful lookup that gets past the per-type cache fills it under
 * the registry's lock and leaves a callback that can clear it. Injection walks the class
 * descriptors upwards and reads the map directly, without touching those caches. Modules taken out
 * of the map are carried in locals, so that they are released after the lock.
 */
#include "core/modules/ModuleInjector.h"

#include <mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "base/Exceptions.h"
#include "engine/Debug.h"

namespace ql {

namespace {

// The module pointer is already adjusted to the type used as its key, so it may be cast back to
// that type only. These addresses can differ for one module with several bases, so owner
// identifies whose entry it is.
struct Entry {
    std::shared_ptr<void> module;
    const IModule* owner;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::type_index, Entry> modules;
    std::vector<std::function<std::shared_ptr<void>()>> cacheResets;
};

Registry& TheRegistry() {
    // Never destroyed: lookups from other threads may still run while the
    // process exits.
    static Registry* registry = new Registry();
    return *registry;
}

// The class name without its namespaces ("ql::FileManager" gives
// "FileManager"), as messages name the class being walked.
std::string ShortName(const std::type_info& type) {
    std::string full = base::DemangledName(type);
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
        if (c == '<' || c == '(')
            ++depth;
        if (c == '>' || c == ')')
            --depth;
        // Only a "::" outside brackets counts. In "ql::Box<ql::Item>" the one at index 2 sets
        // start to 4, the one inside the brackets is met at depth 1, and the result is
        // "Box<ql::Item>".
        if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':')
            start = i + 2;
    }
    return full.substr(start);
}

}  // namespace

std::shared_ptr<void> ModuleInjector::FindAndCache(const std::type_info& type, const CacheFill& fill) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.modules.find(std::type_index(type));
    if (it == registry.modules.end())
        return nullptr;
    // The function is empty when another thread filled the cache first, so a filled cache leaves
    // just one callback.
    if (auto clear = fill(it->second.module))
        registry.cacheResets.push_back(std::move(clear));
    return it->second.module;
}

void ModuleInjector::RegisterTypes(const IModule* owner, std::vector<detail::ModuleRegistration> types) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto& registration : types) {
        auto [it, added] = registry.modules.try_emplace(std::type_index(*registration.Type),
                                                        Entry{registration.Module, owner});
        if (!added)
            throw base::ArgumentException("An item with the same key has already been added. Key: " +
                                          base::DemangledName(*registration.Type));
    }
}

void ModuleInjector::UnregisterTypes(const IModule* owner,
                                     const std::vector<detail::ModuleRegistration>& types) {
    std::vector<std::shared_ptr<void>> released;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        for (const auto& registration : types) {
            auto it = registry.modules.find(std::type_index(*registration.Type));
            if (it == registry.modules.end() || it->second.owner != owner)
                continue;
            // Moved out first, so that erase cannot run a module's destructor under the lock; a
            // destructor using the registry would block on it.
            released.push_back(std::move(it->second.module));
            registry.modules.erase(it);
        }
    }
    // A module whose last reference was the registry is destroyed here,
    // outside the lock.
}

void ModuleInjector::InjectFields(const detail::InjectionClass& start, void* owner,
                                  const std::type_info* stopAtType) {
    Registry& registry = TheRegistry();
    for (const detail::InjectionClass* cls = &start; cls;) {
        if (stopAtType && *cls->Type == *stopAtType)
            break;
        for (const auto& field : cls->Fields) {
            if (field.Access == FieldAccess::Public)
                continue;
            std::shared_ptr<void> module;
            {
                // Locked per field, so that Set and the logging run unlocked.
                std::lock_guard lock(registry.mutex);
                auto it = registry.modules.find(std::type_index(*field.DeclaredType));
                if (it != registry.modules.end())
                    module = it->second.module;
            }
            if (module) {
                field.Set(owner, module.get());
            } else if (!field.Attribute.AllowNull) {
                engine::Debug::LogError("No module of type '" + base::DemangledName(*field.DeclaredType) +
                                        "' found to inject into field '" + ShortName(*cls->Type) + "." +
                                        std::string(field.Name) + "'");
            }
        }
        // Base can describe a class above BaseType. If the walk must stop at B, and B merely
        // inherits InjectFields from A, the next descriptor is A's and the test at the top of the
        // loop would miss B.
        if (!cls->Base || (stopAtType && cls->BaseType && *cls->BaseType == *stopAtType))
            break;
        owner = cls->ToBase(owner);
        cls = cls->Base;
    }
}

void ModuleInjector::ResetForTests() {
    // The modules are released after the lock is left.
    std::unordered_map<std::type_index, Entry> modules;
    // Locals are destroyed in reverse order, so both containers must stay declared above the lock.
    std::vector<std::shared_ptr<void>> cached;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    modules.swap(registry.modules);
    for (auto& clear : registry.cacheResets)
        cached.push_back(clear());
    registry.cacheResets.clear();
}

}  // namespace ql
