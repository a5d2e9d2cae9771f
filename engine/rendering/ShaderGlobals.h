#pragma once

#include <map>
#include <memory>

#include "engine/rendering/RTHandle.h"

namespace ql::engine {

// The global shader properties of a render context, by property id
// (Shader::PropertyToID). A float never set reads 0; a texture never set
// reads null.
class ShaderGlobals {
public:
    float GetFloat(int id) const {
        auto it = _floats.find(id);
        return it == _floats.end() ? 0.0f : it->second;
    }
    const RenderTexture* GetTexture(int id) const {
        auto it = _textures.find(id);
        return it == _textures.end() ? nullptr : it->second.rt().get();
    }
    void SetFloat(int id, float value) { _floats[id] = value; }
    void SetTexture(int id, RTHandle texture) { _textures[id] = std::move(texture); }

private:
    std::map<int, float> _floats;
    std::map<int, RTHandle> _textures;
};

}  // namespace ql::engine
