#include "core/modules/Module.h"

#include "base/Task.h"

namespace ql {

base::Task<> Module<void>::BindAsync(std::shared_ptr<AsyncContext> ctx) {
    // Held by the frame so the module outlives its own load step.
    std::shared_ptr<IModule> self = BindInstance();
    co_await self->LoadAsync(std::move(ctx));
}

}  // namespace ql
