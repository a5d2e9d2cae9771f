#include <algorithm>
#include <cstdint>
#include <mutex>

#include "base/Exceptions.h"
#include "engine/Shader.h"
#include "engine/Time.h"
#include "engine/rendering/CommandBuffer.h"
#include "engine/rendering/RTHandle.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderContext.h"
#include "engine/rendering/ScriptableRenderer.h"
#include "engine/rendering/ScriptableRendererFeature.h"

namespace ql::engine {

namespace {

constexpr int kMaxSide = 16384;

// The value of a full channel in each kind of storage.
constexpr float kByteScale = 255.0f;

// A value in byte units (0..255) to a stored byte, rounded to the nearest;
// NaN stores 0.
inline std::uint8_t ToByte(float units) noexcept {
    if (!(units > 0.0f))
        return 0;
    if (units >= kByteScale)
        return 255;
    return static_cast<std::uint8_t>(units + 0.5f);
}

inline int FloorToInt(float f) noexcept {
    const int i = static_cast<int>(f);
    return i - (f < static_cast<float>(i));
}

// The two texels a sample at texel-space coordinate f (texel centres at
// whole numbers) reads along one axis, clamped to the texture, with their
// weights. Point filtering reads the nearest texel alone.
struct Tap {
    int i0, i1;
    float w0, w1;
};

inline Tap TapAt(float f, int size, bool point) noexcept {
    // Kept in range before the conversion to int; NaN lands on the low edge.
    f = f > -1.0f ? (f < static_cast<float>(size) ? f : static_cast<float>(size)) : -1.0f;
    const int last = size - 1;
    if (point) {
        const int i = std::clamp(FloorToInt(f + 0.5f), 0, last);
        return {i, i, 1.0f, 0.0f};
    }
    const int i = FloorToInt(f);
    const float t = f - static_cast<float>(i);
    return {std::clamp(i, 0, last), std::clamp(i + 1, 0, last), 1.0f - t, t};
}

}  // namespace

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor, std::string name)
    : _descriptor(descriptor), _layout(LayoutOf(descriptor.colorFormat)), _name(std::move(name)) {
    if (descriptor.width < 1 || descriptor.height < 1 || descriptor.width > kMaxSide ||
        descriptor.height > kMaxSide)
        throw base::ArgumentOutOfRangeException("render texture sides must be 1 to 16384");
    if (_layout.channels == 0)
        throw base::ArgumentException("the render texture format is not supported");
    const std::size_t values = static_cast<std::size_t>(descriptor.width) *
                               static_cast<std::size_t>(descriptor.height) * _layout.channels;
    if (_layout.floating)
        _floats.assign(values, 0.0f);
    else
        _bytes.assign(values, 0);
}

std::shared_ptr<RenderTexture> RenderTexture::Create(const RenderTextureDescriptor& descriptor,
                                                     std::string name) {
    return std::make_shared<RenderTexture>(descriptor, std::move(name));
}

Color RenderTexture::GetPixel(int x, int y) const {
    if (!IsCreated())
        return Color::Clear();
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    const std::size_t at = (static_cast<std::size_t>(y) * width() + x) * _layout.channels;
    float v[4] = {0, 0, 0, 1};
    for (int c = 0; c < _layout.channels; ++c)
        v[c] = _layout.floating ? _floats[at + c] : static_cast<float>(_bytes[at + c]) / kByteScale;
    return {v[0], v[1], v[2], v[3]};
}

void RenderTexture::SetPixel(int x, int y, const Color& color) {
    if (!IsCreated() || x < 0 || y < 0 || x >= width() || y >= height())
        return;
    const std::size_t at = (static_cast<std::size_t>(y) * width() + x) * _layout.channels;
    const float v[4] = {color.r, color.g, color.b, color.a};
    for (int c = 0; c < _layout.channels; ++c) {
        if (_layout.floating)
            _floats[at + c] = v[c];
        else
            _bytes[at + c] = ToByte(v[c] * kByteScale);
    }
}

void RenderTexture::Fill(const Color& color) {
    if (!IsCreated())
        return;
    SetPixel(0, 0, color);
    const auto fill = [&](auto& values) {
        const std::size_t n = static_cast<std::size_t>(_layout.channels);
        for (std::size_t at = n; at < values.size(); at += n)
            std::copy_n(values.begin(), n, values.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (_layout.floating)
        fill(_floats);
    else
        fill(_bytes);
}

Color RenderTexture::Sample(float u, float v) const {
    if (!IsCreated())
        return Color::Clear();
    const bool point = filterMode == FilterMode::Point;
    const Tap tx = TapAt(u * width() - 0.5f, width(), point), ty = TapAt(v * height() - 0.5f, height(), point);
    const Color bottom = GetPixel(tx.i0, ty.i0) * tx.w0 + GetPixel(tx.i1, ty.i0) * tx.w1;
    const Color top = GetPixel(tx.i0, ty.i1) * tx.w0 + GetPixel(tx.i1, ty.i1) * tx.w1;
    return bottom * ty.w0 + top * ty.w1;
}

void RenderTexture::Release() {
    _bytes.clear();
    _bytes.shrink_to_fit();
    _floats.clear();
    _floats.shrink_to_fit();
}

const std::string& RTHandle::name() const {
    static const std::string empty;
    return _rt ? _rt->name() : empty;
}

bool RTHandles::ReAllocateIfNeeded(RTHandle& handle, const RenderTextureDescriptor& descriptor,
                                   FilterMode filterMode, TextureWrapMode wrapMode, int anisoLevel,
                                   float mipMapBias, const std::string& name) {
    const auto& rt = handle.rt();
    if (rt && rt->IsCreated() && rt->descriptor() == descriptor && rt->filterMode == filterMode &&
        rt->wrapMode == wrapMode && rt->anisoLevel == anisoLevel && rt->mipMapBias == mipMapBias)
        return false;
    auto texture = RenderTexture::Create(descriptor, name);
    texture->filterMode = filterMode;
    texture->wrapMode = wrapMode;
    texture->anisoLevel = anisoLevel;
    texture->mipMapBias = mipMapBias;
    handle.Release();
    handle = RTHandle(std::move(texture));
    return true;
}

void CommandBuffer::SetGlobalFloat(int id, float value) {
    RenderCommand c{RenderCommand::Kind::SetGlobalFloat};
    c.propertyId = id;
    c.value = value;
    _commands.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(int id, const RTHandle& texture) {
    RenderCommand c{RenderCommand::Kind::SetGlobalTexture};
    c.propertyId = id;
    c.source = texture;
    _commands.push_back(std::move(c));
}

void CommandBuffer::Blit(const RTHandle& source, const RTHandle& destination,
                         std::shared_ptr<BlitMaterial> material, int pass) {
    RenderCommand c{RenderCommand::Kind::Blit};
    c.source = source;
    c.destination = destination;
    c.material = std::move(material);
    c.pass = pass;
    _commands.push_back(std::move(c));
}

void CommandBuffer::SetRenderTarget(const RTHandle& target, bool clear) {
    RenderCommand c{RenderCommand::Kind::SetRenderTarget};
    c.destination = target;
    c.clear = clear;
    _commands.push_back(std::move(c));
}

void CommandBuffer::DrawFullScreen(std::shared_ptr<BlitMaterial> material, int pass) {
    RenderCommand c{RenderCommand::Kind::DrawFullScreen};
    c.material = std::move(material);
    c.pass = pass;
    _commands.push_back(std::move(c));
}

namespace {

struct Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<CommandBuffer>> free;
    int outstanding = 0;
};

Pool& ThePool() {
    static auto* pool = new Pool();
    return *pool;
}

}  // namespace

std::shared_ptr<CommandBuffer> CommandBufferPool::Get(const std::string& name) {
    auto& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    ++pool.outstanding;
    if (pool.free.empty())
        return std::make_shared<CommandBuffer>(name);
    auto buffer = std::move(pool.free.back());
    pool.free.pop_back();
    buffer->name = name;
    return buffer;
}

void CommandBufferPool::Release(const std::shared_ptr<CommandBuffer>& buffer) {
    if (!buffer)
        return;
    buffer->Clear();
    auto& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    --pool.outstanding;
    pool.free.push_back(buffer);
}

int CommandBufferPool::Outstanding() {
    auto& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.outstanding;
}

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    // Cleared, not shrunk: steady frames log into the same storage.
    if (const int frame = Time::FrameCount(); frame != _loggedFrame) {
        _executed.clear();
        _loggedFrame = frame;
    }
    for (const RenderCommand& command : buffer.Commands()) {
        Run(command);
        _executed.push_back(command);
    }
}

void ScriptableRenderContext::Draw(const BlitMaterial& material, int pass, RenderTexture& destination) {
    if (pass < 0 || pass >= material.passCount())
        throw base::InvalidOperationException("material '" + material.name() + "' has no pass " +
                                              std::to_string(pass));
    material.pass(pass)(_globals, destination);
}

void ScriptableRenderContext::Run(const RenderCommand& command) {
    static const int blitTexture = Shader::PropertyToID("_BlitTexture");
    switch (command.kind) {
        case RenderCommand::Kind::SetGlobalFloat:
            _globals.SetFloat(command.propertyId, command.value);
            break;
        case RenderCommand::Kind::SetGlobalTexture:
            _globals.SetTexture(command.propertyId, command.source);
            break;
        case RenderCommand::Kind::SetRenderTarget:
            _target = command.destination;
            if (command.clear && _target.rt())
                _target.rt()->Fill(Color::Clear());
            break;
        case RenderCommand::Kind::Blit: {
            if (!command.source.rt() || !command.destination.rt())
                throw base::InvalidOperationException("a copy needs a source and a destination");
            RenderTexture& destination = *command.destination.rt();
            _globals.SetTexture(blitTexture, command.source);
            if (command.material) {
                Draw(*command.material, command.pass, destination);
            } else {
                const RenderTexture& source = *command.source.rt();
                for (int y = 0; y < destination.height(); ++y)
                    for (int x = 0; x < destination.width(); ++x)
                        destination.SetPixel(x, y,
                                             source.Sample((x + 0.5f) / destination.width(),
                                                           (y + 0.5f) / destination.height()));
            }
            _target = command.destination;
            break;
        }
        case RenderCommand::Kind::DrawFullScreen:
            if (!_target.rt())
                throw base::InvalidOperationException("no render target is set");
            if (!command.material)
                throw base::InvalidOperationException("a draw needs a material");
            Draw(*command.material, command.pass, *_target.rt());
            break;
    }
}

void ScriptableRenderer::RenderCamera(
    ScriptableRenderContext& context, CameraData camera,
    const std::vector<std::shared_ptr<ScriptableRendererFeature>>& features) {
    _passes.clear();
    RenderingData data{camera, this};
    for (const auto& feature : features)
        if (feature && feature->isActive())
            feature->AddRenderPasses(*this, data);
    for (const auto& feature : features)
        if (feature && feature->isActive())
            feature->SetupRenderPasses(*this, data);
    // An insertion sort: stable like std::stable_sort, without the temporary
    // buffer that one takes from the heap every frame, and a frame has few
    // passes.
    for (std::size_t i = 1; i < _passes.size(); ++i) {
        ScriptableRenderPass* pass = _passes[i];
        std::size_t j = i;
        for (; j > 0 && pass->renderPassEvent < _passes[j - 1]->renderPassEvent; --j)
            _passes[j] = _passes[j - 1];
        _passes[j] = pass;
    }
    for (ScriptableRenderPass* pass : _passes) {
        auto cmd = CommandBufferPool::Get("CameraSetup");
        pass->OnCameraSetup(*cmd, data);
        context.ExecuteCommandBuffer(*cmd);
        CommandBufferPool::Release(cmd);
        pass->Execute(context, data);
    }
}

}  // namespace ql::engine
