#pragma once

#include <cmath>
#include <limits>

namespace ql::tweening::detail {

// Truncation toward zero into an integer type, saturating at its ends
// (NaN gives 0): a plain conversion of an out-of-range float is undefined,
// and eased values may overshoot far past the ends.
template <class I, class F>
I Truncate(F x) {
    if (std::isnan(x))
        return 0;
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
    if (x <= lo)
        return std::numeric_limits<I>::min();
    if (x >= hi)
        return std::numeric_limits<I>::max();
    return static_cast<I>(x);
}

}  // namespace ql::tweening::detail
