#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/BlitMaterial.h"
#include "engine/rendering/RTHandle.h"

namespace ql::engine {

// One recorded rendering command.
struct RenderCommand {
    enum class Kind { SetGlobalFloat, SetGlobalTexture, Blit, SetRenderTarget, DrawFullScreen };
    Kind kind;
    int propertyId = 0;
    float value = 0;
    RTHandle source;
    RTHandle destination;
    std::shared_ptr<BlitMaterial> material;
    int pass = 0;
    bool clear = false;
};

// A list of rendering commands, recorded now and run later by a render
// context, in order. Handles are captured when recorded. Main thread.
class CommandBuffer {
public:
    explicit CommandBuffer(std::string name = {}) : name(std::move(name)) {}

    std::string name;

    void SetGlobalFloat(int id, float value);
    void SetGlobalTexture(int id, const RTHandle& texture);
    // Copies source into destination: through the material's pass, with the
    // source as the global "_BlitTexture", or, without a material, as a
    // plain resampling copy.
    void Blit(const RTHandle& source, const RTHandle& destination,
              std::shared_ptr<BlitMaterial> material = nullptr, int pass = 0);
    void SetRenderTarget(const RTHandle& target, bool clear = false);
    // Draws the material's pass over the whole current render target.
    void DrawFullScreen(std::shared_ptr<BlitMaterial> material, int pass = 0);

    const std::vector<RenderCommand>& Commands() const noexcept { return _commands; }
    void Clear() { _commands.clear(); }

private:
    std::vector<RenderCommand> _commands;
};

// Command buffers for reuse; Release clears the buffer and keeps it.
// Main thread.
class CommandBufferPool {
public:
    static std::shared_ptr<CommandBuffer> Get(const std::string& name = {});
    static void Release(const std::shared_ptr<CommandBuffer>& buffer);
    // Buffers handed out and not yet given back.
    static int Outstanding();
};

}  // namespace ql::engine
