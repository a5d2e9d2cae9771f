#pragma once

#include "base/Delegate.h"

namespace ql {

// A listener of the signal bus: takes the payload by value. Listeners made
// from the same method of the same receiver compare equal, which is how a
// listener is removed by binding it again.
template <class TSignal>
using SignalDelegate = base::Delegate<void(TSignal)>;

}  // namespace ql
