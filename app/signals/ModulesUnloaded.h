#pragma once

namespace ql {

// Signal payload: all modules have been unloaded.
struct ModulesUnloaded {};

}  // namespace ql
