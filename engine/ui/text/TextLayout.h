#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/StyleEnums.h"
#include "engine/ui/text/RichText.h"

namespace ql::engine {

// What text is shaped with: a family (empty: the default sans face), a size
// in panel units, bold and italic, and extra space after every glyph.
struct TextStyle {
    std::string family;
    float size = 12;
    FontStyle style = FontStyle::Normal;
    float letterSpacing = 0;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// One positioned glyph: its index in the face it came from (see
// TextLayout::FaceHandle) and its pen position within the line.
// A glyph of face -1 is a sprite of its style, a square of the style's size
// standing on the baseline.
struct ShapedGlyph {
    uint32_t glyph = 0;
    int face = 0;
    float x = 0;
    float y = 0;
    float advance = 0;
    uint16_t style = 0;  // index into TextLayout::Styles()
};

struct TextLine {
    std::vector<ShapedGlyph> glyphs;
    float width = 0;
    float baseline = 0;  // from the top of the text
    float height = 0;
    bool rightToLeft = false;
};

// Text shaped with HarfBuzz over FreeType faces (falling back face by face
// for characters the first lacks: Latin, Arabic, Hebrew, emoji), broken into
// lines at ICU's line-break opportunities when a width is given, and each
// line reordered into visual runs by ICU's bidi algorithm. Fonts are the
// Debian ones found at configure time. Main thread only.
class TextLayout {
public:
    // Inputs beyond this many bytes are cut before shaping.
    static constexpr size_t MaxTextBytes = 64 * 1024;

    // maxWidth <= 0 or wrap false: one line per paragraph ('\n'). With
    // richText the engine's inline tags are read (see RichText).
    static TextLayout Layout(std::string_view utf8, const TextStyle& style, float maxWidth, bool wrap,
                             bool richText = false);

    // The styles glyphs refer to; [0] is the element's own.
    const std::vector<RichTextStyle>& Styles() const noexcept { return _styles; }
    const std::vector<std::string>& Links() const noexcept { return _links; }

    const std::vector<TextLine>& Lines() const noexcept { return _lines; }
    float LineHeight() const noexcept { return _lineHeight; }
    Vector2 Size() const noexcept { return _size; }
    float size() const noexcept { return _fontSize; }

    // The FreeType face (FT_Face) of a glyph's face index, for drawing.
    static void* FaceHandle(int face);
    // Makes the font file at `path` the face of `family` (all styles);
    // false when it cannot be read. Later layouts use it; kept for the process.
    static bool RegisterFontFamily(const std::string& family, const std::string& path);
    // False when no font was found at configure time.
    static bool FontsAvailable();

private:
    std::vector<TextLine> _lines;
    std::vector<RichTextStyle> _styles;
    std::vector<std::string> _links;
    float _lineHeight = 0;
    float _fontSize = 0;
    Vector2 _size;
};

}  // namespace ql::engine
