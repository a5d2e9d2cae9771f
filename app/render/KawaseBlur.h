#pragma once

#include <memory>

#include "engine/rendering/BlitMaterial.h"

namespace ql {

// The blur step the app's blur materials run: each destination pixel is the
// mean of four bilinear samples of "_BlitTexture" taken "_offset" source
// texels away diagonally.
class KawaseBlur {
public:
    static std::shared_ptr<engine::BlitMaterial> CreateMaterial();
};

}  // namespace ql
