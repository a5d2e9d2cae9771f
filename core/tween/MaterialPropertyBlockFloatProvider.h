#pragma once

#include "core/tween/FloatProvider.h"
#include "core/tween/ShaderPropertyProvider.h"
#include "engine/MaterialPropertyBlock.h"

namespace ql::tweening {

// Tweens the property block's float shader property with one id.
using MaterialPropertyBlockFloatProvider =
    ShaderPropertyProvider<engine::MaterialPropertyBlock, FloatProvider, float, float,
                           &engine::MaterialPropertyBlock::GetFloat,
                           &engine::MaterialPropertyBlock::SetFloat>;

}  // namespace ql::tweening
