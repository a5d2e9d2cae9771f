#pragma once

#include <cstdint>

namespace ql {

// The platform's own numbers.
enum class NativeApplicationState : std::int32_t;

// Signal payload: the platform reported a new application state.
struct NativeApplicationStateChanged {
    NativeApplicationState State{};
};

}  // namespace ql
