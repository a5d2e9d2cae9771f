#include "core/async/FunctionWorker.h"

#include <typeinfo>

#include "base/Exceptions.h"
#include "base/Task.h"

namespace ql {

namespace {

// Describes a function as its target type and method. A function object's
// method is its call operator; a plain function has no target object, so it
// is described by its own type.
std::string Describe(const FunctionWorker::Work& work) {
    const std::type_info& type = work.target_type();
    std::string name = base::DemangledName(type);
    if (name.find('(') != std::string::npos && name.find("lambda") == std::string::npos)
        return "static: " + name;
    return name + ": operator()";
}

}  // namespace

base::Task<> FunctionWorker::DoWork(Work work) { return Run(this, std::move(work)); }

base::Task<> FunctionWorker::Run(FunctionWorker* self, Work work) {
    {
        std::lock_guard lock(self->_mutex);
        self->_current = Describe(work);
    }
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(self->_mutex);
        self->_current.reset();
    }
    if (failure) std::rethrow_exception(failure);
}

std::optional<std::string> FunctionWorker::ToString() const {
    std::lock_guard lock(_mutex);
    return _current;
}

}  // namespace ql
