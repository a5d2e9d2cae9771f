#pragma once

namespace ql {

// Signal payload: the graphics quality or the render scale changed.
struct PerformanceSettingChanged {};

}  // namespace ql
