#pragma once

#include "core/tween/ColorProvider.h"
#include "core/tween/ShaderPropertyProvider.h"
#include "engine/MaterialPropertyBlock.h"

namespace ql::tweening {

// Tweens the property block's colour shader property with one id.
using MaterialPropertyBlockColorProvider =
    ShaderPropertyProvider<engine::MaterialPropertyBlock, ColorProvider, engine::Color, const engine::Color&,
                           &engine::MaterialPropertyBlock::GetColor,
                           &engine::MaterialPropertyBlock::SetColor>;

}  // namespace ql::tweening
