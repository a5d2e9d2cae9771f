#pragma once

#include "core/tween/FloatProvider.h"
#include "core/tween/ShaderPropertyProvider.h"
#include "engine/Material.h"

namespace ql::tweening {

// Tweens the material's float shader property with one id.
using MaterialFloatProvider =
    ShaderPropertyProvider<engine::Material, FloatProvider, float, float, &engine::Material::GetFloat,
                           &engine::Material::SetFloat>;

}  // namespace ql::tweening
