/*
 * Gives the style resolver one shared numbering of style properties. Assignments expanded from
 * sheet declarations are cast to this type, and the resolver switches on the value to pick the
 * field it writes.
 */
#pragma once

#include <cstdint>

namespace ql::engine::detail {

// The longhand style properties, as sheets assign them.
enum class StyleProperty : uint16_t {
    Display, Visibility, Overflow, Position, Left, Top, Right, Bottom,
    Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight,
    FlexDirection, FlexWrap, FlexGrow, FlexShrink, FlexBasis,
    JustifyContent, AlignItems, AlignSelf, AlignContent,
    MarginLeft, MarginTop, MarginRight, MarginBottom,
    PaddingLeft, PaddingTop, PaddingRight, PaddingBottom,
    BorderLeftWidth, BorderTopWidth, BorderRightWidth, BorderBottomWidth,
    BorderLeftColor, BorderTopColor, BorderRightColor, BorderBottomColor,
    BorderTopLeftRadius, BorderTopRightRadius, BorderBottomRightRadius, BorderBottomLeftRadius,
    Color, BackgroundColor, BackgroundImage, BackgroundImageTintColor, BackgroundScaleMode,
    FontFamily, FontSize, FontStyle, TextAlign, WhiteSpace, TextOverflow, LetterSpacing,
    Opacity, Translate, Rotate, Scale, Transition,
    // Not a property: as the last enumerator it equals the number of entries before it, so new
    // properties go above it.
    Count
};

}  // namespace ql::engine::detail
