/*
 * Sorts and reports exceptions for the task templates, whose final step ends a task cancelled or
 * faulted accordingly.
 */
#include "base/Task.h"

namespace ql::base::detail {

bool IsCancellationException(const std::exception_ptr& error) noexcept {
    if (!error) return false;
    try {
        // An exception_ptr exposes no type, so rethrowing lets the handler match, derived classes
        // included.
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

void ReportFinalizationError(const std::exception_ptr& error) noexcept {
    std::fprintf(stderr, "Exception while completing a task: %s: %s\n", ExceptionTypeName(error).c_str(),
                 ExceptionMessage(error).c_str());
}

}  // namespace ql::base::detail
