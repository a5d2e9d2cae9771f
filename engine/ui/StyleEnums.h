#pragma once

#include <cstdint>

namespace ql::engine {

// Keyword values of the UI style properties, as style sheets spell them
// (e.g. "flex-start", "row-reverse"); the numbering is stable.
enum class DisplayStyle : uint8_t { Flex = 0, None = 1 };
enum class Position : uint8_t { Relative = 0, Absolute = 1 };
enum class FlexDirection : uint8_t { Column = 0, ColumnReverse = 1, Row = 2, RowReverse = 3 };
enum class Wrap : uint8_t { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
enum class Justify : uint8_t {
    FlexStart = 0,
    Center = 1,
    FlexEnd = 2,
    SpaceBetween = 3,
    SpaceAround = 4,
    SpaceEvenly = 5
};
enum class Align : uint8_t { Auto = 0, FlexStart = 1, Center = 2, FlexEnd = 3, Stretch = 4 };
enum class Overflow : uint8_t { Visible = 0, Hidden = 1 };
enum class Visibility : uint8_t { Visible = 0, Hidden = 1 };
enum class WhiteSpace : uint8_t { Normal = 0, NoWrap = 1 };
enum class FontStyle : uint8_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class TextAnchor : uint8_t {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};
enum class TextOverflow : uint8_t { Clip = 0, Ellipsis = 1 };
// How an image fills its element: stretched, fitted inside (letterboxed) or
// cropped to fill.
enum class ScaleMode : uint8_t { StretchToFill = 0, ScaleAndCrop = 1, ScaleToFit = 2 };

}  // namespace ql::engine
