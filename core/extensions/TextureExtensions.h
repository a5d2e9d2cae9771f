#pragma once

#include "engine/math/Color.h"

namespace ql::engine {
class Texture2D;
}

namespace ql {

// Fills of a texture's CPU pixels; the caller uploads them (Apply). Main
// thread only.
class TextureExtensions {
public:
    static void FillSolidColor(engine::Texture2D* texture, const engine::Color& color);
    // Pixels (x + i, y + j), column by column; pixels outside the texture
    // are skipped.
    static void FillSolidColor(engine::Texture2D* texture, int x, int y, int width, int height,
                               const engine::Color& color);
};

}  // namespace ql
