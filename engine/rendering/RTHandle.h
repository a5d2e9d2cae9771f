#pragma once

#include <memory>
#include <string>

#include "engine/rendering/RenderTexture.h"

namespace ql::engine {

// A handle on a render target, as passes hold them. Empty when it names no
// texture. Copies share the texture. Release frees the texture's pixels.
class RTHandle {
public:
    RTHandle() = default;
    explicit RTHandle(std::shared_ptr<RenderTexture> texture) : _rt(std::move(texture)) {}

    const std::shared_ptr<RenderTexture>& rt() const noexcept { return _rt; }
    const std::string& name() const;
    explicit operator bool() const noexcept { return static_cast<bool>(_rt); }
    void Release() {
        if (_rt)
            _rt->Release();
    }
    friend bool operator==(const RTHandle& a, const RTHandle& b) noexcept { return a._rt == b._rt; }

private:
    std::shared_ptr<RenderTexture> _rt;
};

// Allocation of handles.
class RTHandles {
public:
    static RTHandle Alloc(std::shared_ptr<RenderTexture> texture) { return RTHandle(std::move(texture)); }
    // Makes the handle's texture anew, with the given name, when there is
    // none or its descriptor or sampling no longer match; true when it did.
    // The name alone never causes a new texture, so handles that passes swap
    // keep their textures.
    static bool ReAllocateIfNeeded(RTHandle& handle, const RenderTextureDescriptor& descriptor,
                                   FilterMode filterMode, TextureWrapMode wrapMode, int anisoLevel,
                                   float mipMapBias, const std::string& name);
};

}  // namespace ql::engine
