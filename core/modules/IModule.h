#pragma once

#include <memory>

#include "base/TaskFwd.h"

namespace ql {

class AsyncContext;

// The load and unload steps of a module. Every concrete module implements
// it beside deriving from Module<T>; the two steps may be private, since the
// module system calls them through this interface. Both run on the main
// thread.
class IModule {
public:
    virtual ~IModule() = default;

    // Subscribes to signals and server messages, reads settings and starts
    // the module's work. Fields marked for injection are already set, and
    // modules bound earlier can be looked up.
    virtual base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) = 0;

    virtual void Unload() = 0;
};

}  // namespace ql
