/*
 * Converts between RgbaImage and PNG bytes through libpng's simplified API, which reports failure
 * by return value. Encoding signals failure with an empty vector, decoding with false.
 */
#include "tests/support/PngImage.h"

#include <cstring>
#include <fstream>
#include <string>

#include <png.h>

namespace ql::test {

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // With a null buffer libpng only works out the size, so the image is compressed once to
    // measure and once to write.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

// A false result can leave the image with the new width and height but its old pixels.
bool DecodePng(const std::vector<uint8_t>& bytes, RgbaImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return false;
    // Set between begin and finish, this makes libpng convert other colour types to four bytes a
    // pixel.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // At the limit the pixels take 16384 * 16384 * 4 bytes, which is 1 GiB. Leaving before
    // finish_read means the reader's state must be freed here.
    if (png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        return false;
    }
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
}

std::filesystem::path SavePng(const RgbaImage& image, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::current_path() / "test-output";
    std::filesystem::create_directories(dir);
    const auto path = dir / (name + ".png");
    const auto bytes = EncodePng(image);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace ql::test
