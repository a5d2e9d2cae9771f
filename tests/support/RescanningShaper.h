#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql::test {

// The native library's shaping as it was first written: ICU shapes the
// letters, then each line is reversed by user-perceived characters with tags
// kept whole, searching for the next '<' from every cluster (quadratic in the
// line). Kept as the reference the linear reversal must match byte for byte
// and as the baseline its benchmark runs against.
std::optional<std::u16string> ShapeByRescanning(std::u16string_view text);

}  // namespace ql::test
