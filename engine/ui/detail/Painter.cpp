/*
 * Draws a panel's element tree with cairo and turns the result into RGBA pixels, which can be
 * written as a PNG. Panel::Render sets up a surface in screen pixels, DrawElement walks the tree
 * in paint order using the rects and resolved styles the elements hand out, and the finished
 * surface is converted from cairo's premultiplied format to straight alpha. Textures and font
 * faces are converted once and kept in static caches that have no locking, so rendering belongs on
 * one thread.
 */
#include <cairo-ft.h>
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "engine/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextElement.h"
#include "engine/ui/UiResources.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/text/TextLayout.h"

namespace ql::engine {

namespace {

// Opacity scales the alpha alone; cairo expects colour components that are not premultiplied here.
void SetColor(cairo_t* cr, const Color& c, float opacity = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity);
}

// Adds the outline to the current path without drawing it; callers then fill, stroke or clip. Only
// the radii are read from the style, which lets the border code pass a copy with smaller ones.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, const ResolvedStyle& s) {
    // A radius is capped at half the shorter side so that neighbouring corners cannot overlap: in
    // a 40 by 20 box, 30 becomes 10.
    const double limit = std::min(w, h) / 2;
    const double tl = std::min<double>(s.borderTopLeftRadius, limit),
                 tr = std::min<double>(s.borderTopRightRadius, limit);
    const double br = std::min<double>(s.borderBottomRightRadius, limit),
                 bl = std::min<double>(s.borderBottomLeftRadius, limit);
    if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Without a new sub-path cairo would draw a line from the current point to the first arc. The
    // arcs run clockwise from the top right, and cairo joins them with the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cairo_arc(cr, x + w - br, y + h - br, br, 0, M_PI / 2);
    cairo_arc(cr, x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cairo_arc(cr, x + tl, y + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Pictures as cairo surfaces, converted once per texture and apply count.
struct SurfaceCache {
    struct Entry {
        // Tells whether the texture behind the raw key still exists. A later texture may be
        // allocated at the same address, and then this pointer has expired and the old picture is
        // not reused.
        std::weak_ptr<Texture2D> texture;
        int applyCount;
        cairo_surface_t* surface;
    };
    std::unordered_map<const Texture2D*, Entry> entries;

    // The texture must not be null. The surface stays owned by the cache, so callers must not
    // destroy it, nor keep it past a later call that finds the texture changed.
    cairo_surface_t* Get(const std::shared_ptr<Texture2D>& t) {
        auto it = entries.find(t.get());
        if (it != entries.end()) {
            if (!it->second.texture.expired() && it->second.applyCount == t->ApplyCount())
                return it->second.surface;
            cairo_surface_destroy(it->second.surface);
            entries.erase(it);
        }
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t->Width(), t->Height());
        // Cairo requires a flush before its pixels are touched directly and a mark_dirty
        // afterwards.
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        // Texture rows run bottom to top; cairo's top to bottom.
        for (int y = 0; y < t->Height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < t->Width(); ++x) {
                const Color c = t->GetPixel(x, t->Height() - 1 - y);
                auto ch = [](float v) {
                    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
                };
                // ARGB32 holds premultiplied colour with alpha in the top byte. Pure red at alpha
                // 0.5 gives a = 128 and red 255 * 128 / 255 = 128, so the pixel is 0x80800000.
                const uint32_t a = ch(c.a);
                row[x] = (a << 24) | ((ch(c.r) * a / 255) << 16) | ((ch(c.g) * a / 255) << 8) |
                         (ch(c.b) * a / 255);
            }
        }
        cairo_surface_mark_dirty(s);
        entries[t.get()] = {t, t->ApplyCount(), s};
        return s;
    }
};

SurfaceCache& Surfaces() {
    // Allocated on first use and not deleted, so no destructor runs on it at exit.
    static SurfaceCache* cache = new SurfaceCache();
    return *cache;
}

// Returns null for a face without a handle. That result is cached as well, so the handle is not
// looked up again.
cairo_font_face_t* CairoFace(int face) {
    static std::unordered_map<int, cairo_font_face_t*> faces;
    auto it = faces.find(face);
    if (it != faces.end())
        return it->second;
    auto* ft = static_cast<FT_Face>(TextLayout::FaceHandle(face));
    // Cairo does not take ownership of the FT_Face, so the handle has to stay open as long as this
    // cached face is in use. FT_LOAD_COLOR lets colour glyphs load as such.
    cairo_font_face_t* cf = ft ? cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_COLOR) : nullptr;
    faces[face] = cf;
    return cf;
}

void DrawPicture(cairo_t* cr, cairo_surface_t* surface, double x, double y, double w, double h,
                 ScaleMode mode, const Color& tint, float opacity) {
    const double sw = cairo_image_surface_get_width(surface), sh = cairo_image_surface_get_height(surface);
    // Empty pictures and boxes are dropped early; a zero size would lead to a division by zero or
    // a scale that cairo rejects.
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0)
        return;
    double sx = w / sw, sy = h / sh, ox = x, oy = y;
    if (mode != ScaleMode::StretchToFill) {
        // A 100 by 50 picture in a 200 by 200 box has ratios 2 and 4. Fitting takes 2, giving 200
        // by 100 with 50 free above and below; the other mode takes 4, giving 400 by 200 with 100
        // cut off at the left and right.
        const double k = mode == ScaleMode::ScaleToFit ? std::min(sx, sy) : std::max(sx, sy);
        sx = sy = k;
        ox = x + (w - sw * k) / 2;
        oy = y + (h - sh * k) / 2;
    }
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // Cuts off what a filling scale pushes outside the box, and bounds the group used for tinting.
    cairo_clip(cr);
    // The tint's alpha does not count here, because both branches apply it when painting.
    const bool tinted = !(tint.r == 1 && tint.g == 1 && tint.b == 1);
    if (!tinted) {
        cairo_translate(cr, ox, oy);
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint_with_alpha(cr, tint.a * opacity);
    } else {
        // In a group: the picture, multiplied by the tint (which paints the
        // whole clip), then kept only where the picture is. The transform is
        // undone before the group is closed, so it lands where it was drawn.
        cairo_push_group(cr);
        cairo_save(cr);
        cairo_translate(cr, ox, oy);
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        // An opaque pixel with red 0.8 under a tint of 0.5 becomes 0.4. The multiply also colours
        // the empty parts of the clip, which the DEST_IN step below removes again.
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, tint.r, tint.g, tint.b);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, tint.a * opacity);
    }
    cairo_restore(cr);
}

void DrawText(cairo_t* cr, TextElement& t, const Rect& content, float opacity) {
    const auto& s = t.resolvedStyle();
    const TextLayout& layout = t.LayoutFor(content.width);
    if (layout.Lines().empty())
        return;
    const int anchor = static_cast<int>(s.textAlign);
    // The anchor's number encodes both axes, three columns to a row: 5 is row 1, column 2, so
    // middle right.
    const int column = anchor % 3, row = anchor / 3;
    // Vertical alignment moves the whole text block, while the horizontal offset is computed per
    // line from that line's width. Text larger than the box gives a negative offset and spills
    // over evenly when centred.
    const double top = content.y + (row == 1   ? (content.height - layout.Size().y) / 2
                                    : row == 2 ? content.height - layout.Size().y
                                               : 0);
    static std::vector<cairo_glyph_t> glyphs;  // main thread only; kept between frames
    const auto& styles = layout.Styles();
    for (const auto& line : layout.Lines()) {
        const double left = content.x + (column == 1   ? (content.width - line.width) / 2
                                         : column == 2 ? content.width - line.width
                                                       : 0);
        const double baseline = top + line.baseline;
        size_t i = 0;
        // Draws in runs of glyphs that share a face and style, so that one cairo call covers a
        // run. The inner loop takes at least the glyph it starts on, so i has moved on before any
        // of the continue statements below.
        while (i < line.glyphs.size()) {
            const int face = line.glyphs[i].face;
            const uint16_t styleIndex = line.glyphs[i].style;
            const RichTextStyle& rs = styles[styleIndex];
            // A rich text size of 0 or less means the text's base size.
            const double size = rs.size > 0 ? rs.size : layout.size();
            Color color = rs.hasColor ? rs.color : s.color;
            // A non-negative alpha from the rich text replaces the alpha of the colour, whichever
            // source the colour came from.
            if (rs.alpha >= 0)
                color.a = rs.alpha;
            const size_t first = i;
            glyphs.clear();
            for (;
                 i < line.glyphs.size() && line.glyphs[i].face == face && line.glyphs[i].style == styleIndex;
                 ++i)
                glyphs.push_back(
                    {line.glyphs[i].glyph, left + line.glyphs[i].x, baseline + line.glyphs[i].y});
            // Both ends are taken from the glyph positions, for the line drawn under or through
            // the run.
            const double runStart = left + line.glyphs[first].x;
            const double runEnd = left + line.glyphs[i - 1].x + line.glyphs[i - 1].advance;
            // A negative face marks sprites. At size 20 the square reaches 16 above the baseline
            // and 4 below it; a sprite whose texture is not found is skipped, but its space in the
            // line remains.
            if (face < 0) {
                // Sprites: their picture, one square of the text's size each.
                if (auto texture = UiResources::FindTexture(rs.sprite))
                    for (const auto& g : glyphs)
                        DrawPicture(cr, Surfaces().Get(texture), g.x, baseline - size * 0.8, size, size,
                                    ScaleMode::ScaleToFit, Color(1, 1, 1, color.a), opacity);
                continue;
            }
            cairo_font_face_t* cf = CairoFace(face);
            if (!cf)
                continue;
            SetColor(cr, color, opacity);
            cairo_set_font_face(cr, cf);
            cairo_set_font_size(cr, size);
            // Rotated glyphs are drawn one by one, because each turns about its own origin on the
            // baseline and not about the start of the run.
            if (rs.rotate != 0) {
                for (const auto& g : glyphs) {
                    cairo_save(cr);
                    cairo_translate(cr, g.x, g.y);
                    cairo_rotate(cr, rs.rotate * M_PI / 180);
                    cairo_glyph_t one{g.index, 0, 0};
                    cairo_show_glyphs(cr, &one, 1);
                    cairo_restore(cr);
                }
            } else {
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            }
            if (rs.strikethrough || rs.link >= 0) {
                // A strike through the middle of the x-height; links underlined.
                const double y = rs.strikethrough ? baseline - size * 0.3 : baseline + size * 0.12;
                // The line grows with the text but does not get thinner than 1: size 28 gives 2,
                // sizes up to 14 give 1.
                cairo_set_line_width(cr, std::max(1.0, size / 14));
                cairo_move_to(cr, runStart, y);
                cairo_line_to(cr, runEnd, y);
                cairo_stroke(cr);
            }
        }
    }
}

// Paints one element and then its subtree, with later children on top of earlier ones. The matrix
// on entry is the parent's coordinate space, and it is put back on exit, so siblings do not affect
// each other.
void DrawElement(cairo_t* cr, VisualElement& e, float parentOpacity) {
    const auto& s = e.resolvedStyle();
    if (s.display == DisplayStyle::None)
        return;
    const Rect& r = e.layout();
    // A full save only where a clip must be undone; otherwise the matrix is
    // all that changes (a cairo save allocates).
    const float opacityValue = std::clamp(s.opacity, 0.0f, 1.0f);
    // Covers both places below that set a lasting clip, the opacity group and hidden overflow. A
    // new clip added here must be included, or it would leak into the siblings.
    const bool clips = s.overflow == Overflow::Hidden || (opacityValue < 1 && e.HierarchyChildCount() > 0);
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    if (clips)
        cairo_save(cr);
    // Has to run on every way out from here on, since the matrix changes right below.
    auto restore = [&] {
        if (clips)
            cairo_restore(cr);
        cairo_set_matrix(cr, &saved);
    };
    cairo_translate(cr, r.x, r.y);
    // Transforms about the centre; drawn only, the layout is untouched.
    const float tx =
        s.translate.x.unit == LengthUnit::Percent ? s.translate.x.value * r.width / 100 : s.translate.x.value;
    const float ty = s.translate.y.unit == LengthUnit::Percent ? s.translate.y.value * r.height / 100
                                                               : s.translate.y.value;
    const float deg = s.rotate.angle.ToDegrees();
    const auto& sc = s.scale.value;
    if (tx != 0 || ty != 0 || deg != 0 || sc.x != 1 || sc.y != 1) {
        // Moves the origin to the centre, turns and scales there, and moves back. Points are
        // scaled first and then rotated, so an uneven scale follows the element's own axes.
        cairo_translate(cr, tx + r.width / 2, ty + r.height / 2);
        if (deg != 0)
            cairo_rotate(cr, deg * M_PI / 180);
        if (sc.x != 1 || sc.y != 1) {
            // A zero scale cannot be inverted and would put the cairo context in an error state
            // that blocks all later drawing. Nothing would be visible anyway, so the subtree is
            // skipped.
            if (sc.x == 0 || sc.y == 0) {
                restore();
                return;
            }
            cairo_scale(cr, sc.x, sc.y);
        }
        cairo_translate(cr, -r.width / 2, -r.height / 2);
    }
    // An element with opacity below 1 and children draws as one group, so
    // overlapping children do not show through each other; the group is
    // clipped to its box (unclipped groups cost several times as much).
    const float opacity = opacityValue;
    const bool group = opacity < 1 && e.HierarchyChildCount() > 0;
    // A fully transparent element hides its whole subtree, so nothing below it is visited.
    if (opacity <= 0) {
        restore();
        return;
    }
    // A childless element applies its opacity directly to its colours. A group leaves its own out
    // here, as it is applied once when the group is painted.
    float own = parentOpacity * (group ? 1 : opacity);
    if (group) {
        cairo_rectangle(cr, 0, 0, r.width, r.height);
        cairo_clip(cr);
        cairo_push_group(cr);
    }
    // Hidden visibility suppresses just this element's own drawing; the children are still visited
    // and decide by their own style.
    const bool visible = s.visibility == Visibility::Visible;
    if (visible && s.backgroundColor.a > 0) {
        RoundedRect(cr, 0, 0, r.width, r.height, s);
        SetColor(cr, s.backgroundColor, own);
        cairo_fill(cr);
    }
    if (visible && s.backgroundImage)
        DrawPicture(cr, Surfaces().Get(s.backgroundImage), 0, 0, r.width, r.height, s.backgroundScaleMode,
                    s.backgroundImageTintColor, own);
    if (visible) {
        // The picture goes into the content box, inside padding and borders, unlike the background
        // image, which covers the whole rect.
        if (auto* img = dynamic_cast<Image*>(&e); img && img->image()) {
            const Rect c = e.contentRect();
            DrawPicture(cr, Surfaces().Get(img->image()), c.x, c.y, c.width, c.height, img->scaleMode(),
                        img->TintColor(), own);
        }
    }
    // Borders: one stroke when all sides agree, else a fill per side.
    const float bw[4] = {s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth, s.borderLeftWidth};
    const Color bc[4] = {s.borderTopColor, s.borderRightColor, s.borderBottomColor, s.borderLeftColor};
    if (visible && (bw[0] > 0 || bw[1] > 0 || bw[2] > 0 || bw[3] > 0)) {
        const bool uniform = bw[0] == bw[1] && bw[1] == bw[2] && bw[2] == bw[3] && bc[0] == bc[1] &&
                             bc[1] == bc[2] && bc[2] == bc[3];
        if (uniform) {
            // A stroke is centred on its path, so the path is inset by half the width. A border of
            // 4 on a 100 by 50 box follows a 96 by 46 path at (2, 2), and a radius of 10 becomes
            // 8, which keeps the outer edge on the box.
            const double h = bw[0] / 2.0;
            ResolvedStyle inner = s;
            inner.borderTopLeftRadius = std::max(0.0f, s.borderTopLeftRadius - bw[0] / 2);
            inner.borderTopRightRadius = std::max(0.0f, s.borderTopRightRadius - bw[0] / 2);
            inner.borderBottomRightRadius = std::max(0.0f, s.borderBottomRightRadius - bw[0] / 2);
            inner.borderBottomLeftRadius = std::max(0.0f, s.borderBottomLeftRadius - bw[0] / 2);
            RoundedRect(cr, h, h, r.width - bw[0], r.height - bw[0], inner);
            SetColor(cr, bc[0], own);
            cairo_set_line_width(cr, bw[0]);
            cairo_stroke(cr);
        } else {
            // The sides are plain rectangles that overlap at the corners, where the later one in
            // the order covers the earlier.
            const double rects[4][4] = {{0, 0, r.width, bw[0]},
                                        {r.width - bw[1], 0, bw[1], r.height},
                                        {0, r.height - bw[2], r.width, bw[2]},
                                        {0, 0, bw[3], r.height}};
            for (int i = 0; i < 4; ++i)
                if (bw[i] > 0 && bc[i].a > 0) {
                    cairo_rectangle(cr, rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
                    SetColor(cr, bc[i], own);
                    cairo_fill(cr);
                }
        }
    }
    if (visible)
        if (auto* t = dynamic_cast<TextElement*>(&e))
            DrawText(cr, *t, e.contentRect(), own);
    // Set after the element's own drawing, so it limits the children alone. They are cut at the
    // outer border edge, rounded corners included.
    if (s.overflow == Overflow::Hidden) {
        RoundedRect(cr, 0, 0, r.width, r.height, s);
        cairo_clip(cr);
    }
    // Inside a group the children start again at 1, since the group applies the opacity to all of
    // them together. Without a group, an element that has children has opacity 1, so own passes on
    // unchanged.
    for (const auto& c : e.HierarchyChildren())
        DrawElement(cr, *c, group ? 1.0f : own);
    // Popping also drops the clip set inside the group, so the picture is painted under the clip
    // set before it.
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity * parentOpacity);
    }
    restore();
}

}  // namespace

UiImage Panel::Render() const {
    UiImage image;
    Render(image);
    return image;
}

// Overwrites the given image; passing the same one again lets its pixel buffer be reused when the
// size has not changed.
void Panel::Render(UiImage& image) const {
    image.width = _screenWidth;
    image.height = _screenHeight;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, _screenWidth, _screenHeight);
    cairo_t* cr = cairo_create(surface);
    // Layout units become pixels here, so everything below draws in unscaled units.
    cairo_scale(cr, _scale, _scale);
    DrawElement(cr, *_root, 1.0f);
    cairo_destroy(cr);
    // Makes pending drawing reach the memory before it is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Widened before multiplying so that a large screen cannot overflow int. Rows are written
    // without padding, whereas the surface is read by its stride.
    image.rgba.resize(static_cast<size_t>(_screenWidth) * static_cast<size_t>(_screenHeight) * 4);
    uint8_t* out = image.rgba.data();
    // Opaque pixels (most of a screen) only change byte order; the others
    // are divided by their alpha.
    for (int y = 0; y < _screenHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < _screenWidth; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (a == 255) {
                out[0] = static_cast<uint8_t>(p >> 16);
                out[1] = static_cast<uint8_t>(p >> 8);
                out[2] = static_cast<uint8_t>(p);
                out[3] = 255;
            } else if (a == 0) {
                // A transparent premultiplied pixel carries no colour, and dividing by its alpha
                // would be a division by zero.
                out[0] = out[1] = out[2] = out[3] = 0;
            } else {
                auto un = [a](uint32_t v) {
                    // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives
                    // (16320 + 64) / 128 = 128. The upper bound keeps a component larger than its
                    // alpha from wrapping in the byte.
                    return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
                };
                out[0] = un((p >> 16) & 0xFF);
                out[1] = un((p >> 8) & 0xFF);
                out[2] = un(p & 0xFF);
                out[3] = static_cast<uint8_t>(a);
            }
            out += 4;
        }
    }
    cairo_surface_destroy(surface);
}

bool Panel::SaveAsPng(const std::string& path) const {
    return Render().SaveAsPng(path);
}

bool UiImage::SaveAsPng(const std::string& path) const {
    // Checked before the file is opened, so a call with a mismatched buffer leaves an existing
    // file alone. The rows below rely on exactly four bytes per pixel.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // Libpng reports errors by jumping back to this point with a non-zero value, which leads to
    // the else branch. The handle and the file are then released by the same code as on success.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Level 1 favours speed over file size.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // The close comes first in the condition, so it runs even after a failure. It also writes out
    // buffered data, so its own failure, on a full disk for example, counts as a failed save.
    ok = (std::fclose(file) == 0) && ok;
    // Removes a partly written file. An earlier file at this path is gone as well by then, because
    // opening for writing emptied it.
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

}  // namespace ql::engine
