/*
 * Checks image encoding and SVG loading through their public wrappers, on PNG bytes made in memory
 * and on short SVG strings. Encoded results are decoded again with libwebp to verify size and
 * colour, and the asynchronous variant is polled from the test thread. SVG documents own native
 * objects, so the tests follow a global live count. The fixture requires that count to be back at
 * zero after each test and resets the static renderer choice.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <webp/decode.h>

#include "app/imaging/ImageUtils.h"
#include "app/imaging/Svg.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "native/NativeImage.h"
#include "tests/support/PngImage.h"

namespace ql {
namespace {

// Every byte is 200, alpha included, so a sampled channel has a known value. The cast comes before
// the multiplications so that the size is computed in size_t and not in int.
std::vector<uint8_t> SolidPng(int width, int height) {
    test::RgbaImage image{width, height,
                          std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4, 200)};
    return test::EncodePng(image);
}

// Turns an InvalidDataException into its message for comparison. Other exception types pass
// through and fail the test, and "no error" makes a missing throw readable in the output.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const base::InvalidDataException& e) {
        return e.Message();
    }
    return "no error";
}

// Parameters by value or pointer: the coroutine outlives this call.
base::Task<std::vector<uint8_t>> EncodeAndRecordThread(std::vector<uint8_t> png, std::thread::id* worker) {
    // The coroutine resumes on the thread that finished the encoding, so the id stored next is the
    // worker's. It is written before co_return, hence before the task counts as completed and the
    // test reads it.
    auto bytes = co_await ImageUtils::EncodeAsync(std::move(png));
    *worker = std::this_thread::get_id();
    co_return bytes;
}

class ImagingTests : public ::testing::Test {
protected:
    void TearDown() override {
        Svg::Renderer = Svg::RendererType::Auto;
        EXPECT_EQ(NativeImageLiveObjects(), 0);
    }
};

// The longer side is brought down to the maximum and the other follows in proportion: 300 by 150
// with a limit of 212 gives 212 by 150 * 212 / 300 = 106.
TEST_F(ImagingTests, EncodeHonoursTheMaximumSize) {
    const auto webp = ImageUtils::Encode(SolidPng(300, 150), Encoding::WebP, 212);
    int width = 0, height = 0;
    uint8_t* decoded = WebPDecodeRGBA(webp.data(), webp.size(), &width, &height);
    ASSERT_NE(decoded, nullptr) << "the result decodes as WebP";
    EXPECT_EQ(width, 212);
    EXPECT_EQ(height, 106);
    // Samples the red byte at row 53, column 100, at four bytes per pixel. The tolerance of 3
    // allows for small changes from scaling and encoding.
    EXPECT_NEAR(decoded[(53 * 212 + 100) * 4], 200, 3) << "the picture survives the trip";
    // The buffer was allocated by libwebp and has to go back through its own release function.
    WebPFree(decoded);
}

TEST_F(ImagingTests, EncodeErrorsCarryTheirTexts) {
    EXPECT_EQ(ErrorOf([] { ImageUtils::Encode({}); }), "Image is null or empty");
    const std::vector<uint8_t> three{1, 2, 3};
    EXPECT_EQ(ErrorOf([&] { ImageUtils::Encode(three); }), "Image is null or empty");
    // A PNG signature with nothing usable behind it: long enough to pass the length check, yet
    // impossible to decode. The fourcc in the message is the first four bytes in hex, here
    // 89504E47.
    const std::vector<uint8_t> broken{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
    EXPECT_EQ(ErrorOf([&] { ImageUtils::Encode(broken, Encoding::WebP, 212); }),
              "Failed to encode image: bytes:12 fourcc:89504E47: maxSize:212 encoding:WebP");
    // The byte 0x0F must print as 0F, so this pins the zero padding. It also shows -1 as the
    // reported maximum when none is given.
    const std::vector<uint8_t> text{'a', 'b', 0xC3, 0x0F, 'x'};
    EXPECT_EQ(ErrorOf([&] { ImageUtils::Encode(text); }),
              "Failed to encode image: bytes:5 fourcc:6162C30F: maxSize:-1 encoding:WebP");
}

TEST_F(ImagingTests, EncodeAsyncRunsOffTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    auto task = EncodeAndRecordThread(SolidPng(8, 8), &worker);
    for (int i = 0; i < 5000 && !task.IsCompleted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_FALSE(task.Result().empty());
    EXPECT_NE(worker, caller);

    // Input that is too short must surface as a faulted task; an exception thrown directly by the
    // call would end the test here.
    auto failing = ImageUtils::EncodeAsync({1, 2});
    for (int i = 0; i < 5000 && !failing.IsCompleted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(failing.IsFaulted());
}

constexpr const char* kPlain = R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"/>)";
constexpr const char* kMarked =
    R"(<!--4.0--><svg xmlns="http://www.w3.org/2000/svg" width="12" height="8" viewBox="2 3 12 8"/>)";

// The cases fix an order of decision. An explicit legacy argument wins, then a renderer setting
// other than Auto. Auto looks at the text, where the leading 4.0 comment selects the newer
// renderer.
TEST_F(ImagingTests, SvgRendererChoice) {
    struct Case {
        Svg::RendererType renderer;
        const char* text;
        std::optional<bool> legacy;
        bool expected;
    };
    for (const Case& c : {
             Case{Svg::RendererType::Auto, kPlain, std::nullopt, true},
             Case{Svg::RendererType::Auto, kMarked, std::nullopt, false},
             Case{Svg::RendererType::Auto, kPlain, false, false},
             Case{Svg::RendererType::Auto, kMarked, true, true},
             Case{Svg::RendererType::Legacy, kMarked, std::nullopt, true},
             Case{Svg::RendererType::Default, kPlain, std::nullopt, false},
         }) {
        Svg::Renderer = c.renderer;
        Svg svg(c.text, "flag");
        Svg explicitSvg(c.text, std::nullopt, c.legacy);
        const bool chosen = c.legacy ? explicitSvg.IsLegacy() : svg.IsLegacy();
        EXPECT_EQ(chosen, c.expected) << static_cast<int>(c.renderer) << " " << c.text;
        // The native document must agree with the wrapper's own answer.
        EXPECT_EQ(SvgIsLegacy(c.legacy ? explicitSvg.ToIntPtr() : svg.ToIntPtr()), c.expected);
    }
}

TEST_F(ImagingTests, SvgBoundsAndSingleRelease) {
    Svg svg(kMarked, "crew-flag");
    EXPECT_EQ(svg.Rect().x, 2);
    EXPECT_EQ(svg.Rect().y, 3);
    EXPECT_EQ(svg.Rect().width, 12);
    EXPECT_EQ(svg.Rect().height, 8);
    EXPECT_GT(svg.EstimatedSizeInBytes(), 0);
    EXPECT_EQ(svg.Name(), "crew-flag");
    EXPECT_EQ(NativeImageLiveObjects(), 1);
    svg.Dispose();
    // A second Dispose has to be harmless; the handle is already null and the live count stays at
    // zero.
    svg.Dispose();
    EXPECT_EQ(svg.ToIntPtr(), nullptr);
    EXPECT_EQ(NativeImageLiveObjects(), 0);

    {
        Svg dropped(kPlain);
        EXPECT_EQ(NativeImageLiveObjects(), 1);
    }
    EXPECT_EQ(NativeImageLiveObjects(), 0) << "the destructor frees an undisposed document";

    // Two threads dispose one document at the same time, repeated to make an overlap more likely.
    // The count is read while raced is still in scope, so zero is the work of Dispose and not of
    // the destructor.
    for (int round = 0; round < 20; ++round) {
        Svg raced(kPlain);
        std::thread a([&] { raced.Dispose(); });
        std::thread b([&] { raced.Dispose(); });
        a.join();
        b.join();
        EXPECT_EQ(NativeImageLiveObjects(), 0);
    }
}

TEST_F(ImagingTests, SvgLoadFailureIsInvalidData) {
    EXPECT_THROW(Svg("<html/>"), base::InvalidDataException);
    EXPECT_THROW(Svg(""), base::InvalidDataException);
}

}  // namespace
}  // namespace ql
