#pragma once

#include "core/tween/ShaderPropertyProvider.h"
#include "core/tween/Vector4Provider.h"
#include "engine/Material.h"

namespace ql::tweening {

// Tweens the material's vector shader property with one id.
using MaterialVectorProvider =
    ShaderPropertyProvider<engine::Material, Vector4Provider, engine::Vector4, const engine::Vector4&,
                           &engine::Material::GetVector, &engine::Material::SetVector>;

}  // namespace ql::tweening
