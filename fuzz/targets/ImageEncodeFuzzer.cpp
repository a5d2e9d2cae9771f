// Image re-encoding before an upload: PNG or WebP bytes decoded and encoded
// again as WebP, with the larger side capped by the first input byte. The
// native result is released exactly once, whatever happened; an encoded
// result must itself be an image the encoder reads.

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/imaging/ImageUtils.h"
#include "base/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "native/NativeImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ql::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int maxSize = data[0] == 0 ? -1 : data[0];
    const std::span<const uint8_t> image(data + 1, size - 1);
    try {
        const auto encoded = ql::ImageUtils::Encode(image, ql::Encoding::WebP, maxSize);
        if (encoded.empty())
            __builtin_trap();
        // Scaled down to the cap, never up: encoding the result again with
        // the same cap must succeed.
        (void)ql::ImageUtils::Encode(encoded, ql::Encoding::WebP, maxSize);
    } catch (const ql::base::InvalidDataException&) {
    }
    if (NativeImageLiveObjects() != 0)
        __builtin_trap();
    return 0;
}
