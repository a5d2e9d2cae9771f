/*
 * Keeps the text being edited with a caret and selection end as UTF-8 byte offsets, and draws them
 * with three child elements. Typing and deletion meet in ReplaceSelection, which builds the new
 * text and hands it to EditText; that writes the value unless the field is delayed, when Commit
 * does it later. A value written from elsewhere comes back through OnValueShown. These paths and
 * the caret moves finish in Show, which measures with CursorRect. Offsets must stay on code point
 * boundaries inside the text, so new ones pass through the boundary helpers.
 */
#include "engine/ui/TextField.h"

#include <algorithm>

#include "base/Utf8.h"
#include "engine/ui/text/TextLayout.h"

namespace ql::engine {

namespace {

// UTF-8 continuation bytes have the top bits 10: in "é" (C3 A9), A9 & C0 is 80, while the lead
// byte C3 gives C0.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The nearest code point boundary at or before `i`.
int Boundary(const std::string& s, int i) {
    i = std::clamp(i, 0, static_cast<int>(s.size()));
    // The end of the text counts as a boundary, so it is accepted without reading a byte there.
    while (i > 0 && i < static_cast<int>(s.size()) && IsContinuation(static_cast<unsigned char>(s[i])))
        --i;
    return i;
}

int NextBoundary(const std::string& s, int i) {
    if (i >= static_cast<int>(s.size()))
        return static_cast<int>(s.size());
    // Steps off the lead byte first, then over its continuation bytes: in "aéb", 1 goes to 3.
    ++i;
    while (i < static_cast<int>(s.size()) && IsContinuation(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

int PreviousBoundary(const std::string& s, int i) {
    if (i <= 0)
        return 0;
    --i;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i])))
        --i;
    return i;
}

// Counts the bytes that begin a code point, so "aé" is 3 bytes but gives 2.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += !IsContinuation(c);
    return n;
}

// The first `count` code points of `s`.
std::string_view FirstCodePoints(std::string_view s, size_t count) {
    // The cut falls before the lead byte of the code point numbered `count` from 0. For "aéb" and
    // 2 that is "b" at byte 3, leaving "aé"; a text with no more than `count` code points comes
    // back whole.
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(s[i])) && seen++ == count)
            return s.substr(0, i);
    return s;
}


}  // namespace

// The inner input: focusable, and editing its field when it is the target.
class TextField::TextInput : public VisualElement {
public:
    explicit TextInput(TextField& field) : VisualElement(textInputName), _field(field) { focusable = true; }
    const char* TypeName() const noexcept override { return "TextInput"; }

protected:
    void ExecuteDefaultActionAtTarget(UIEvent& e) override { _field.EditOnEvent(e); }

private:
    TextField& _field;
};

TextField::TextField(std::string name) : BaseField<std::string>(std::move(name)) {
    AddToClassList(ussClassName);
    auto input = std::make_shared<TextInput>(*this);
    input->AddToClassList(inputUssClassName);
    input->style().overflow = Overflow::Hidden;
    // A plain pointer: the hierarchy takes over the shared_ptr below, and the same holds for the
    // other three elements.
    _input = input.get();
    // Under the text, then the text, then the caret over it.
    auto selection = std::make_shared<VisualElement>("selection");
    selection->AddToClassList(selectionUssClassName);
    selection->style().position = Position::Absolute;
    selection->style().display = DisplayStyle::None;
    selection->pickingMode = PickingMode::Ignore;
    _selection = selection.get();
    auto text = std::make_shared<TextElement>("text");
    // Typed tags such as <b> must appear as they were typed, not be read as markup.
    text->enableRichText = false;
    text->pickingMode = PickingMode::Ignore;
    _textElement = text.get();
    auto caret = std::make_shared<VisualElement>("cursor");
    caret->AddToClassList(cursorUssClassName);
    caret->style().position = Position::Absolute;
    caret->style().display = DisplayStyle::None;
    caret->pickingMode = PickingMode::Ignore;
    _caret = caret.get();
    input->HierarchyAdd(std::move(selection));
    input->HierarchyAdd(std::move(text));
    input->HierarchyAdd(std::move(caret));
    HierarchyAdd(std::move(input));
    RegisterInput();
}

// The delegated constructor builds the elements first; the options are then stored over their
// defaults.
TextField::TextField(int maxLength_, bool multiline_, bool isPasswordField_, char32_t maskChar_)
    : TextField(std::string()) {
    maxLength = maxLength_;
    multiline = multiline_;
    isPasswordField = isPasswordField_;
    maskChar = maskChar_;
}

// A negative maximum means no limit and 0 empties the value. The cut is by code points, so it
// cannot split a character: "aéb" with a maximum of 2 keeps 3 bytes.
std::string TextField::CoerceValue(std::string value) const {
    if (maxLength >= 0 && CodePoints(value) > static_cast<size_t>(maxLength))
        value.resize(FirstCodePoints(value, static_cast<size_t>(maxLength)).size());
    return value;
}

void TextField::OnValueShown() {
    // Written from code (or committed): the text follows, the caret stays
    // where it was as far as the text allows.
    _text = value();
    // A shorter text could leave either offset past its end, where later substr calls would throw.
    _cursor = Boundary(_text, _cursor);
    _select = Boundary(_text, _select);
    Show();
}

// A password shows one mask character per code point, so its byte length can differ from the real
// text: "é" is 2 bytes, its "*" is 1.
std::string TextField::Displayed(std::string_view text) const {
    if (!isPasswordField)
        return std::string(text);
    std::string out;
    const size_t n = CodePoints(text);
    for (size_t i = 0; i < n; ++i)
        base::AppendUtf8(out, maskChar);
    return out;
}

// Turns an offset in _text into one in the shown string: 3 in "aéb" becomes 2 when masked with
// "*". The index must lie within the text.
int TextField::DisplayedIndex(int index) const {
    return isPasswordField ? static_cast<int>(Displayed(std::string_view(_text).substr(0, index)).size())
                           : index;
}

std::string TextField::SelectedText() const {
    // The caret may be on either side of the selection's other end, so the two are ordered first.
    const int a = std::min(_cursor, _select), b = std::max(_cursor, _select);
    return _text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

void TextField::SelectRange(int cursor, int select) {
    _cursor = Boundary(_text, cursor);
    _select = Boundary(_text, select);
    Show();
}

void TextField::SelectAll() {
    // The caret goes to the end and the other end to 0, so extending with Left shrinks the
    // selection from the right.
    SelectRange(static_cast<int>(_text.size()), 0);
}

void TextField::SelectNone() {
    SelectRange(_cursor, _cursor);
}

void TextField::SelectTextEnd() {
    const int end = static_cast<int>(_text.size());
    SelectRange(end, end);
}

void TextField::EditText(std::string text, int cursor) {
    _text = std::move(text);
    _cursor = _select = Boundary(_text, cursor);
    if (!isDelayed) {
        // The caret stays where the edit put it, whatever the value does.
        const int keep = _cursor;
        // SetValue can coerce the text and move the caret through OnValueShown, so the text is
        // read back and the caret set again from `keep`.
        SetValue(_text);
        _text = value();
        _cursor = _select = Boundary(_text, keep);
    }
    Show();
}

void TextField::ReplaceSelection(std::string_view typed) {
    if (isReadOnly)
        return;
    std::string insert;
    insert.reserve(typed.size());
    // Single-line fields drop both break characters; multiline ones store '\r' as '\n'.
    for (char c : typed)
        if ((c != '\n' && c != '\r') || multiline)
            insert += c == '\r' ? '\n' : c;
    const int a = std::min(_cursor, _select), b = std::max(_cursor, _select);
    if (maxLength >= 0) {
        // The selected part is about to go, so it frees room: "hello" with "ll" selected and a
        // maximum of 5 keeps 3 and has room for 2. Testing `kept` first stops the unsigned
        // subtraction from wrapping when the text is already too long.
        const size_t kept = CodePoints(_text) - CodePoints(std::string_view(_text).substr(a, b - a));
        const size_t room = kept >= static_cast<size_t>(maxLength) ? 0 : maxLength - kept;
        insert.resize(FirstCodePoints(insert, room).size());
    }
    // Nothing to add and nothing to remove leaves the value alone. An empty insert over a
    // selection goes on, which is how the delete methods work.
    if (insert.empty() && a == b)
        return;
    std::string next =
        _text.substr(0, static_cast<size_t>(a)) + insert + _text.substr(static_cast<size_t>(b));
    EditText(std::move(next), a + static_cast<int>(insert.size()));
}

void TextField::DeleteBackward() {
    if (isReadOnly)
        return;
    // With no selection, the code point before the caret is selected and then replaced by nothing.
    // At offset 0 both ends stay equal, so nothing happens.
    if (!HasSelection())
        _select = PreviousBoundary(_text, _cursor);
    if (HasSelection())
        ReplaceSelection({});
}

void TextField::DeleteForward() {
    if (isReadOnly)
        return;
    // Mirrors DeleteBackward; at the end of the text NextBoundary returns the caret's own offset
    // and nothing is removed.
    if (!HasSelection())
        _select = NextBoundary(_text, _cursor);
    if (HasSelection())
        ReplaceSelection({});
}

void TextField::MoveCursor(Move move, bool extend) {
    int to = _cursor;
    switch (move) {
        case Move::Left:
            // Without Shift a selection collapses to its start.
            to = !extend && HasSelection() ? std::min(_cursor, _select) : PreviousBoundary(_text, _cursor);
            break;
        case Move::Right:
            to = !extend && HasSelection() ? std::max(_cursor, _select) : NextBoundary(_text, _cursor);
            break;
        case Move::Home:
            to = 0;
            if (multiline) {
                // The search starts before the caret, so a break right at the caret belongs to
                // this line's end. In "ab\ncd" from 5 it finds 2 and goes to 3. Offset 0 is
                // handled apart, since a leading break would otherwise send the caret to 1.
                const size_t nl = _text.rfind('\n', _cursor > 0 ? static_cast<size_t>(_cursor - 1) : 0);
                to = _cursor == 0 || nl == std::string::npos ? 0 : static_cast<int>(nl) + 1;
            }
            break;
        case Move::End:
            to = static_cast<int>(_text.size());
            if (multiline) {
                // Stops in front of the next break: in "ab\ncd", 1 goes to 2.
                const size_t nl = _text.find('\n', static_cast<size_t>(_cursor));
                to = nl == std::string::npos ? to : static_cast<int>(nl);
            }
            break;
    }
    SelectRange(to, extend ? _select : to);
}

// Unchanged text is not written again.
void TextField::Commit() {
    if (_text != value())
        SetValue(_text);
}

// Lays out only the text before the caret; the end of its last line is the caret's place.
// Single-line text never wraps, and multiline text does not until its element has a width.
Rect TextField::CursorRect() {
    const auto& s = _textElement->resolvedStyle();
    const std::string shown = Displayed(std::string_view(_text).substr(0, static_cast<size_t>(_cursor)));
    const TextStyle style{s.fontFamily, s.fontSize, s.fontStyleAndWeight, s.letterSpacing};
    const float width = multiline ? _textElement->contentRect().width : 0;
    const TextLayout layout = TextLayout::Layout(shown, style, width, multiline && width > 0, false);
    const float lineHeight = layout.LineHeight() > 0 ? layout.LineHeight() : s.fontSize;
    float x = 0, y = 0;
    if (!layout.Lines().empty()) {
        const TextLine& last = layout.Lines().back();
        x = last.width;
        y = static_cast<float>(layout.Lines().size() - 1) * lineHeight;
    }
    // After a trailing break the caret belongs at the start of the line below the ones laid out.
    if (!shown.empty() && shown.back() == '\n') {
        x = 0;
        y = static_cast<float>(layout.Lines().size()) * lineHeight;
    }
    return {x, y, 0, lineHeight};
}

int TextField::IndexAtPoint(float x, float y) {
    // The boundary whose caret is nearest, on the line under the point.
    const int saved = _cursor;
    int best = 0;
    float bestDistance = 1e30f;
    for (int i = 0;; i = NextBoundary(_text, i)) {
        // CursorRect measures at _cursor, so each candidate is put there in turn and the real
        // caret restored after the loop.
        _cursor = i;
        const Rect r = CursorRect();
        const float dy = y < r.y ? r.y - y : (y > r.y + r.height ? y - r.y - r.height : 0);
        // Vertical distance weighs 10000 times more, so the nearest line wins before x is
        // compared. On a tie the earlier offset stays.
        const float d = dy * 10000 + std::abs(r.x - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
        // Tested after measuring, so the end of the text is a candidate too and an empty text
        // gives 0.
        if (i >= static_cast<int>(_text.size()))
            break;
    }
    _cursor = saved;
    return best;
}

void TextField::Show() {
    _textElement->SetText(Displayed(_text));
    // The text is updated in any case; the caret and selection appear only with focus and on a
    // panel.
    const bool show = _focused && panel() != nullptr;
    auto& caret = _caret->style();
    auto& selection = _selection->style();
    if (!show) {
        caret.display = DisplayStyle::None;
        selection.display = DisplayStyle::None;
        return;
    }
    // Offsets against the input's padding box, where the text starts at its
    // own layout position.
    const Rect origin = _textElement->layout();
    const Rect at = CursorRect();
    caret.display = DisplayStyle::Flex;
    caret.left = origin.x + at.x;
    caret.top = origin.y + at.y;
    caret.height = at.height;
    if (!HasSelection()) {
        selection.display = DisplayStyle::None;
        return;
    }
    // One band from the selection's start to its end on the first line of
    // it (a selection over lines shows the lines between in full).
    const int keep = _cursor;
    // Borrows _cursor to measure both ends of the selection, then puts it back.
    _cursor = std::min(keep, _select);
    const Rect from = CursorRect();
    _cursor = std::max(keep, _select);
    const Rect to = CursorRect();
    _cursor = keep;
    selection.display = DisplayStyle::Flex;
    if (from.y == to.y) {
        selection.left = origin.x + from.x;
        selection.width = to.x - from.x;
    } else {
        selection.left = origin.x;
        // Over several lines the band starts at the text's left edge and spans its full width, or
        // reaches the end caret if that lies further right.
        selection.width = std::max(origin.width, to.x);
    }
    selection.top = origin.y + from.y;
    // Runs to the bottom of the last line: tops at 0 and 32 with a line height of 16 give 48.
    selection.height = to.y + to.height - from.y;
}

// Show hides the caret while there is no panel, so it has to run again once there is one.
void TextField::OnAttach() {
    Show();
}

}  // namespace ql::engine
