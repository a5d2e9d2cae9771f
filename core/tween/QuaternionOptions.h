#pragma once

#include <cstdint>

namespace ql::tweening {

// Options of quaternion tweens: none so far.
enum class QuaternionOptions : std::int32_t {
    None = 0,
};

}  // namespace ql::tweening
