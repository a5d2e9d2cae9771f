#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/ui/StyleEnums.h"

namespace ql::engine {

// How a stretch of rich text differs from the element's own style.
struct RichTextStyle {
    FontStyle fontStyle = FontStyle::Normal;
    float size = 0;  // panel units
    bool strikethrough = false;
    bool hasColor = false;
    Color color;
    float alpha = -1;       // replaces the colour's alpha when >= 0
    float lineHeight = -1;  // panel units when >= 0
    bool noBreak = false;
    int link = -1;       // index into RichText::links
    float rotate = 0;    // degrees, per glyph
    std::string sprite;  // for the object replacement character of a sprite

    friend bool operator==(const RichTextStyle&, const RichTextStyle&) = default;
};

// Text with the engine's inline tags taken out: <b>, <i>, <s>,
// <color=#rrggbb[aa]>, <alpha=#aa>, <size=N|N%|Npx>, <line-height=N>, <nobr>,
// <link="id">, <rotate=deg>, each closed by </name>, and <sprite name="x">
// (or <sprite=x>), which stands for one character; "\uXXXX" writes the code
// point XXXX. A tag that is not one of these, or is malformed, stays text.
// A single pass over the input; tags nest at most MaxDepth deep (deeper
// ones stay text).
struct RichText {
    static constexpr int MaxDepth = 32;
    // Distinct styles in one text; tags past it stay text.
    static constexpr size_t MaxStyles = 256;

    std::string text;                   // UTF-8, tags removed
    std::vector<RichTextStyle> styles;  // styles[0] is the base
    std::vector<uint16_t> styleOfByte;  // per byte of text
    std::vector<std::string> links;

    static RichText Parse(std::string_view markup, const RichTextStyle& base);
};

}  // namespace ql::engine
