#pragma once

#include <string_view>

namespace ql {

// What the right-to-left fixer needs of a UI text element. The UI toolkit's
// element wrappers implement it; the fixer never owns an element. Main thread
// only.
class IRtlTextElement {
public:
    enum class LanguageDirection { LeftToRight, RightToLeft };
    enum class TextOverflowPosition { Start, End };
    enum class TextAnchor {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight,
    };

    virtual ~IRtlTextElement() = default;

    virtual void SetLanguageDirection(LanguageDirection direction) = 0;
    // Where an ellipsis cuts a text that does not fit.
    virtual void SetTextOverflowPosition(TextOverflowPosition position) = 0;
    virtual void AddToClassList(std::string_view className) = 0;
    virtual void RemoveFromClassList(std::string_view className) = 0;
    // The text alignment after style resolution.
    virtual TextAnchor ResolvedTextAlign() const = 0;
};

}  // namespace ql
