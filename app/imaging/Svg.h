#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "engine/math/RectInt.h"

struct SvgDocument;

namespace ql {

// An SVG document loaded into the native library, for the native rasteriser
// to draw. The handle is released exactly once: by Dispose, or at the latest
// by the destructor; Dispose may race with another thread's Dispose and only
// one of them frees it. Not copyable.
class Svg {
public:
    enum class RendererType : int { Auto = 0, Default = 1, Legacy = 2 };

    // Which renderer documents load with when the constructor is not told;
    // Auto picks the legacy one unless the text carries the marker
    // "<!--4.0-->".
    static RendererType Renderer;

    // Throws InvalidDataException when the library refuses the text.
    explicit Svg(const std::string& text, std::optional<std::string> name = std::nullopt,
                 std::optional<bool> legacy = std::nullopt);
    ~Svg();
    Svg(const Svg&) = delete;
    Svg& operator=(const Svg&) = delete;

    const engine::RectInt& Rect() const noexcept { return _rect; }
    const std::optional<std::string>& Name() const noexcept { return _name; }
    int EstimatedSizeInBytes() const noexcept { return _estimatedSizeInBytes; }
    // The native document, or null once disposed.
    SvgDocument* ToIntPtr() const noexcept { return _nativePtr; }
    bool IsLegacy() const noexcept { return _legacy; }

    void Dispose();

private:
    SvgDocument* _nativePtr = nullptr;
    engine::RectInt _rect;
    int _estimatedSizeInBytes = 0;
    bool _isDisposed = false;
    bool _legacy = false;
    std::optional<std::string> _name;
    std::mutex _mutex;
};

}  // namespace ql
