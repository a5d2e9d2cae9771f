/*
 * Compares a drawn picture with a stored PNG, pixel by pixel, and reports through the running
 * test. The stored file is found by name under the source folder, decoded and held against the
 * drawing. A few differing pixels are let through; more than that saves both the drawing and a
 * picture of the differences.
 */
#include "tests/engine/ui/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/PngImage.h"

namespace ql::test {

namespace {
std::filesystem::path GoldenPath(const std::string& name) {
    return std::filesystem::path(QL_SOURCE_DIR) / "tests/engine/ui/golden" / (name + ".png");
}

}  // namespace

void ExpectMatchesGolden(const engine::UiImage& actual, const std::string& name, int tolerance, int maxBad) {
    RgbaImage got{actual.width, actual.height, actual.rgba};
    // After an update the normal path goes on, so the file just written is read back and compared
    // too.
    if (std::getenv("QL_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(GoldenPath(name).parent_path());
        ASSERT_TRUE(actual.SaveAsPng(GoldenPath(name).string()));
    }
    std::ifstream in(GoldenPath(name), std::ios::binary);
    ASSERT_TRUE(in) << "missing golden " << GoldenPath(name);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    RgbaImage want;
    ASSERT_TRUE(DecodePng(bytes, want));
    // The loop indexes both pictures with one counter, so the sizes must agree first. A failed
    // ASSERT leaves this function only; the calling test goes on.
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    RgbaImage diff{got.width, got.height, std::vector<uint8_t>(got.pixels.size(), 0)};
    int bad = 0;
    for (size_t i = 0; i < got.pixels.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(got.pixels[i + c]) - int(want.pixels[i + c])));
        // A pixel counts once, by its worst channel, alpha included: at tolerance 8 a difference
        // of 8 passes and 9 does not.
        if (worst > tolerance)
            ++bad;
        // Differences show as red on opaque black, four times as strong: 9 becomes 36, and from 64
        // on it is full red.
        diff.pixels[i] = static_cast<uint8_t>(std::min(255, worst * 4));
        diff.pixels[i + 3] = 255;
    }
    if (bad > maxBad) {
        const auto a = SavePng(got, name + "-actual");
        const auto d = SavePng(diff, name + "-diff");
        ADD_FAILURE() << bad << " pixels differ from " << GoldenPath(name) << "; see " << a << " and " << d;
    }
}

}  // namespace ql::test
