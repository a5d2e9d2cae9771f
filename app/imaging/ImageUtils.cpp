/*
 * Wraps the native encoder. Encode checks the input, calls the library and copies its output into
 * a vector the caller owns; EncodeAsync moves to a worker thread and runs the same Encode, so both
 * throw the same errors.
 */
#include "app/imaging/ImageUtils.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "native/NativeImage.h"

namespace ql {

namespace {

struct EncodeFreer {
    void operator()(EncodedImage* image) const noexcept { EncodeFree(image); }
};

const char* EncodingName(Encoding encoding) {
    return encoding == Encoding::WebP ? "WebP" : "Unknown";
}

}  // namespace

std::vector<uint8_t> ImageUtils::Encode(std::span<const uint8_t> image, Encoding encoding, int maxSize) {
    // Four bytes are the minimum because the failure message below prints image[0] to image[3].
    if (image.size() < 4)
        throw base::InvalidDataException("Image is null or empty");
    // Whatever happens next, the native result is released once, by this holder.
    std::unique_ptr<EncodedImage, EncodeFreer> result(EncodeImage(
        image.data(), static_cast<uint32_t>(image.size()), maxSize, static_cast<int32_t>(encoding)));
    if (!result || !result->data || result->size == 0) {
        char fourcc[16];
        std::snprintf(fourcc, sizeof fourcc, "%02X%02X%02X%02X", image[0], image[1], image[2], image[3]);
        throw base::InvalidDataException("Failed to encode image: bytes:" + std::to_string(image.size()) +
                                         " fourcc:" + fourcc + ": maxSize:" + std::to_string(maxSize) +
                                         " encoding:" + EncodingName(encoding));
    }
    // The copy is complete before result goes out of scope and frees the native buffer.
    return std::vector<uint8_t>(result->data, result->data + result->size);
}

// image is taken by value so that the coroutine frame owns the bytes across the thread switch.
base::Task<std::vector<uint8_t>> ImageUtils::EncodeAsync(std::vector<uint8_t> image, Encoding encoding,
                                                         int maxSize) {
    co_await Async::SwitchToWorkerThread();
    co_return Encode(image, encoding, maxSize);
}

}  // namespace ql
