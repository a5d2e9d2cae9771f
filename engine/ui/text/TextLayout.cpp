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

#include <algorithm>
#include <cmath>
#include <memory>

namespace ql::engine {

namespace {

// Faces by index; the paths come from the build (found at configure time).
enum FaceIndex : int { kSans, kSansBold, kSansItalic, kSansBoldItalic, kMono, kMonoBold, kArabic, kHebrew, kEmoji, kFaceCount };

const char* const kFacePaths[kFaceCount] = {QL_FONT_SANS,   QL_FONT_SANS_BOLD, QL_FONT_SANS_ITALIC,
                                            QL_FONT_SANS_BOLD_ITALIC, QL_FONT_MONO, QL_FONT_MONO_BOLD,
                                            QL_FONT_ARABIC, QL_FONT_HEBREW,    QL_FONT_EMOJI};

struct Fonts {
    FT_Library library = nullptr;
    FT_Face faces[kFaceCount] = {};
    hb_font_t* hb[kFaceCount] = {};
    float current[kFaceCount] = {};  // size each face is set to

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

int PrimaryFace(const TextStyle& style) {
    const bool mono = style.family.find("Mono") != std::string::npos || style.family.find("mono") != std::string::npos;
    const bool bold = style.style == FontStyle::Bold || style.style == FontStyle::BoldAndItalic;
    const bool italic = style.style == FontStyle::Italic || style.style == FontStyle::BoldAndItalic;
    auto& fonts = GetFonts();
    int face = mono ? (bold ? kMonoBold : kMono) : bold ? (italic ? kSansBoldItalic : kSansBold) : italic ? kSansItalic : kSans;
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
    int face;
    bool rtl;
};

// Shapes text[start, end) run by run (same face, same direction) in visual
// order and appends glyphs at pen x; returns the advance.
float ShapeRange(const std::u16string& text, int32_t start, int32_t end, bool rtl, int primary, const TextStyle& style,
                 hb_buffer_t* buffer, std::vector<ShapedGlyph>* out, float penX) {
    auto& fonts = GetFonts();
    std::vector<Run> runs;
    int32_t i = start;
    while (i < end) {
        UChar32 c;
        int32_t next = i;
        U16_NEXT(text.data(), next, end, c);
        int face = FaceFor(c, primary);
        // Spaces and marks join the run they sit in.
        if (!runs.empty() && (c == ' ' || u_getIntPropertyValue(c, UCHAR_GENERAL_CATEGORY) == U_NON_SPACING_MARK ||
                              c == 0xFE0F || c == 0x200D))
            face = runs.back().face;
        if (!runs.empty() && runs.back().face == face)
            runs.back().end = next;
        else
            runs.push_back({i, next, face, rtl});
        i = next;
    }
    if (rtl)
        std::reverse(runs.begin(), runs.end());
    float x = penX;
    for (const auto& run : runs) {
        const float scale = fonts.Use(run.face, style.size);
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                            static_cast<unsigned>(run.start), run.end - run.start);
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(fonts.hb[run.face], buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
            if (out)
                out->push_back({info[g].codepoint, run.face, x + static_cast<float>(pos[g].x_offset) / 64.0f * scale,
                                -static_cast<float>(pos[g].y_offset) / 64.0f * scale});
            x += static_cast<float>(pos[g].x_advance) / 64.0f * scale + style.letterSpacing;
        }
    }
    return x - penX;
}

}  // namespace

bool TextLayout::FontsAvailable() { return GetFonts().faces[kSans] != nullptr; }

void* TextLayout::FaceHandle(int face) {
    if (face < 0 || face >= kFaceCount)
        return nullptr;
    return GetFonts().faces[face];
}

TextLayout TextLayout::Layout(std::string_view utf8, const TextStyle& style, float maxWidth, bool wrap) {
    TextLayout layout;
    layout._fontSize = style.size;
    const int primary = PrimaryFace(style);
    if (primary < 0 || style.size <= 0 || !std::isfinite(style.size))
        return layout;
    auto& fonts = GetFonts();
    fonts.Use(primary, style.size);
    const FT_Size_Metrics& m = fonts.faces[primary]->size->metrics;
    const float ascender = static_cast<float>(m.ascender) / 64.0f;
    layout._lineHeight = static_cast<float>(m.height) / 64.0f;

    if (utf8.size() > MaxTextBytes)
        utf8 = utf8.substr(0, MaxTextBytes);
    std::u16string text(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return layout;
    text.resize(static_cast<size_t>(length));

    static hb_buffer_t* buffer = hb_buffer_create();
    const bool wrapping = wrap && maxWidth > 0;
    UBreakIterator* breaks = nullptr;
    if (wrapping) {
        status = U_ZERO_ERROR;
        breaks = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(text.data()), length, &status);
        if (U_FAILURE(status))
            breaks = nullptr;
    }
    UBiDi* bidi = ubidi_open();

    auto emitLine = [&](int32_t start, int32_t end) {
        // Trailing spaces do not count for width.
        int32_t visibleEnd = end;
        while (visibleEnd > start && (text[static_cast<size_t>(visibleEnd - 1)] == u' ' ||
                                      text[static_cast<size_t>(visibleEnd - 1)] == u'\n'))
            --visibleEnd;
        TextLine line;
        line.baseline = ascender + layout._lineHeight * static_cast<float>(layout._lines.size());
        UErrorCode st = U_ZERO_ERROR;
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()) + start, visibleEnd - start, UBIDI_DEFAULT_LTR,
                      nullptr, &st);
        float x = 0;
        if (U_SUCCESS(st) && visibleEnd > start) {
            line.rightToLeft = ubidi_getParaLevel(bidi) & 1;
            const int32_t runs = ubidi_countRuns(bidi, &st);
            for (int32_t r = 0; U_SUCCESS(st) && r < runs; ++r) {
                int32_t runStart = 0, runLength = 0;
                const UBiDiDirection dir = ubidi_getVisualRun(bidi, r, &runStart, &runLength);
                x += ShapeRange(text, start + runStart, start + runStart + runLength, dir == UBIDI_RTL, primary, style,
                                buffer, &line.glyphs, x);
            }
        }
        line.width = x;
        layout._size.x = std::max(layout._size.x, x);
        layout._lines.push_back(std::move(line));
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
                if (pos == UBRK_DONE || pos > paraEnd)
                    pos = paraEnd;
                int32_t measureEnd = pos;
                while (measureEnd > lineStart && text[static_cast<size_t>(measureEnd - 1)] == u' ')
                    --measureEnd;
                const float w = ShapeRange(text, lineStart, measureEnd, false, primary, style, buffer, nullptr, 0);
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
    layout._size.y = layout._lineHeight * static_cast<float>(layout._lines.size());
    return layout;
}

}  // namespace ql::engine
