#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

#include "native/NativeImage.h"
#include "tests/support/PngImage.h"

// librsvg keeps the value of every internal entity a document declares
// until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:xmlParseEntityValue\n";
}

namespace ql {
namespace {

test::RgbaImage Gradient(int width, int height) {
    test::RgbaImage image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = 128;
            p[3] = 255;
        }
    return image;
}

class NativeImageTests : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(NativeImageLiveObjects(), 0) << "every object is freed"; }
};

TEST_F(NativeImageTests, EncodesPngToWebpWithinTheMaximumSide) {
    const auto png = test::EncodePng(Gradient(64, 32));
    struct Case {
        int maxSize, width, height;
    };
    for (const Case& c : {Case{16, 16, 8}, Case{-1, 64, 32}, Case{100, 64, 32}, Case{1, 1, 1}}) {
        EncodedImage* result = EncodeImage(png.data(), static_cast<uint32_t>(png.size()), c.maxSize, 0);
        ASSERT_NE(result, nullptr) << c.maxSize;
        EXPECT_EQ(result->encoding, NATIVE_ENCODING_WEBP);
        int width = 0, height = 0;
        EXPECT_TRUE(WebPGetInfo(result->data, result->size, &width, &height));
        EXPECT_EQ(width, c.width) << c.maxSize;
        EXPECT_EQ(height, c.height) << c.maxSize;
        EncodeFree(result);
    }
    EncodeFree(nullptr);
}

TEST_F(NativeImageTests, WebpInputIsReencoded) {
    const auto png = test::EncodePng(Gradient(40, 40));
    EncodedImage* first = EncodeImage(png.data(), static_cast<uint32_t>(png.size()), -1, 0);
    ASSERT_NE(first, nullptr);
    EncodedImage* second = EncodeImage(first->data, first->size, 10, 0);
    ASSERT_NE(second, nullptr);
    int width = 0, height = 0;
    EXPECT_TRUE(WebPGetInfo(second->data, second->size, &width, &height));
    EXPECT_EQ(width, 10);
    EncodeFree(second);
    EncodeFree(first);
}

TEST_F(NativeImageTests, RefusesGarbageAndOversizedHeaders) {
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(EncodeImage(junk, sizeof junk, -1, 0), nullptr);
    EXPECT_EQ(EncodeImage(nullptr, 0, -1, 0), nullptr);
    auto png = test::EncodePng(Gradient(4, 4));
    EXPECT_EQ(EncodeImage(png.data(), static_cast<uint32_t>(png.size()), -1, 7), nullptr)
        << "unknown encoding";

    // A header that claims 100000 x 100000 pixels: refused before any pixel
    // memory is taken (ASan would report the 40 GB request otherwise).
    png[16] = 0x00;
    png[17] = 0x01;
    png[18] = 0x86;
    png[19] = 0xA0;
    png[20] = 0x00;
    png[21] = 0x01;
    png[22] = 0x86;
    png[23] = 0xA0;
    // The header chunk's checksum is made right, so only the size is at fault.
    const uLong crc = crc32(0, &png[12], 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    test::RgbaImage probe;
    EXPECT_FALSE(test::DecodePng(png, probe)) << "the helper caps sizes too";
    ASSERT_EQ(probe.width, 100000) << "libpng itself accepts the header";
    EXPECT_EQ(EncodeImage(png.data(), static_cast<uint32_t>(png.size()), -1, 0), nullptr);
}

// A lossless WebP of one colour whose header claims width x height: libwebp
// encodes a small square, whose single-symbol codes take no bits a pixel, so
// the same stream decodes at any size once the header's 14-bit sides are
// rewritten. A few dozen bytes for tens of megapixels.
std::vector<uint8_t> ClaimingLosslessWebp(int width, int height) {
    const std::vector<uint8_t> square(8 * 8 * 4, 0x80);
    uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(square.data(), 8, 8, 8 * 4, &encoded);
    std::vector<uint8_t> bytes(encoded, encoded + size);
    WebPFree(encoded);
    // RIFF header, "VP8L", chunk size, then the signature byte 0x2f.
    EXPECT_TRUE(bytes.size() > 25 && std::memcmp(&bytes[12], "VP8L", 4) == 0 && bytes[20] == 0x2f);
    const uint32_t sides = static_cast<uint32_t>(width - 1) | (static_cast<uint32_t>(height - 1) << 14);
    uint32_t bits = static_cast<uint32_t>(bytes[21]) | (static_cast<uint32_t>(bytes[22]) << 8) |
                    (static_cast<uint32_t>(bytes[23]) << 16) | (static_cast<uint32_t>(bytes[24]) << 24);
    bits = (bits & ~((1u << 28) - 1)) | sides;
    for (int i = 0; i < 4; ++i)
        bytes[21 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return bytes;
}

// A 64-megapixel lossless WebP of a few dozen bytes is inside the pixel cap,
// but decoding and encoding it took seconds and a gigabyte: refused from its
// header against the call's memory budget, whatever size is asked for. The
// budget counts the encoded size, so a picture too big to re-encode whole is
// still taken when it is shrunk.
TEST_F(NativeImageTests, EncodingIsRefusedBeyondTheMemoryBudget) {
    // The claimed stream is real: at a size the budget allows it decodes to
    // its one colour.
    const auto small = ClaimingLosslessWebp(300, 200);
    std::vector<uint8_t> rgba(300 * 200 * 4);
    ASSERT_NE(WebPDecodeRGBAInto(small.data(), small.size(), rgba.data(), rgba.size(), 300 * 4), nullptr);
    EXPECT_EQ(rgba[(199 * 300 + 299) * 4 + 2], 0x80);

    const auto huge = ClaimingLosslessWebp(8192, 8192);
    int width = 0, height = 0;
    ASSERT_TRUE(WebPGetInfo(huge.data(), huge.size(), &width, &height));
    ASSERT_EQ(static_cast<int64_t>(width) * height, NATIVE_IMAGE_MAX_PIXELS);
    EXPECT_LT(huge.size(), 64u);
    for (int maxSize : {-1, 0, 960, 212, 1}) {
        EncodedImage* result = EncodeImage(huge.data(), static_cast<uint32_t>(huge.size()), maxSize, 0);
        EXPECT_EQ(result, nullptr) << maxSize;
        EncodeFree(result);
    }

    const auto wide = ClaimingLosslessWebp(4096, 1600);
    EncodedImage* whole = EncodeImage(wide.data(), static_cast<uint32_t>(wide.size()), -1, 0);
    EXPECT_EQ(whole, nullptr) << "the whole picture is over the budget";
    EncodeFree(whole);
    EncodedImage* thumbnail = EncodeImage(wide.data(), static_cast<uint32_t>(wide.size()), 212, 0);
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_TRUE(WebPGetInfo(thumbnail->data, thumbnail->size, &width, &height));
    EXPECT_EQ(width, 212);
    EXPECT_EQ(height, 83);
    EncodeFree(thumbnail);
}

constexpr const char* kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">)"
    R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)";

TEST_F(NativeImageTests, SvgLoadsWithBoundsAndRenders) {
    SvgRect rect{};
    int32_t estimated = 0;
    SvgDocument* doc = SvgLoad(kSquare, &rect, &estimated, false);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(rect.width, 20);
    EXPECT_EQ(rect.height, 10);
    EXPECT_GT(estimated, 20 * 10 * 4);
    EXPECT_FALSE(SvgIsLegacy(doc));

    std::vector<uint8_t> rgba(40 * 20 * 4);
    ASSERT_TRUE(SvgRender(doc, 40, 20, rgba.data()));
    const uint8_t* left = &rgba[(10 * 40 + 5) * 4];
    const uint8_t* right = &rgba[(10 * 40 + 30) * 4];
    EXPECT_EQ((std::vector<int>{left[0], left[1], left[2], left[3]}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(right[3], 0) << "outside the square stays clear";
    EXPECT_FALSE(SvgRender(doc, 0, 20, rgba.data()));
    SvgFree(doc);
    SvgFree(nullptr);
}

TEST_F(NativeImageTests, LegacyRendererDrawsHardEdges) {
    constexpr const char* circle =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><circle cx="16" cy="16" r="11" fill="#fff"/></svg>)";
    auto partialAlphas = [&](bool legacy) {
        SvgRect rect{};
        int32_t estimated = 0;
        SvgDocument* doc = SvgLoad(circle, &rect, &estimated, legacy);
        EXPECT_NE(doc, nullptr);
        std::vector<uint8_t> rgba(32 * 32 * 4);
        EXPECT_TRUE(SvgRender(doc, 32, 32, rgba.data()));
        SvgFree(doc);
        int partial = 0;
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            partial += rgba[i] != 0 && rgba[i] != 255;
        return partial;
    };
    EXPECT_EQ(partialAlphas(true), 0);
    EXPECT_GT(partialAlphas(false), 0) << "the default renderer smooths the rim";
}

TEST_F(NativeImageTests, SvgRefusals) {
    SvgRect rect{1, 1, 1, 1};
    int32_t estimated = 5;
    for (const char* text : {"", "not svg at all", "<svg xmlns=\"http://www.w3.org/2000/svg\"",
                             R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="10"/>)",
                             R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"/>)"}) {
        EXPECT_EQ(SvgLoad(text, &rect, &estimated, true), nullptr) << text;
        EXPECT_EQ(estimated, 0);
        EXPECT_EQ(rect.width, 0);
    }
    EXPECT_EQ(SvgLoad(nullptr, &rect, &estimated, true), nullptr);
    std::string huge(NATIVE_SVG_MAX_TEXT + 1, ' ');
    EXPECT_EQ(SvgLoad(huge.c_str(), &rect, &estimated, true), nullptr);
}

// View boxes whose numbers do not fit the integer rectangle: each is refused
// at load, and a view box inside the caps still gives its origin.
TEST_F(NativeImageTests, SvgViewBoxOutsideTheCapsIsRefused) {
    auto document = [](const std::string& attributes) {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + attributes +
               R"(><rect width="1" height="1"/></svg>)";
    };
    for (const char* attributes :
         {R"(width="10" height="10" viewBox="3e9 0 10 10")", R"(width="10" height="10" viewBox="0 -3e9 10 10")",
          R"(viewBox="3e9 3e9 10 10")", R"(viewBox="0 0 3e9 10")", R"(viewBox="0 0 10 3e9")",
          R"(width="10" height="10" viewBox="-8193 0 10 10")", R"(viewBox="1e400 0 10 10")"}) {
        SvgRect rect{1, 1, 1, 1};
        int32_t estimated = 5;
        SvgDocument* doc = SvgLoad(document(attributes).c_str(), &rect, &estimated, false);
        EXPECT_EQ(doc, nullptr) << attributes << " gave x " << rect.x << " y " << rect.y;
        SvgFree(doc);
        EXPECT_EQ(rect.width, 0) << attributes;
        EXPECT_EQ(estimated, 0) << attributes;
    }
    SvgRect rect{};
    int32_t estimated = 0;
    SvgDocument* doc =
        SvgLoad(document(R"(width="16" height="8" viewBox="-8192 8192 32 16")").c_str(), &rect, &estimated, false);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ((std::vector<int>{rect.x, rect.y, rect.width, rect.height}), (std::vector<int>{-8192, 8192, 16, 8}));
    SvgFree(doc);
}

// Levels of groups, each holding `fanOut` uses of the level before, the
// first level holding `fanOut` squares; the document draws the last level.
std::string FanOutSvg(int levels, int fanOut, const char* hrefAttribute) {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                       R"( width="10" height="10"><defs><g id="l0">)";
    for (int i = 0; i < fanOut; ++i)
        text += R"(<rect width="1" height="1"/>)";
    text += "</g>";
    for (int level = 1; level < levels; ++level) {
        text += "<g id=\"l" + std::to_string(level) + "\">";
        for (int i = 0; i < fanOut; ++i)
            text += std::string("<use ") + hrefAttribute + "=\"#l" + std::to_string(level - 1) + "\"/>";
        text += "</g>";
    }
    return text + "</defs><use " + hrefAttribute + "=\"#l" + std::to_string(levels - 1) + "\"/></svg>";
}

// Uses that fan out ten to one expand to a hundred million elements from a
// few kilobytes: refused at load, before any drawing, with either spelling of
// the reference.
TEST_F(NativeImageTests, SvgWhoseUsesFanOutIsRefused) {
    for (const char* href : {"href", "xlink:href"}) {
        const std::string text = FanOutSvg(8, 10, href);
        ASSERT_LT(text.size(), 4096u);
        SvgRect rect{1, 1, 1, 1};
        int32_t estimated = 5;
        SvgDocument* doc = SvgLoad(text.c_str(), &rect, &estimated, false);
        EXPECT_EQ(doc, nullptr) << href;
        SvgFree(doc);
        EXPECT_EQ(estimated, 0);
        EXPECT_EQ(rect.width, 0);
    }
    // References ahead of their elements count the same: the levels here
    // come top down, each using the one after it.
    std::string forward = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><use href="#l5"/><defs>)";
    for (int level = 5; level > 0; --level) {
        forward += "<g id=\"l" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i)
            forward += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
        forward += "</g>";
    }
    forward += R"(<rect id="l0" width="1" height="1"/></defs></svg>)";
    SvgDocument* ahead = SvgLoad(forward.c_str(), nullptr, nullptr, false);
    EXPECT_EQ(ahead, nullptr);
    SvgFree(ahead);
}

// Entities in content are not expanded for the count, so a document that
// draws through them is refused, even one that would stay small.
TEST_F(NativeImageTests, SvgDrawingThroughEntitiesIsRefused) {
    SvgDocument* doc = SvgLoad(
        R"(<!DOCTYPE svg [<!ENTITY u "<use href='#a'/><use href='#a'/>">]>)"
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect id="a" width="1" height="1"/>&u;</svg>)",
        nullptr, nullptr, false);
    EXPECT_EQ(doc, nullptr);
    SvgFree(doc);
    // Entities in attributes (as drawing programs write the namespace) are
    // expanded by the parser and need no count of their own.
    SvgDocument* attribute = SvgLoad(
        R"(<!DOCTYPE svg [<!ENTITY ns "http://www.w3.org/2000/svg">]>)"
        R"(<svg xmlns="&ns;" width="4" height="4"><rect width="1" height="1"/></svg>)",
        nullptr, nullptr, false);
    EXPECT_NE(attribute, nullptr);
    SvgFree(attribute);
}

// The cap is on the count drawing walks: the root, a group of a hundred and
// 98 uses of it (each the use and the hundred again) make 9,999; one more
// use makes 10,100. Uses still draw what they refer to.
TEST_F(NativeImageTests, SvgUsesUpToTheElementCapLoadAndDraw) {
    auto document = [](int uses) {
        std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><g id="a">)";
        for (int i = 0; i < 99; ++i)
            text += R"(<rect width="2" height="2" fill="#00ff00"/>)";
        text += "</g>";
        for (int i = 0; i < uses; ++i)
            text += R"(<use href="#a" x="2" y="2"/>)";
        return text + "</svg>";
    };
    SvgDocument* over = SvgLoad(document(99).c_str(), nullptr, nullptr, false);
    EXPECT_EQ(over, nullptr);
    SvgFree(over);
    SvgRect rect{};
    int32_t estimated = 0;
    SvgDocument* doc = SvgLoad(document(98).c_str(), &rect, &estimated, false);
    ASSERT_NE(doc, nullptr);
    std::vector<uint8_t> rgba(4 * 4 * 4);
    ASSERT_TRUE(SvgRender(doc, 4, 4, rgba.data()));
    const uint8_t* used = &rgba[(3 * 4 + 3) * 4];
    EXPECT_EQ((std::vector<int>{used[0], used[1], used[2], used[3]}), (std::vector<int>{0, 255, 0, 255}));
    SvgFree(doc);

    // A use that refers to its own group is left to librsvg, as before.
    SvgDocument* cyclic = SvgLoad(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><g id="g"><use href="#g"/></g></svg>)",
        nullptr, nullptr, false);
    EXPECT_NE(cyclic, nullptr);
    SvgFree(cyclic);
}

}  // namespace
}  // namespace ql
