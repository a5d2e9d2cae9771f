/*
 * Lays out and measures an element's text with TextLayout, using its resolved style. Content
 * measurement goes through one cached layout, while measuring an arbitrary string builds a
 * temporary one and leaves that cache alone.
 */
#include "engine/ui/TextElement.h"

#include "engine/ui/text/TextLayout.h"

namespace ql::engine {

TextElement::~TextElement() = default;

void TextElement::SetText(std::string text) {
    // Setting an equal string returns early, so it triggers no layout or repaint.
    if (text == _text)
        return;
    _text = std::move(text);
    IncrementVersion(VersionChangeType::Layout | VersionChangeType::Repaint);
}

namespace {
TextStyle StyleOf(const ResolvedStyle& s) {
    return {s.fontFamily, s.fontSize, s.fontStyleAndWeight, s.letterSpacing};
}
}  // namespace

const TextLayout& TextElement::LayoutFor(float width) {
    const auto& s = resolvedStyle();
    const bool wrap = s.whiteSpace == WhiteSpace::Normal;
    // Without wrapping the width is keyed as 0, so requests at 100 and then 200 share one layout.
    const float w = wrap ? width : 0;
    if (!_layout || _layoutText != text() || _layoutWidth != w || _layoutSize != s.fontSize ||
        _layoutStyle != static_cast<int>(s.fontStyleAndWeight) || _layoutFamily != s.fontFamily) {
        _layout =
            std::make_shared<TextLayout>(TextLayout::Layout(text(), StyleOf(s), w, wrap, enableRichText));
        _layoutText = text();
        _layoutWidth = w;
        _layoutSize = s.fontSize;
        _layoutStyle = static_cast<int>(s.fontStyleAndWeight);
        _layoutFamily = s.fontFamily;
        _layoutRich = enableRichText;
    }
    // The reference points into _layout; a later call that rebuilds it can leave the reference
    // dangling.
    return *_layout;
}

Vector2 TextElement::MeasureTextSize(const std::string& value, float width, MeasureMode widthMode) {
    const auto& s = resolvedStyle();
    const bool wrap = s.whiteSpace == WhiteSpace::Normal && widthMode != MeasureMode::Undefined;
    return TextLayout::Layout(value, StyleOf(s), wrap ? width : 0, wrap, enableRichText).Size();
}

Vector2 TextElement::MeasureContent(float width, MeasureMode widthMode, float height,
                                    MeasureMode heightMode) {
    const Vector2 size = LayoutFor(widthMode == MeasureMode::Undefined ? 0 : width).Size();
    // An Exactly axis overrides the text's size: text 80 by 20 with an exact width of 200 and a
    // free height gives {200, 20}.
    return {widthMode == MeasureMode::Exactly ? width : size.x,
            heightMode == MeasureMode::Exactly ? height : size.y};
}

}  // namespace ql::engine
