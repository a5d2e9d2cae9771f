#pragma once

#include <cstdint>

namespace ql {

// Signal payload: progress of the world download, in bytes.
struct WorldDownloadProgress {
    const std::uint64_t TotalSize = 0;
    const std::uint64_t BytesRead = 0;
};

}  // namespace ql
