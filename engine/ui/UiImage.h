#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql::engine {

// Straight-alpha RGBA pixels, rows top to bottom: what a panel draws.
struct UiImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Writes a PNG at compression level 1 (drawing-speed, not size); false
    // when the file cannot be written.
    bool SaveAsPng(const std::string& path) const;
};

}  // namespace ql::engine
