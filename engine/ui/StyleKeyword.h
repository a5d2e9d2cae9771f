#pragma once

namespace ql::engine {

// Whether a UI style value holds an explicit value (Undefined) or one of the
// style keywords.
enum class StyleKeyword : int { Undefined = 0, Null = 1, Auto = 2, None = 3, Initial = 4 };

}  // namespace ql::engine
