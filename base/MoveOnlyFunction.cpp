/*
 * Keeps the throw for calling an empty function out of line.
 */
#include "base/MoveOnlyFunction.h"

#include "base/Exceptions.h"

namespace ql::base::detail {

void ThrowEmptyFunctionCall() { throw NullReferenceException(); }

}  // namespace ql::base::detail
