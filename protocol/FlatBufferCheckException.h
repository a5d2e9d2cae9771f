#pragma once

#include "base/Exceptions.h"

namespace ql {

// A FlatBuffers builder or accessor refused an operation: a required field
// missing when a table was ended, an index past the end of a vector, a
// builder used out of order. The builder that threw is left mid-message and
// must not be reused before it is cleared.
QL_DECLARE_EXCEPTION(FlatBufferCheckException, base::InvalidOperationException, "A FlatBuffers check failed.")

}  // namespace ql
