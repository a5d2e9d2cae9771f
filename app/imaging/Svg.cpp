/*
 * Loads SVG text into a native document and frees it. The constructor first settles the renderer,
 * since SvgLoad takes that choice, then keeps the handle, bounds and size estimate; Dispose gives
 * the handle back.
 */
#include "app/imaging/Svg.h"

#include "base/Exceptions.h"
#include "native/NativeImage.h"

namespace ql {

Svg::RendererType Svg::Renderer = Svg::RendererType::Auto;

Svg::Svg(const std::string& text, std::optional<std::string> name, std::optional<bool> legacy)
    : _name(std::move(name)) {
    if (legacy) {
        _legacy = *legacy;
    } else {
        switch (Renderer) {
            case RendererType::Legacy:
                _legacy = true;
                break;
            case RendererType::Default:
                _legacy = false;
                break;
            default:
                _legacy = text.find("<!--4.0-->") == std::string::npos;
                break;
        }
    }
    SvgRect rect{};
    int32_t estimated = 0;
    _nativePtr = SvgLoad(text.c_str(), &rect, &estimated, _legacy);
    _rect = engine::RectInt(rect.x, rect.y, rect.width, rect.height);
    _estimatedSizeInBytes = estimated;
    if (estimated == 0 || !_nativePtr) {
        // A constructor that throws gets no destructor call, so a handle returned with a zero
        // estimate has to be freed here.
        Dispose();
        throw base::InvalidDataException();
    }
}

Svg::~Svg() {
    Dispose();
}

void Svg::Dispose() {
    SvgDocument* handle = nullptr;
    {
        std::lock_guard lock(_mutex);
        if (_isDisposed)
            return;
        _isDisposed = true;
        handle = _nativePtr;
        _nativePtr = nullptr;
    }
    // Freed outside the lock; the flag and the cleared pointer already keep a second caller out.
    if (handle)
        SvgFree(handle);
}

}  // namespace ql
