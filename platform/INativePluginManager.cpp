/*
 * Gives the store-country query its default answer, a task from FromResult holding no value,
 * defined here because the header sees only the task's forward declaration.
 */
#include "platform/INativePluginManager.h"

#include "base/Task.h"

namespace ql {

base::Task<std::optional<std::string>> INativePluginManager::StoreCountryCodeAsync() const {
    return base::Task<std::optional<std::string>>::FromResult(std::nullopt);
}

}  // namespace ql
