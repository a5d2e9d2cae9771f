#pragma once

#include "core/tween/ColorProvider.h"
#include "core/tween/ShaderPropertyProvider.h"
#include "engine/Material.h"

namespace ql::tweening {

// Tweens the material's colour shader property with one id.
using MaterialColorProvider =
    ShaderPropertyProvider<engine::Material, ColorProvider, engine::Color, const engine::Color&,
                           &engine::Material::GetColor, &engine::Material::SetColor>;

}  // namespace ql::tweening
