#pragma once

#include <functional>

namespace ql {

// Called once the popup a command opened has closed.
using PopupClosedCallback = std::function<void()>;

// Asked before a full-screen view or modal closes; false keeps it open.
using ShouldCloseCallback = std::function<bool()>;

}  // namespace ql
