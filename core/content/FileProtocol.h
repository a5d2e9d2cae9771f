#pragma once

#include <cstdint>

namespace ql {

// Where a virtual path lives once parsed: on disk, or as an entry of the
// built-in archive.
enum class FileProtocol : int32_t {
    None = 0,
    Builtin = 1,
};

}  // namespace ql
