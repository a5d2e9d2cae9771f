// SVG documents through the loader (size caps, the element count before
// librsvg parses) and a small raster of each accepted one with both
// renderers. Every native document is released exactly once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/imaging/Svg.h"
#include "base/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "native/NativeImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ql::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool legacy : {false, true}) {
        try {
            ql::Svg svg(text, std::string("fuzz"), legacy);
            if (svg.EstimatedSizeInBytes() < 0 || svg.Rect().width < 0 || svg.Rect().height < 0)
                __builtin_trap();
            std::vector<uint8_t> rgba(16 * 16 * 4);
            (void)SvgRender(svg.ToIntPtr(), 16, 16, rgba.data());
            svg.Dispose();
            svg.Dispose();
        } catch (const ql::base::InvalidDataException&) {
        }
    }
    if (NativeImageLiveObjects() != 0)
        __builtin_trap();
    return 0;
}
