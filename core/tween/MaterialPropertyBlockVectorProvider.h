#pragma once

#include "core/tween/ShaderPropertyProvider.h"
#include "core/tween/Vector4Provider.h"
#include "engine/MaterialPropertyBlock.h"

namespace ql::tweening {

// Tweens the property block's vector shader property with one id.
using MaterialPropertyBlockVectorProvider =
    ShaderPropertyProvider<engine::MaterialPropertyBlock, Vector4Provider, engine::Vector4,
                           const engine::Vector4&, &engine::MaterialPropertyBlock::GetVector,
                           &engine::MaterialPropertyBlock::SetVector>;

}  // namespace ql::tweening
