#pragma once

namespace ql {

// Signal payload: the 3D world finished loading.
struct WorldLoaded {};

}  // namespace ql
