#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/imaging/Encoding.h"
#include "base/TaskFwd.h"

namespace ql {

// Re-encodes an image file (PNG or WebP) into a compact format before it is
// uploaded, scaled down so that its larger side is at most maxSize (-1 for
// no limit). The native result is copied and released exactly once, on
// success and on failure. Encode touches no shared state and may run on any
// thread; EncodeAsync runs it on a worker thread.
class ImageUtils {
public:
    // Throws InvalidDataException "Image is null or empty" for fewer than
    // four bytes, and "Failed to encode image: bytes:… fourcc:…: maxSize:…
    // encoding:…" when the library cannot encode it.
    static std::vector<uint8_t> Encode(std::span<const uint8_t> image, Encoding encoding = Encoding::WebP,
                                       int maxSize = -1);
    static base::Task<std::vector<uint8_t>> EncodeAsync(std::vector<uint8_t> image,
                                                        Encoding encoding = Encoding::WebP, int maxSize = -1);
};

}  // namespace ql
