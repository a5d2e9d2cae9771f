#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ql::test {

// Straight-alpha RGBA pixels, rows top to bottom, to and from PNG bytes, for
// fixtures made in a test and for saving images a person should look at.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> EncodePng(const RgbaImage& image);
bool DecodePng(const std::vector<uint8_t>& bytes, RgbaImage& image);
// Writes the image to <build>/test-output/<name>.png and returns the path.
std::filesystem::path SavePng(const RgbaImage& image, const std::string& name);

}  // namespace ql::test
