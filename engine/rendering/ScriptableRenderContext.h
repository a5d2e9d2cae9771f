#pragma once

#include <vector>

#include "engine/rendering/CommandBuffer.h"
#include "engine/rendering/ShaderGlobals.h"

namespace ql::engine {

// Runs command buffers on the CPU, against its global shader properties,
// and keeps a log of what it ran (with the values in force) in the latest
// frame that executed a buffer, for inspection: the first buffer of a later
// frame drops the log, and the textures its commands held. A material pass
// missing from its material, or a draw with no render target set, fails
// with InvalidOperationException. Main thread.
class ScriptableRenderContext {
public:
    void ExecuteCommandBuffer(const CommandBuffer& buffer);

    ShaderGlobals& Globals() noexcept { return _globals; }
    const std::vector<RenderCommand>& ExecutedCommands() const noexcept { return _executed; }
    void ClearLog() { _executed.clear(); }

private:
    void Run(const RenderCommand& command);
    void Draw(const BlitMaterial& material, int pass, RenderTexture& destination);

    ShaderGlobals _globals;
    RTHandle _target;
    std::vector<RenderCommand> _executed;
    int _loggedFrame = -1;
};

}  // namespace ql::engine
