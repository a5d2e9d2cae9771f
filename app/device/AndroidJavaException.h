#pragma once

#include "base/Exceptions.h"

namespace ql::engine {

// A failure on the Java side of the bridge (a missing class, method or
// field, a result of the wrong type, or an exception a scripted method
// throws), passed to the caller.
QL_DECLARE_EXCEPTION(AndroidJavaException, base::Exception, "A Java exception was thrown.")

}  // namespace ql::engine
