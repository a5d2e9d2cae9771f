#pragma once

namespace ql {

// The result of an asynchronous operation that has no value.
struct VoidResult {
    friend constexpr bool operator==(VoidResult, VoidResult) noexcept { return true; }
};

}  // namespace ql
