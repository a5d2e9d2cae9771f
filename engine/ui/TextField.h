#pragma once

#include <string>
#include <string_view>

#include "engine/ui/BaseField.h"

namespace ql::engine {

// A field of text whose inner input element shows and edits the value.
//
// Editing works on the shown text: a caret (cursorIndex) and the other end
// of the selection (selectIndex), both byte offsets at code point
// boundaries, equal when nothing is selected. Typing replaces the
// selection; a maximum length above -1 caps the text in code points, so
// typing past it is dropped and a longer written value is cut. Each edit
// becomes the value at once, unless the field is delayed: then the value
// follows on Return (single line) and when the field loses focus.
//
// Focus: the field delegates it to its inner input by default; a field that
// does not (delegatesFocus off) takes it itself. Either way the field edits.
//
// Input (once on a panel): typed text, Backspace and Delete, the arrows,
// Home and End (with Shift to select), Ctrl+A; a press places the caret and
// a drag selects; focus selects all unless told not to. Return in a single
// line field submits: the value is taken and the key goes on to the
// field's listeners.
class TextField : public BaseField<std::string> {
public:
    static constexpr const char* ussClassName = "text-field";
    static constexpr const char* inputUssClassName = "text-field__input";
    static constexpr const char* selectionUssClassName = "text-field__selection";
    static constexpr const char* cursorUssClassName = "text-field__cursor";
    // The inner input's element name, as templates and placeholders find it.
    static constexpr const char* textInputName = "text-input";

    explicit TextField(std::string name = {});
    TextField(int maxLength, bool multiline, bool isPasswordField, char32_t maskChar);
    const char* TypeName() const noexcept override { return "TextField"; }

    // The inner input (a box that clips) and the text element inside it.
    VisualElement* textInput() const noexcept { return _input; }
    TextElement* textInputElement() const noexcept { return _textElement; }
    int maxLength = -1;
    bool multiline = false;
    bool isPasswordField = false;
    char32_t maskChar = U'*';
    bool isDelayed = false;
    bool isReadOnly = false;
    bool selectAllOnFocus = true;
    bool selectAllOnMouseUp = true;

    // The text being edited (the value, unless a delayed field has edits).
    const std::string& text() const noexcept { return _text; }

    int cursorIndex() const noexcept { return _cursor; }
    int selectIndex() const noexcept { return _select; }
    bool HasSelection() const noexcept { return _cursor != _select; }
    std::string SelectedText() const;
    // Both ends are moved to code point boundaries inside the text.
    void SelectRange(int cursor, int select);
    void SelectAll();
    void SelectNone();
    // Puts the caret and the selection's end at the end of the text.
    void SelectTextEnd();

    // Editing, as typing does it (read-only fields ignore them). Replacing
    // drops what does not fit the maximum length; line breaks are dropped
    // from single-line fields.
    void ReplaceSelection(std::string_view text);
    void DeleteBackward();
    void DeleteForward();
    enum class Move { Left, Right, Home, End };
    // Moves the caret; `extend` keeps the selection's other end.
    void MoveCursor(Move move, bool extend);
    // A delayed field's text becomes its value.
    void Commit();

    // The caret offset nearest a point in the inner input's content box.
    int IndexAtPoint(float x, float y);
    // The caret's position in the inner input's content box: x, the line's
    // top, and the line's height.
    Rect CursorRect();

protected:
    std::string CoerceValue(std::string value) const override;
    void OnValueShown() override;
    void OnAttach() override;
    void ExecuteDefaultActionAtTarget(UIEvent& e) override;

private:
    class TextInput;
    friend class TextInput;
    // Editing by keys and typed text, from the field or its inner input.
    void EditOnEvent(UIEvent& e);
    void OnFocusIn();
    void OnFocusOut();

    void Show();
    void EditText(std::string text, int cursor);
    std::string Displayed(std::string_view text) const;
    int DisplayedIndex(int index) const;
    void RegisterInput();

    VisualElement* _input;
    TextElement* _textElement;
    VisualElement* _selection;
    VisualElement* _caret;
    std::string _text;
    int _cursor = 0;
    int _select = 0;
    bool _dragging = false;
    bool _dragged = false;
    bool _pressing = false;
    bool _focusedByPress = false;
    bool _focused = false;
};

}  // namespace ql::engine
