#pragma once

#include "engine/math/Vector2Int.h"

namespace ql::engine {

enum class PanelScaleMode : int { ConstantPixelSize = 0, ConstantPhysicalSize = 1, ScaleWithScreenSize = 2 };

// How a panel maps screen pixels to panel units. With a constant pixel size
// the scale is `scale`; with a constant physical size it is the screen's DPI
// (the fallback DPI when the screen reports none) over the reference DPI;
// scaling with the screen size blends the width and height ratios to the
// reference resolution logarithmically by `match` (0 width, 1 height).
struct PanelSettings {
    PanelScaleMode scaleMode = PanelScaleMode::ConstantPhysicalSize;
    float scale = 1;
    float referenceDpi = 96;
    float fallbackDpi = 96;
    Vector2Int referenceResolution{1200, 800};
    float match = 0;

    float ComputeScale(int screenWidth, int screenHeight, float screenDpi) const;
};

}  // namespace ql::engine
