#include "engine/ui/text/TextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ql::engine {

namespace {

// Faces by index; the paths come from the build (found at configure time).
enum FaceIndex : int {
    kSans,
    kSansBold,
    kSansItalic,
    kSansBoldItalic,
    kMono,
    kMonoBold,
    kArabic,
    kHebrew,
    kEmoji,
    kFaceCount
};

const char* const kFacePaths[kFaceCount] = {
    QL_FONT_SANS, QL_FONT_SANS_BOLD, QL_FONT_SANS_ITALIC, QL_FONT_SANS_BOLD_ITALIC,
    QL_FONT_MONO, QL_FONT_MONO_BOLD, QL_FONT_ARABIC,      QL_FONT_HEBREW,
    QL_FONT_EMOJI};

struct Fonts {
    FT_Library library = nullptr;
    // The Debian faces by FaceIndex, then registered families' faces.
    std::vector<FT_Face> faces = std::vector<FT_Face>(kFaceCount, nullptr);
    std::vector<hb_font_t*> hb = std::vector<hb_font_t*>(kFaceCount, nullptr);
    std::vector<float> current = std::vector<float>(kFaceCount, 0.0f);  // size each face is set to
    // The same files opened again for drawing: cairo sets its own sizes on
    // the faces it draws with and remembers them, so shaping must not share
    // a face with it (each would find the other's size in place).
    std::vector<FT_Face> drawFaces = std::vector<FT_Face>(kFaceCount, nullptr);
    std::vector<std::pair<std::string, int>> families;

    Fonts() {
        if (FT_Init_FreeType(&library) != 0)
            return;
        for (int i = 0; i < kFaceCount; ++i) {
            if (kFacePaths[i][0] == '\0' || FT_New_Face(library, kFacePaths[i], 0, &faces[i]) != 0) {
                faces[i] = nullptr;
                continue;
            }
            if (!FT_IS_SCALABLE(faces[i]) && faces[i]->num_fixed_sizes > 0)
                FT_Select_Size(faces[i], 0);
            hb[i] = hb_ft_font_create_referenced(faces[i]);
            if (FT_New_Face(library, kFacePaths[i], 0, &drawFaces[i]) != 0)
                drawFaces[i] = faces[i];
            else if (!FT_IS_SCALABLE(drawFaces[i]) && drawFaces[i]->num_fixed_sizes > 0)
                FT_Select_Size(drawFaces[i], 0);
        }
    }

    // Sets the face to `size` and returns the factor from its units to the
    // wanted size (not 1 only for bitmap faces, which have fixed strikes).
    float Use(int face, float size) {
        FT_Face f = faces[face];
        if (!FT_IS_SCALABLE(f)) {
            const float strike = static_cast<float>(f->size->metrics.y_ppem);
            return strike > 0 ? size / strike : 1.0f;
        }
        if (current[face] != size) {
            FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
            hb_ft_font_changed(hb[face]);
            current[face] = size;
        }
        return 1.0f;
    }
};

Fonts& GetFonts() {
    // Kept for the process: faces are shared by every layout and drawing.
    static Fonts* fonts = new Fonts();
    return *fonts;
}

int PrimaryFace(const std::string& family, FontStyle fontStyle) {
    for (const auto& [name, face] : GetFonts().families)
        if (name == family)
            return face;
    const bool mono = family.find("Mono") != std::string::npos || family.find("mono") != std::string::npos;
    const bool bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    const bool italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
    auto& fonts = GetFonts();
    int face = mono     ? (bold ? kMonoBold : kMono)
               : bold   ? (italic ? kSansBoldItalic : kSansBold)
               : italic ? kSansItalic
                        : kSans;
    if (!fonts.faces[face])
        face = fonts.faces[kSans] ? kSans : -1;
    return face;
}

// The face for one code point: the primary when it has the glyph, else the
// first fallback that does, else the primary (which draws its missing glyph).
int FaceFor(UChar32 c, int primary) {
    auto& fonts = GetFonts();
    // Emoji shown as pictures come from the colour face even where the text
    // face has a monochrome glyph.
    if (fonts.faces[kEmoji] && u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) &&
        FT_Get_Char_Index(fonts.faces[kEmoji], static_cast<FT_ULong>(c)) != 0)
        return kEmoji;
    if (FT_Get_Char_Index(fonts.faces[primary], static_cast<FT_ULong>(c)) != 0)
        return primary;
    for (int f : {kSans, kArabic, kHebrew, kEmoji})
        if (fonts.faces[f] && FT_Get_Char_Index(fonts.faces[f], static_cast<FT_ULong>(c)) != 0)
            return f;
    return primary;
}

struct Run {
    int32_t start, end;  // UTF-16 offsets
    int face;            // -1: a sprite
    uint16_t style;
};

// The text being laid out: UTF-16 with a style per unit.
struct Source {
    std::u16string text;
    std::vector<uint16_t> style;
    const std::vector<RichTextStyle>* styles;
    const TextStyle* base;
    int primary[4];  // by FontStyle

    float SizeOf(uint16_t s) const {
        const float size = (*styles)[s].size;
        return size > 0 ? size : base->size;
    }
};

// Shapes text[start, end) run by run (same face, same style) in visual order
// and appends glyphs at pen x; returns the advance.
float ShapeRange(const Source& src, int32_t start, int32_t end, bool rtl, hb_buffer_t* buffer,
                 std::vector<ShapedGlyph>* out, float penX) {
    auto& fonts = GetFonts();
    const auto& text = src.text;
    std::vector<Run> runs;
    int32_t i = start;
    while (i < end) {
        UChar32 c;
        int32_t next = i;
        U16_NEXT(text.data(), next, end, c);
        const uint16_t style = src.style[static_cast<size_t>(i)];
        const auto& rs = (*src.styles)[style];
        const int primary = src.primary[static_cast<int>(rs.fontStyle)];
        int face = c == 0xFFFC && !rs.sprite.empty() ? -1 : FaceFor(c, primary);
        // Marks and joiners join the run they sit in, and so do spaces except
        // after emoji (the colour face's space is not a text space).
        const bool joins = c == ' '
                               ? !runs.empty() && runs.back().face != kEmoji
                               : u_getIntPropertyValue(c, UCHAR_GENERAL_CATEGORY) == U_NON_SPACING_MARK ||
                                     c == 0xFE0F || c == 0x200D;
        if (face >= 0 && joins && !runs.empty() && runs.back().face >= 0 && runs.back().style == style)
            face = runs.back().face;
        if (!runs.empty() && runs.back().face == face && runs.back().style == style && face >= 0)
            runs.back().end = next;
        else
            runs.push_back({i, next, face, style});
        i = next;
    }
    if (rtl)
        std::reverse(runs.begin(), runs.end());
    const float spacing = src.base->letterSpacing;
    float x = penX;
    for (const auto& run : runs) {
        const float size = src.SizeOf(run.style);
        if (run.face < 0) {
            if (out)
                out->push_back({0, -1, x, 0, size, run.style});
            x += size + spacing;
            continue;
        }
        const float scale = fonts.Use(run.face, size);
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()),
                            static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                            run.end - run.start);
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(fonts.hb[run.face], buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
            const float advance = static_cast<float>(pos[g].x_advance) / 64.0f * scale;
            if (out)
                out->push_back({info[g].codepoint, run.face,
                                x + static_cast<float>(pos[g].x_offset) / 64.0f * scale,
                                -static_cast<float>(pos[g].y_offset) / 64.0f * scale, advance, run.style});
            x += advance + spacing;
        }
    }
    return x - penX;
}

// Decodes UTF-8 (invalid bytes become U+FFFD) into UTF-16, carrying each
// byte's style to the units it makes.
void Decode(std::string_view utf8, const std::vector<uint16_t>* byteStyles, Source& src) {
    src.text.clear();
    src.style.clear();
    src.text.reserve(utf8.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    while (i < length) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        const uint16_t style = byteStyles ? (*byteStyles)[static_cast<size_t>(at)] : 0;
        char16_t units[2];
        int32_t n = 0;
        UBool error = false;
        U16_APPEND(units, n, 2, c, error);
        (void)error;  // a decoded code point always fits two units
        for (int32_t k = 0; k < n; ++k) {
            src.text.push_back(units[k]);
            src.style.push_back(style);
        }
    }
}

}  // namespace

bool TextLayout::RegisterFontFamily(const std::string& family, const std::string& path) {
    auto& fonts = GetFonts();
    FT_Face face = nullptr;
    if (!fonts.library || FT_New_Face(fonts.library, path.c_str(), 0, &face) != 0)
        return false;
    FT_Face drawFace = nullptr;
    if (FT_New_Face(fonts.library, path.c_str(), 0, &drawFace) != 0)
        drawFace = face;
    fonts.faces.push_back(face);
    fonts.hb.push_back(hb_ft_font_create_referenced(face));
    fonts.current.push_back(0);
    fonts.drawFaces.push_back(drawFace);
    fonts.families.emplace_back(family, static_cast<int>(fonts.faces.size() - 1));
    return true;
}

bool TextLayout::FontsAvailable() {
    return GetFonts().faces[kSans] != nullptr;
}

void* TextLayout::FaceHandle(int face) {
    if (face < 0 || face >= static_cast<int>(GetFonts().drawFaces.size()))
        return nullptr;
    return GetFonts().drawFaces[face];
}

TextLayout TextLayout::Layout(std::string_view utf8, const TextStyle& style, float maxWidth, bool wrap,
                              bool richText) {
    TextLayout layout;
    layout._fontSize = style.size;
    Source src;
    src.base = &style;
    for (int f = 0; f < 4; ++f)
        src.primary[f] = PrimaryFace(style.family, static_cast<FontStyle>(f));
    const int primary = src.primary[static_cast<int>(style.style)];
    if (primary < 0 || style.size <= 0 || !std::isfinite(style.size) || style.size > 10000)
        return layout;
    auto& fonts = GetFonts();
    if (utf8.size() > MaxTextBytes)
        utf8 = utf8.substr(0, MaxTextBytes);

    RichTextStyle base;
    base.fontStyle = style.style;
    base.size = style.size;
    if (richText) {
        RichText rich = RichText::Parse(utf8, base);
        layout._styles = std::move(rich.styles);
        layout._links = std::move(rich.links);
        Decode(rich.text, &rich.styleOfByte, src);
    } else {
        layout._styles.push_back(base);
        Decode(utf8, nullptr, src);
    }
    src.styles = &layout._styles;
    const auto& text = src.text;
    const auto length = static_cast<int32_t>(text.size());

    // Metrics of the element's own face at a size, for line heights.
    auto metricsAt = [&](float size, float& ascender, float& height) {
        fonts.Use(primary, size);
        const FT_Size_Metrics& m = fonts.faces[primary]->size->metrics;
        ascender = static_cast<float>(m.ascender) / 64.0f;
        height = static_cast<float>(m.height) / 64.0f;
    };
    float baseAscender, baseHeight;
    metricsAt(style.size, baseAscender, baseHeight);
    layout._lineHeight = baseHeight;

    static hb_buffer_t* buffer = hb_buffer_create();
    const bool wrapping = wrap && maxWidth > 0;
    UBreakIterator* breaks = nullptr;
    if (wrapping) {
        UErrorCode status = U_ZERO_ERROR;
        breaks = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(text.data()), length, &status);
        if (U_FAILURE(status))
            breaks = nullptr;
    }
    UBiDi* bidi = ubidi_open();
    float top = 0;

    auto emitLine = [&](int32_t start, int32_t end) {
        // Trailing spaces do not count for width.
        int32_t visibleEnd = end;
        while (visibleEnd > start && (text[static_cast<size_t>(visibleEnd - 1)] == u' ' ||
                                      text[static_cast<size_t>(visibleEnd - 1)] == u'\n'))
            --visibleEnd;
        TextLine line;
        UErrorCode st = U_ZERO_ERROR;
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()) + start, visibleEnd - start,
                      UBIDI_DEFAULT_LTR, nullptr, &st);
        float x = 0;
        if (U_SUCCESS(st) && visibleEnd > start) {
            line.rightToLeft = ubidi_getParaLevel(bidi) & 1;
            const int32_t runs = ubidi_countRuns(bidi, &st);
            for (int32_t r = 0; U_SUCCESS(st) && r < runs; ++r) {
                int32_t runStart = 0, runLength = 0;
                const UBiDiDirection dir = ubidi_getVisualRun(bidi, r, &runStart, &runLength);
                x += ShapeRange(src, start + runStart, start + runStart + runLength, dir == UBIDI_RTL, buffer,
                                &line.glyphs, x);
            }
        }
        // The line is as tall as its largest text, or its line height.
        float ascender = baseAscender, height = baseHeight, explicitHeight = -1;
        for (int32_t k = start; k < std::max(visibleEnd, start + 1) && k < length; ++k) {
            const auto& rs = layout._styles[src.style[static_cast<size_t>(k)]];
            if (rs.lineHeight >= 0)
                explicitHeight = std::max(explicitHeight, rs.lineHeight);
            const float size = src.SizeOf(src.style[static_cast<size_t>(k)]);
            if (size != style.size) {
                const float k2 = size / style.size;
                ascender = std::max(ascender, baseAscender * k2);
                height = std::max(height, baseHeight * k2);
            }
        }
        if (explicitHeight >= 0) {
            ascender += (explicitHeight - height) / 2;
            height = explicitHeight;
        }
        line.width = x;
        line.height = height;
        line.baseline = top + ascender;
        top += height;
        layout._size.x = std::max(layout._size.x, x);
        layout._lines.push_back(std::move(line));
    };
    auto breakAllowed = [&](int32_t pos) {
        // Not inside a <nobr> stretch.
        if (pos <= 0 || pos >= length)
            return true;
        return !(layout._styles[src.style[static_cast<size_t>(pos - 1)]].noBreak &&
                 layout._styles[src.style[static_cast<size_t>(pos)]].noBreak);
    };

    int32_t paragraph = 0;
    while (paragraph <= length) {
        int32_t paraEnd = paragraph;
        while (paraEnd < length && text[static_cast<size_t>(paraEnd)] != u'\n')
            ++paraEnd;
        if (!breaks) {
            emitLine(paragraph, paraEnd);
        } else {
            // Greedy: take break opportunities while the line still fits;
            // a single segment wider than the line stands alone.
            int32_t lineStart = paragraph;
            int32_t lastFit = -1;
            int32_t pos = ubrk_following(breaks, paragraph);
            while (true) {
                while (pos != UBRK_DONE && pos < paraEnd && !breakAllowed(pos))
                    pos = ubrk_following(breaks, pos);
                if (pos == UBRK_DONE || pos > paraEnd)
                    pos = paraEnd;
                int32_t measureEnd = pos;
                while (measureEnd > lineStart && text[static_cast<size_t>(measureEnd - 1)] == u' ')
                    --measureEnd;
                const float w = ShapeRange(src, lineStart, measureEnd, false, buffer, nullptr, 0);
                if (w > maxWidth && lastFit > lineStart) {
                    emitLine(lineStart, lastFit);
                    lineStart = lastFit;
                    lastFit = -1;
                    continue;  // measure the same break again on the new line
                }
                lastFit = pos;
                if (pos >= paraEnd)
                    break;
                pos = ubrk_following(breaks, pos);
            }
            emitLine(lineStart, paraEnd);
        }
        paragraph = paraEnd + 1;
        if (paraEnd >= length)
            break;
    }
    if (breaks)
        ubrk_close(breaks);
    ubidi_close(bidi);
    layout._size.y = top;
    return layout;
}

}  // namespace ql::engine
