#pragma once

namespace ql {

// The light or dark look the user chose; stored by member name. None (an
// empty or unreadable setting) behaves like System.
enum class Appearance : int { None = 0, System = 1, Dark = 2, Light = 3 };

}  // namespace ql
