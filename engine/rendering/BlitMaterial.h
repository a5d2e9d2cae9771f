#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ql::engine {

class RenderTexture;
class ShaderGlobals;

// A material for full-screen copies and draws, whose shader passes run on
// the CPU: each pass writes every pixel of the destination, reading the
// global shader properties (the source of a copy is the global texture
// "_BlitTexture"). Main thread.
class BlitMaterial {
public:
    using Pass = std::function<void(const ShaderGlobals& globals, RenderTexture& destination)>;

    BlitMaterial(std::string name, std::vector<Pass> passes)
        : _name(std::move(name)), _passes(std::move(passes)) {}
    static std::shared_ptr<BlitMaterial> Create(std::string name, std::vector<Pass> passes) {
        return std::make_shared<BlitMaterial>(std::move(name), std::move(passes));
    }

    const std::string& name() const noexcept { return _name; }
    int passCount() const noexcept { return static_cast<int>(_passes.size()); }
    const Pass& pass(int index) const { return _passes.at(static_cast<std::size_t>(index)); }

private:
    std::string _name;
    std::vector<Pass> _passes;
};

}  // namespace ql::engine
