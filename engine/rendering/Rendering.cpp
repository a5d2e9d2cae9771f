/*
 * Keeps render targets as texels in ordinary memory and runs recorded render commands against
 * them. A frame enters at RenderCamera, which collects passes from the active features, orders
 * them by event, and for each one records setup commands into a pooled buffer, executes them and
 * then runs the pass. Executing a buffer changes the context's global properties or current
 * target, or draws through a material's pass function; a blit without a material goes to
 * DrawSampleGrid. That routine sums weighted source rows first and combines columns second, using
 * scratch memory kept per thread. The buffer pool has a mutex, while textures and contexts have no
 * lock.
 */
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <span>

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

// The ratio of two layouts' scales converts between their units: byte to float is 1/255, byte to
// byte is 1.
inline float Scale(TexelLayout layout) noexcept {
    return layout.floating ? 1.0f : kByteScale;
}

// A value in byte units (0..255) to a stored byte, rounded to the nearest;
// NaN stores 0.
inline std::uint8_t ToByte(float units) noexcept {
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(units > 0.0f))
        return 0;
    // Without this bound 255.5 would round to 256, which does not fit a byte.
    if (units >= kByteScale)
        return 255;
    // The cast truncates, so the added half makes it round: 127.5 becomes 128.
    return static_cast<std::uint8_t>(units + 0.5f);
}

// The cast truncates toward zero, so a negative fraction needs one less: -0.25 casts to 0, which
// is greater than -0.25, giving -1. The value must already fit an int, as TapAt ensures.
inline int FloorToInt(float f) noexcept {
    const int i = static_cast<int>(f);
    return i - (f < static_cast<float>(i));
}

// The two texels a sample at texel-space coordinate f (texel centres at
// whole numbers) reads along one axis, clamped to the texture, with their
// weights. Point filtering reads the nearest texel alone.
struct Tap {
    // Past an edge both indices clamp to the same texel; the weights still add up to 1, so the
    // edge texel keeps its full value.
    int i0, i1;
    float w0, w1;
};

// The range -1 to size is wide enough, since at either end both taps already rest on the edge
// texel. With size 4, f = 3.25 gives texels 3 and 3 with weights 0.75 and 0.25; f = 1.25 gives
// texels 1 and 2 with the same weights.
inline Tap TapAt(float f, int size, bool point) noexcept {
    // Kept in range before the conversion to int; NaN lands on the low edge.
    f = f > -1.0f ? (f < static_cast<float>(size) ? f : static_cast<float>(size)) : -1.0f;
    const int last = size - 1;
    if (point) {
        // Ties go to the higher texel: 1.5 reads texel 2.
        const int i = std::clamp(FloorToInt(f + 0.5f), 0, last);
        return {i, i, 1.0f, 0.0f};
    }
    const int i = FloorToInt(f);
    const float t = f - static_cast<float>(i);
    return {std::clamp(i, 0, last), std::clamp(i + 1, 0, last), 1.0f - t, t};
}

}  // namespace

// The layout is worked out before the checks, so an unknown format shows up as zero channels and
// is refused before anything is allocated.
RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor, std::string name)
    : _descriptor(descriptor), _layout(LayoutOf(descriptor.colorFormat)), _name(std::move(name)) {
    if (descriptor.width < 1 || descriptor.height < 1 || descriptor.width > kMaxSide ||
        descriptor.height > kMaxSide)
        throw base::ArgumentOutOfRangeException("render texture sides must be 1 to 16384");
    if (_layout.channels == 0)
        throw base::ArgumentException("the render texture format is not supported");
    // Widened before multiplying: at 16384 a side, four float channels make 2^30 values, or 4 GiB,
    // a byte count beyond 32 bits.
    const std::size_t values = static_cast<std::size_t>(descriptor.width) *
                               static_cast<std::size_t>(descriptor.height) * _layout.channels;
    // One vector is filled and the other stays empty. As sides are at least 1, the filled one is
    // never empty, which is what IsCreated relies on.
    if (_layout.floating)
        _floats.assign(values, 0.0f);
    else
        _bytes.assign(values, 0);
}

std::shared_ptr<RenderTexture> RenderTexture::Create(const RenderTextureDescriptor& descriptor,
                                                     std::string name) {
    return std::make_shared<RenderTexture>(descriptor, std::move(name));
}

// The release check must precede the indexing, because the descriptor keeps its size after Release
// while the storage is gone.
Color RenderTexture::GetPixel(int x, int y) const {
    if (!IsCreated())
        return Color::Clear();
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    // With width 4 and two channels, texel (1, 2) starts at value (2 * 4 + 1) * 2 = 18.
    const std::size_t at = (static_cast<std::size_t>(y) * width() + x) * _layout.channels;
    // Presets for channels the layout lacks: a full R8 texel reads as (1, 0, 0, 1).
    float v[4] = {0, 0, 0, 1};
    for (int c = 0; c < _layout.channels; ++c)
        v[c] = _layout.floating ? _floats[at + c] : static_cast<float>(_bytes[at + c]) / kByteScale;
    return {v[0], v[1], v[2], v[3]};
}

// Channels the layout lacks are dropped. In byte storage 0.5 becomes 127.5 units and is stored as
// 128, so it reads back as 128/255 and not exactly 0.5.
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
    // The first texel goes through SetPixel, so the colour is converted once and the other texels
    // are copies of the stored values.
    SetPixel(0, 0, color);
    const auto fill = [&](auto& values) {
        const std::size_t n = static_cast<std::size_t>(_layout.channels);
        // Starts at the second texel because the first is the pattern being copied.
        for (std::size_t at = n; at < values.size(); at += n)
            std::copy_n(values.begin(), n, values.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (_layout.floating)
        fill(_floats);
    else
        fill(_bytes);
}

// Texel centres lie at half steps of the texture, hence the shift by 0.5: in a texture 4 wide, u =
// 0.5 maps to 1.5, midway between texels 1 and 2, and u = 0 maps to -0.5, which clamps to texel 0.
// Every filter mode except Point blends.
Color RenderTexture::Sample(float u, float v) const {
    if (!IsCreated())
        return Color::Clear();
    const bool point = filterMode == FilterMode::Point;
    const Tap tx = TapAt(u * width() - 0.5f, width(), point),
              ty = TapAt(v * height() - 0.5f, height(), point);
    // Each of the two rows is blended across first, then the two results are blended upward.
    const Color bottom = GetPixel(tx.i0, ty.i0) * tx.w0 + GetPixel(tx.i1, ty.i0) * tx.w1;
    const Color top = GetPixel(tx.i0, ty.i1) * tx.w0 + GetPixel(tx.i1, ty.i1) * tx.w1;
    return bottom * ty.w0 + top * ty.w1;
}

void RenderTexture::Release() {
    // Clearing alone would keep the capacity; shrink_to_fit asks for the memory back. Empty
    // vectors are also what marks the texture as released.
    _bytes.clear();
    _bytes.shrink_to_fit();
    _floats.clear();
    _floats.shrink_to_fit();
}

namespace {

// Also sizes the fixed row list in DrawGrid, where each offset can add two rows.
constexpr std::size_t kMaxOffsets = 8;

// Working memory of DrawSampleGrid, kept between calls so that steady frames
// draw without allocating. Rendering is single-threaded; being thread_local,
// a draw on some other thread never shares it.
struct GridScratch {
    std::vector<Tap> columnTaps;  // per destination column and x offset, in compact columns
    std::vector<int> columnSlot;  // per source column: its compact index, or -1 when unread
    std::vector<int> columns;     // the source columns read, ascending
    std::vector<float> vertical;  // per compact column and channel: the rows' weighted sum
    std::vector<float> row;       // per destination pixel: four channels in destination units
};

GridScratch& Scratch() {
    thread_local GridScratch scratch;
    return scratch;
}

// A source row and its share in the sum. Weights are not yet divided by the number of samples; the
// factor in CombineColumns does that.
struct RowTap {
    int row;
    float weight;
};

// Texel values as floats: a byte through a table, which costs less than
// converting it.
struct ByteValues {
    float of[256];
    constexpr ByteValues() : of() {
        for (int i = 0; i < 256; ++i)
            of[i] = static_cast<float>(i);
    }
};
constexpr ByteValues kByteValues;

// The two overloads let one row-summing template serve both storages. Values stay in storage
// units, so a full byte channel is 255 here, not 1.
inline float ValueOf(std::uint8_t texel) noexcept {
    return kByteValues.of[texel];
}
inline float ValueOf(float texel) noexcept {
    return texel;
}

// Adds (or, for the first pair, stores) two weighted source rows into the
// sums at the columns read, C channels of T each. When every column is read
// the rows are walked straight through.
template <bool First, typename T, int C>
void AddRowPair(const T* a, float wa, const T* b, float wb, const GridScratch& s, bool dense, float* out) {
    // With every column read, compact and source indices are the same, so no lookup through the
    // column list is needed.
    if (dense) {
        const std::size_t n = s.columns.size() * C;
        for (std::size_t i = 0; i < n; ++i) {
            const float v = wa * static_cast<float>(a[i]) + wb * static_cast<float>(b[i]);
            // The first pair overwrites, because the sums still hold the previous destination row.
            out[i] = First ? v : out[i] + v;
        }
        return;
    }
    // Source columns are looked up while the sums are packed: with columns {0, 2} and four
    // channels, the second entry reads from value 8 and writes at value 4.
    const int* column = s.columns.data();
    for (std::size_t k = 0; k < s.columns.size(); ++k, out += C) {
        const T* pa = a + static_cast<std::size_t>(column[k]) * C;
        const T* pb = b + static_cast<std::size_t>(column[k]) * C;
        for (int c = 0; c < C; ++c) {
            const float v = wa * ValueOf(pa[c]) + wb * ValueOf(pb[c]);
            out[c] = First ? v : out[c] + v;
        }
    }
}

// Sums the weighted source rows, two at a time so that each walk over the
// sums does twice the work.
template <typename T, int C>
void SumRows(const T* texels, int width, std::span<const RowTap> taps, const GridScratch& s, float* out) {
    // With no first pair to overwrite them, the sums of the previous row would remain, so they are
    // zeroed.
    if (taps.empty()) {
        std::fill_n(out, s.columns.size() * C, 0.0f);
        return;
    }
    // The column list is ascending without repeats, so equal counts mean that entry k is column k.
    const bool dense = s.columns.size() == static_cast<std::size_t>(width);
    const std::size_t stride = static_cast<std::size_t>(width) * C;
    for (std::size_t t = 0; t < taps.size(); t += 2) {
        const T* a = texels + static_cast<std::size_t>(taps[t].row) * stride;
        // An odd last row pairs with itself at no weight.
        const bool paired = t + 1 < taps.size();
        const T* b = paired ? texels + static_cast<std::size_t>(taps[t + 1].row) * stride : a;
        const float wb = paired ? taps[t + 1].weight : 0.0f;
        if (t == 0)
            AddRowPair<true, T, C>(a, taps[t].weight, b, wb, s, dense, out);
        else
            AddRowPair<false, T, C>(a, taps[t].weight, b, wb, s, dense, out);
    }
}

// Combines the column sums into destination pixels: `factor` folds the mean
// and the change of units; channels the source lacks get their defaults.
template <int C>
void CombineColumns(const GridScratch& s, std::size_t xCount, int width, float factor, float alpha,
                    float* out) {
    const float* v = s.vertical.data();
    const Tap* taps = s.columnTaps.data();
    // Each pixel owns xCount consecutive taps, so the tap pointer moves on by that many per pixel.
    for (int x = 0; x < width; ++x, taps += xCount, out += 4) {
        float sum[C] = {};
        for (std::size_t i = 0; i < xCount; ++i) {
            const float* a = v + static_cast<std::size_t>(taps[i].i0) * C;
            const float* b = v + static_cast<std::size_t>(taps[i].i1) * C;
            for (int c = 0; c < C; ++c)
                sum[c] += taps[i].w0 * a[c] + taps[i].w1 * b[c];
        }
        // The alpha default arrives already in destination units, 255 for bytes and 1 for floats,
        // so it is not multiplied by the factor.
        for (int c = 0; c < 4; ++c)
            out[c] = c < C ? sum[c] * factor : (c == 3 ? alpha : 0.0f);
    }
}

// Stores a row of destination-unit values in the destination's layout.
template <int C>
void StoreRow(const float* values, int width, float* out) {
    // Input always has four values per pixel and output has C, so surplus channels are skipped.
    for (int x = 0; x < width; ++x, values += 4, out += C)
        for (int c = 0; c < C; ++c)
            out[c] = values[c];
}

template <int C>
void StoreRow(const float* values, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, values += 4, out += C)
        for (int c = 0; c < C; ++c) {
            // Branch-free ToByte: NaN and below 0 give 0.
            const float v = std::min(std::max(values[c], 0.0f), kByteScale);
            out[c] = static_cast<std::uint8_t>(static_cast<int>(v + 0.5f));
        }
}

// Turns the run-time channel count into a compile-time one. LayoutOf yields 1, 2 or 4 for the
// formats a texture accepts, so the default case means four.
template <typename T>
void StoreRow(const float* values, int width, int channels, T* out) {
    switch (channels) {
        case 1:
            return StoreRow<1>(values, width, out);
        case 2:
            return StoreRow<2>(values, width, out);
        default:
            return StoreRow<4>(values, width, out);
    }
}

void StoreRow(RenderTexture& destination, int y, const float* values) {
    const TexelLayout layout = destination.layout();
    const std::size_t at = static_cast<std::size_t>(y) * destination.width() * layout.channels;
    if (layout.floating)
        StoreRow(values, destination.width(), layout.channels, destination.Floats().data() + at);
    else
        StoreRow(values, destination.width(), layout.channels, destination.Bytes().data() + at);
}

// The offsets form a full grid, so the mean splits into a sum over rows and a sum over columns.
// With two offsets each way, 16 weighted bilinear reads per pixel become at most four row taps,
// shared by the whole destination row, and four column taps.
template <typename T, int C>
void DrawGrid(const T* texels, const RenderTexture& source, RenderTexture& destination,
              std::span<const float> xOffsets, std::span<const float> yOffsets, GridScratch& s) {
    const int sw = source.width(), sh = source.height(), dw = destination.width(), dh = destination.height();
    const bool point = source.filterMode == FilterMode::Point;
    // Source texels per destination pixel along each axis.
    const float scaleX = static_cast<float>(sw) / static_cast<float>(dw);
    const float scaleY = static_cast<float>(sh) / static_cast<float>(dh);
    const std::size_t xCount = xOffsets.size();

    // Columns: every destination column's taps, then the source columns they
    // read, numbered compactly so the row sums skip the others.
    s.columnTaps.resize(static_cast<std::size_t>(dw) * xCount);
    // Every slot is reset, so marks left by an earlier draw cannot count as columns read.
    s.columnSlot.assign(static_cast<std::size_t>(sw), -1);
    for (int x = 0; x < dw; ++x) {
        // Maps the pixel's centre to texel space. Going from 4 columns to 2 the scale is 2, so
        // pixel 0 lands on 0.5, midway between texels 0 and 1; at equal sizes pixel x lands on
        // texel x.
        const float fx = (static_cast<float>(x) + 0.5f) * scaleX - 0.5f;
        for (std::size_t i = 0; i < xCount; ++i) {
            const Tap tap = TapAt(fx + xOffsets[i], sw, point);
            s.columnTaps[static_cast<std::size_t>(x) * xCount + i] = tap;
            // Zero only marks the column as read. Both taps are marked even at zero weight,
            // because CombineColumns reads both regardless.
            s.columnSlot[static_cast<std::size_t>(tap.i0)] = 0;
            s.columnSlot[static_cast<std::size_t>(tap.i1)] = 0;
        }
    }
    s.columns.clear();
    for (int c = 0; c < sw; ++c)
        if (s.columnSlot[static_cast<std::size_t>(c)] == 0) {
            // Replaces the mark with the compact index: of four columns with 0 and 3 read, the
            // slots become 0, -1, -1, 1.
            s.columnSlot[static_cast<std::size_t>(c)] = static_cast<int>(s.columns.size());
            s.columns.push_back(c);
        }
    // Must follow the numbering above. Every tap's columns were marked there, so none of these
    // lookups gives -1.
    for (Tap& tap : s.columnTaps) {
        tap.i0 = s.columnSlot[static_cast<std::size_t>(tap.i0)];
        tap.i1 = s.columnSlot[static_cast<std::size_t>(tap.i1)];
    }
    s.vertical.resize(s.columns.size() * C);
    s.row.resize(static_cast<std::size_t>(dw) * 4);

    const float sourceScale = Scale(source.layout()), destinationScale = Scale(destination.layout());
    // Folds unit conversion and averaging together. Four samples of a full byte channel sum to
    // 1020; a float destination has factor 1/1020 and gets 1, a byte destination has 1/4 and gets
    // 255.
    const float factor = destinationScale / sourceScale / static_cast<float>(xCount * yOffsets.size());
    RowTap rows[2 * kMaxOffsets];
    for (int y = 0; y < dh; ++y) {
        const float fy = (static_cast<float>(y) + 0.5f) * scaleY - 0.5f;
        std::size_t rowCount = 0;
        for (const float offset : yOffsets) {
            // Near an edge, several taps may name the same row; it is then listed more than once
            // and its weights add up in the sum.
            const Tap tap = TapAt(fy + offset, sh, point);
            // Whole-texel positions weigh one row only; the other is skipped.
            if (tap.w0 != 0.0f)
                rows[rowCount++] = {tap.i0, tap.w0};
            if (tap.w1 != 0.0f)
                rows[rowCount++] = {tap.i1, tap.w1};
        }
        SumRows<T, C>(texels, sw, std::span<const RowTap>(rows, rowCount), s, s.vertical.data());
        CombineColumns<C>(s, xCount, dw, factor, destinationScale, s.row.data());
        StoreRow(destination, y, s.row.data());
    }
}

// Fixes the source's channel count at compile time; the destination's is chosen separately in
// StoreRow, so the two formats may differ.
template <typename T>
void DrawGrid(const T* texels, const RenderTexture& source, RenderTexture& destination,
              std::span<const float> xOffsets, std::span<const float> yOffsets) {
    GridScratch& s = Scratch();
    switch (source.layout().channels) {
        case 1:
            return DrawGrid<T, 1>(texels, source, destination, xOffsets, yOffsets, s);
        case 2:
            return DrawGrid<T, 2>(texels, source, destination, xOffsets, yOffsets, s);
        default:
            return DrawGrid<T, 4>(texels, source, destination, xOffsets, yOffsets, s);
    }
}

}  // namespace

void DrawSampleGrid(const RenderTexture& source, RenderTexture& destination, std::span<const float> xOffsets,
                    std::span<const float> yOffsets) {
    // Arguments are checked before the released cases, so a bad call throws even when there would
    // be nothing to draw.
    if (xOffsets.empty() || yOffsets.empty() || xOffsets.size() > kMaxOffsets ||
        yOffsets.size() > kMaxOffsets)
        throw base::ArgumentOutOfRangeException("a sample grid takes 1 to 8 offsets each way");
    // Destination rows are stored while later ones still have to read the source, so drawing in
    // place would mix new texels into the samples.
    if (&source == &destination)
        throw base::ArgumentException("a texture cannot be drawn into itself");
    if (!destination.IsCreated())
        return;
    if (!source.IsCreated())
        destination.Fill(Color::Clear());
    else if (source.layout().floating)
        DrawGrid(source.Floats().data(), source, destination, xOffsets, yOffsets);
    else
        DrawGrid(source.Bytes().data(), source, destination, xOffsets, yOffsets);
}

const std::string& RTHandle::name() const {
    // Static, so that an empty handle can return a reference that outlives the call.
    static const std::string empty;
    return _rt ? _rt->name() : empty;
}

bool RTHandles::ReAllocateIfNeeded(RTHandle& handle, const RenderTextureDescriptor& descriptor,
                                   FilterMode filterMode, TextureWrapMode wrapMode, int anisoLevel,
                                   float mipMapBias, const std::string& name) {
    const auto& rt = handle.rt();
    // A released texture counts as no match even if its settings agree. The descriptor comparison
    // covers size, samples, depth bits and format.
    if (rt && rt->IsCreated() && rt->descriptor() == descriptor && rt->filterMode == filterMode &&
        rt->wrapMode == wrapMode && rt->anisoLevel == anisoLevel && rt->mipMapBias == mipMapBias)
        return false;
    // Created before the old texture is touched, so if the descriptor is refused the exception
    // leaves the handle as it was.
    auto texture = RenderTexture::Create(descriptor, name);
    texture->filterMode = filterMode;
    texture->wrapMode = wrapMode;
    texture->anisoLevel = anisoLevel;
    texture->mipMapBias = mipMapBias;
    // Frees the pixels for every handle sharing the old texture. The assignment below redirects
    // this handle alone; other copies keep the released texture, which samples clear black.
    handle.Release();
    handle = RTHandle(std::move(texture));
    return true;
}

// Like the other recording methods, only appends a command; its effect comes when a context
// executes the buffer.
void CommandBuffer::SetGlobalFloat(int id, float value) {
    RenderCommand c{RenderCommand::Kind::SetGlobalFloat};
    c.propertyId = id;
    c.value = value;
    _commands.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(int id, const RTHandle& texture) {
    RenderCommand c{RenderCommand::Kind::SetGlobalTexture};
    c.propertyId = id;
    // The command shares ownership, so the texture object lives at least as long as the command
    // does, in the buffer or in a context's log.
    c.source = texture;
    _commands.push_back(std::move(c));
}

// Nothing is checked while recording: empty handles or a pass number out of range fail when the
// command runs. A null material means a plain resampling copy.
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

// Records no target. The draw goes to whatever target the context holds when it runs, set by an
// earlier SetRenderTarget or Blit.
void CommandBuffer::DrawFullScreen(std::shared_ptr<BlitMaterial> material, int pass) {
    RenderCommand c{RenderCommand::Kind::DrawFullScreen};
    c.material = std::move(material);
    c.pass = pass;
    _commands.push_back(std::move(c));
}

namespace {

// The mutex guards both the free list and the count of buffers handed out and not yet given back.
struct Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<CommandBuffer>> free;
    int outstanding = 0;
};

Pool& ThePool() {
    // Never destroyed, so code that runs during static destruction at exit can still reach the
    // pool.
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
    // Takes the buffer returned last. It was emptied on release but still carries its former name,
    // hence the renaming.
    auto buffer = std::move(pool.free.back());
    pool.free.pop_back();
    buffer->name = name;
    return buffer;
}

// The caller must stop using the buffer once it is given back, and give it back once: a second
// release would list it twice and let two callers record into it. Null is ignored and leaves the
// count alone.
void CommandBufferPool::Release(const std::shared_ptr<CommandBuffer>& buffer) {
    if (!buffer)
        return;
    // Emptied on return, not on reuse, so an idle buffer does not keep textures and materials
    // alive.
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
        // Logged after it has run, so a command that throws is absent from the log, while those
        // before it stay logged and in effect.
        Run(command);
        _executed.push_back(command);
    }
}

void ScriptableRenderContext::Draw(const BlitMaterial& material, int pass, RenderTexture& destination) {
    // Checked here because recording accepts any number; the pass function is then called with the
    // current globals and the destination.
    if (pass < 0 || pass >= material.passCount())
        throw base::InvalidOperationException("material '" + material.name() + "' has no pass " +
                                              std::to_string(pass));
    material.pass(pass)(_globals, destination);
}

void ScriptableRenderContext::Run(const RenderCommand& command) {
    // Looked up on the first call only, then reused for every command.
    static const int blitTexture = Shader::PropertyToID("_BlitTexture");
    switch (command.kind) {
        case RenderCommand::Kind::SetGlobalFloat:
            _globals.SetFloat(command.propertyId, command.value);
            break;
        case RenderCommand::Kind::SetGlobalTexture:
            _globals.SetTexture(command.propertyId, command.source);
            break;
        case RenderCommand::Kind::SetRenderTarget:
            // The target is a member, so it carries over to later buffers. An empty handle is
            // accepted here and makes a later full-screen draw fail.
            _target = command.destination;
            if (command.clear && _target.rt())
                _target.rt()->Fill(Color::Clear());
            break;
        case RenderCommand::Kind::Blit: {
            if (!command.source.rt() || !command.destination.rt())
                throw base::InvalidOperationException("a copy needs a source and a destination");
            RenderTexture& destination = *command.destination.rt();
            // Bound before drawing so that the material's pass can find the source under this
            // property; it stays bound afterwards.
            _globals.SetTexture(blitTexture, command.source);
            if (command.material) {
                Draw(*command.material, command.pass, destination);
            } else {
                // One offset of 0 each way: at equal sizes each pixel reads its own texel,
                // otherwise the source is resampled.
                static constexpr float kCentre[] = {0.0f};
                DrawSampleGrid(*command.source.rt(), destination, kCentre, kCentre);
            }
            // The destination becomes the current target, so a following full-screen draw lands on
            // it.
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
    // The list holds plain pointers, so the passes must stay alive until the last loop below has
    // finished.
    _passes.clear();
    RenderingData data{camera, this};
    for (const auto& feature : features)
        if (feature && feature->isActive())
            feature->AddRenderPasses(*this, data);
    // A separate loop, so every active feature has added its passes before the first one sets them
    // up.
    for (const auto& feature : features)
        if (feature && feature->isActive())
            feature->SetupRenderPasses(*this, data);
    // An insertion sort: stable like std::stable_sort, without the temporary
    // buffer that one takes from the heap every frame, and a frame has few
    // passes.
    for (std::size_t i = 1; i < _passes.size(); ++i) {
        ScriptableRenderPass* pass = _passes[i];
        std::size_t j = i;
        // The strict comparison keeps equal events in the order they were added: 500 (first), 300,
        // 500 (second) becomes 300, 500 (first), 500 (second).
        for (; j > 0 && pass->renderPassEvent < _passes[j - 1]->renderPassEvent; --j)
            _passes[j] = _passes[j - 1];
        _passes[j] = pass;
    }
    for (ScriptableRenderPass* pass : _passes) {
        auto cmd = CommandBufferPool::Get("CameraSetup");
        pass->OnCameraSetup(*cmd, data);
        // Setup commands run before the pass itself, so targets and properties set there are in
        // force when it executes. The context logs copies of the commands, so emptying the buffer
        // on release does not affect the log.
        context.ExecuteCommandBuffer(*cmd);
        CommandBufferPool::Release(cmd);
        pass->Execute(context, data);
    }
}

}  // namespace ql::engine
