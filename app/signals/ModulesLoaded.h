#pragma once

namespace ql {

// Signal payload: all modules have been loaded.
struct ModulesLoaded {};

}  // namespace ql
