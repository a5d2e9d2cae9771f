#pragma once

#include <memory>
#include <string>

#include "engine/ui/VisualElement.h"

namespace ql::engine {

class TextLayout;

// An element that shows text in its resolved font, wrapping at its width
// unless white-space is nowrap. Subclasses may override the text getter and
// setter (a field shows its value, a label its localized text).
class TextElement : public VisualElement {
public:
    using VisualElement::VisualElement;
    ~TextElement() override;
    const char* TypeName() const noexcept override { return "TextElement"; }

    virtual const std::string& text() const { return _text; }
    // Inline tags (<b>, <color=...>, ...) are read unless this is off.
    bool enableRichText = true;
    virtual void SetText(std::string text);

    bool HasMeasureFunction() const noexcept override { return true; }
    Vector2 MeasureContent(float width, MeasureMode widthMode, float height, MeasureMode heightMode) override;
    // The natural size of `text` in this element's resolved font; a width
    // above 0 wraps it.
    Vector2 MeasureTextSize(const std::string& text, float width, MeasureMode widthMode);

    // The text as laid out for a content width, shaped once per text,
    // style and width.
    const TextLayout& LayoutFor(float width);

private:
    std::string _text;
    std::shared_ptr<TextLayout> _layout;  // shared_ptr: deletable where TextLayout is incomplete
    std::string _layoutText;
    float _layoutWidth = -1;
    float _layoutSize = -1;
    int _layoutStyle = -1;
    std::string _layoutFamily;
    bool _layoutRich = true;
};

// A text element with no behaviour of its own, selected as "Label".
class Label : public TextElement {
public:
    using TextElement::TextElement;
    const char* TypeName() const noexcept override { return "Label"; }
};

// A pressable text element; `clicked` runs on a click (a press released
// over it, see Clickable) and on a navigation submit while it is focused.
class Button : public TextElement {
public:
    explicit Button(std::string name = {});
    const char* TypeName() const noexcept override { return "Button"; }
    std::function<void()> clicked;
    void Press() {
        if (clicked && enabledInHierarchy())
            clicked();
    }
};

}  // namespace ql::engine
