/*
 * Builds the child elements of the stock controls and turns their state into styles and classes.
 * Constructors hand the children over to the hierarchy and keep raw pointers to those they update
 * later. In the fields, a written value passes through CoerceValue before it is stored, and
 * OnValueShown then brings the visible part into line. The dropdown's menu is built anew at each
 * opening, hangs under the panel's root and is dropped on closing.
 */
#include <algorithm>

#include "engine/ui/DropdownField.h"
#include "engine/ui/FocusController.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/SliderInt.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/TwoPaneSplitView.h"

namespace ql::engine {

// ---- slider ----

SliderInt::SliderInt(std::string name) : BaseField<int>(std::move(name)) {
    AddToClassList("slider");
    auto tracker = std::make_shared<VisualElement>("tracker");
    tracker->AddToClassList("slider__tracker");
    _tracker = tracker.get();
    auto dragger = std::make_shared<VisualElement>("dragger");
    dragger->AddToClassList("slider__dragger");
    // Absolute, so the percentage that OnValueShown writes to left places it along the tracker.
    dragger->style().position = Position::Absolute;
    _dragger = dragger.get();
    tracker->HierarchyAdd(std::move(dragger));
    HierarchyAdd(std::move(tracker));
    // Comes after _dragger is set, because OnValueShown writes through it.
    OnValueShown();
    RegisterInput();
}

// Rounds to the nearest step: with a range of 0 to 10 and a tracker 200 wide, x = 50 is a share of
// 0.25, or 2.5, which lround takes to 3. Positions beyond either end give the end values.
int SliderInt::ValueAtTrackerX(float x) const {
    const float width = _tracker->layout().width;
    // A tracker without a width, as before layout, would mean dividing by zero.
    if (width <= 0 || _high == _low)
        return _low;
    const float share = std::clamp(x / width, 0.0f, 1.0f);
    return _low + static_cast<int>(std::lround(share * static_cast<float>(_high - _low)));
}

void SliderInt::SetRange(int low, int high) {
    if (low > high)
        std::swap(low, high);
    _low = low;
    _high = high;
    SetValue(value());
    // SetValue returns early when the value still fits, yet the dragger must move: 5 stands at 50%
    // in 0 to 10 but at 25% in 0 to 20.
    OnValueShown();
}

int SliderInt::CoerceValue(int v) const {
    // std::clamp needs low <= high, which the swap in SetRange keeps true.
    return std::clamp(v, _low, _high);
}

void SliderInt::OnValueShown() {
    const float share =
        _high > _low ? static_cast<float>(value() - _low) / static_cast<float>(_high - _low) : 0.0f;
    _dragger->style().left = Length::Percent(share * 100);
}

// ---- dropdown ----

DropdownField::DropdownField(std::string name) : BaseField<std::string>(std::move(name)) {
    AddToClassList(ussClassName);
    auto text = std::make_shared<TextElement>("text");
    text->AddToClassList("dropdown__text");
    text->enableRichText = false;  // choices are plain text
    _text = text.get();
    HierarchyAdd(std::move(text));
    RegisterInput();
}

// The menu is a child of the panel's root, not of the field, so it would otherwise stay on the
// panel with callbacks that point to a destroyed field.
DropdownField::~DropdownField() {
    if (_menu)
        _menu->RemoveFromHierarchy();
}

bool DropdownField::Open() {
    if (_menu)
        return true;
    Panel* p = panel();
    if (!p || !enabledInHierarchy())
        return false;
    // The item elements are made from this same list, so an index means the same item in _items
    // and in _menuData; ChooseItem relies on that.
    _menuData = BuildMenu();
    auto menu = std::make_shared<VisualElement>("dropdown-menu");
    menu->AddToClassList(menuUssClassName);
    auto& ms = menu->style();
    // Stretched over the whole root, so a press outside the box lands on the menu itself, which is
    // how RegisterMenuInput recognises it.
    ms.position = Position::Absolute;
    ms.left = 0.0f;
    ms.top = 0.0f;
    ms.right = 0.0f;
    ms.bottom = 0.0f;
    auto box = std::make_shared<VisualElement>("dropdown-menu__box");
    box->AddToClassList(menuBoxUssClassName);
    // Under the field, as wide as it, in panel units (the menu fills the root).
    const Rect at = worldBound();
    auto& bs = box->style();
    bs.position = Position::Absolute;
    bs.left = at.x;
    bs.top = at.y + at.height;
    bs.minWidth = at.width;
    _box = box.get();
    _items.clear();
    const auto& items = _menuData.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        auto item = std::make_shared<Label>("item");
        item->AddToClassList(itemUssClassName);
        item->enableRichText = false;
        item->SetText(items[i].text);
        if (items[i].checked) {
            item->AddToClassList(checkedItemUssClassName);
            item->SetPseudoState(PseudoStates::Checked, true);
        }
        _items.push_back(item.get());
        box->HierarchyAdd(std::move(item));
    }
    menu->HierarchyAdd(std::move(box));
    _menu = menu;
    _highlighted = -1;
    // When the value is none of the choices, index() is -1 and no item starts highlighted.
    Highlight(index());
    RegisterMenuInput();
    p->visualTree()->HierarchyAdd(std::move(menu));
    // Keys go to the menu while it is open.
    _menu->Focus();
    return true;
}

void DropdownField::Close() {
    if (!_menu)
        return;
    // Kept alive to the end: closing may run inside one of its callbacks.
    auto menu = std::move(_menu);
    // _menu is already null here, so isOpen() is false and the menu's detach callback leaves the
    // state alone when the removal below triggers it.
    _items.clear();
    _box = nullptr;
    _highlighted = -1;
    // Asked before the removal, while the menu is still in the tree. Focus returns to the field
    // only if the menu itself held it, not if it has moved elsewhere.
    const bool hadFocus = menu->focusController() && menu->focusController()->focusedElement() == menu.get();
    menu->RemoveFromHierarchy();
    if (hadFocus && panel())
        Focus();
}

// -1 clears the highlight; any other index out of range leaves the present one as it is.
void DropdownField::Highlight(int i) {
    if (i < -1 || i >= static_cast<int>(_items.size()))
        return;
    if (_highlighted >= 0)
        _items[static_cast<size_t>(_highlighted)]->RemoveFromClassList(highlightedItemUssClassName);
    _highlighted = i;
    if (_highlighted >= 0)
        _items[static_cast<size_t>(_highlighted)]->AddToClassList(highlightedItemUssClassName);
}

void DropdownField::ChooseItem(int i) {
    if (!_menu || i < 0 || i >= static_cast<int>(_items.size()))
        return;
    // The menu goes first, so the change handlers see it closed.
    DropdownMenu chosen = std::move(_menuData);
    // The actions now live in the local copy, so a change handler that opens the menu again may
    // replace _menuData without harm to the one running.
    Close();
    chosen.Choose(static_cast<size_t>(i));
}

// The menu would not leave along with the field, since it hangs under the root.
void DropdownField::OnDetach() {
    Close();
}

// Finds the first match, so with the choices A, B, A, SetIndex(2) stores A and index() then
// reports 0.
int DropdownField::index() const {
    auto it = std::find(choices.begin(), choices.end(), value());
    return it == choices.end() ? -1 : static_cast<int>(it - choices.begin());
}

void DropdownField::SetIndex(int i) {
    SetValue(i >= 0 && i < static_cast<int>(choices.size()) ? choices[static_cast<size_t>(i)]
                                                            : std::string());
}

DropdownMenu DropdownField::BuildMenu() {
    DropdownMenu menu;
    const int current = index();
    // Each action keeps the position, not the text, and looks it up in choices when it runs. Only
    // one item is checked, even among equal texts.
    for (size_t i = 0; i < choices.size(); ++i)
        menu.AddItem(choices[i], static_cast<int>(i) == current,
                     [this, i] { SetIndex(static_cast<int>(i)); });
    return menu;
}

void DropdownField::OnValueShown() {
    _text->SetText(value());
}

// ---- toggle ----

Toggle::Toggle(std::string name) : BaseField<bool>(std::move(name)) {
    AddToClassList(ussClassName);
    style().flexDirection = FlexDirection::Row;
    auto input = std::make_shared<VisualElement>("input");
    input->AddToClassList(inputUssClassName);
    auto checkmark = std::make_shared<VisualElement>("checkmark");
    checkmark->AddToClassList(checkmarkUssClassName);
    _checkmark = checkmark.get();
    input->HierarchyAdd(std::move(checkmark));
    _input = input.get();
    auto text = std::make_shared<Label>("text");
    text->AddToClassList(textUssClassName);
    // Hidden until SetText gives it something to show.
    text->style().display = DisplayStyle::None;
    _text = text.get();
    HierarchyAdd(std::move(input));
    HierarchyAdd(std::move(text));
    RegisterInput();
}

void Toggle::SetText(std::string text) {
    _text->style().display = text.empty() ? DisplayStyle::None : DisplayStyle::Flex;
    _text->SetText(std::move(text));
}

void Toggle::OnValueShown() {
    // The checked look hangs on this pseudo state alone; the checkmark element itself is not
    // touched.
    SetPseudoState(PseudoStates::Checked, value());
}

// ---- progress bar ----

ProgressBar::ProgressBar(std::string name) : BindableElement(std::move(name)) {
    AddToClassList("progress-bar");
    auto background = std::make_shared<VisualElement>("background");
    background->AddToClassList("progress-bar__background");
    auto progress = std::make_shared<VisualElement>("progress");
    progress->AddToClassList("progress-bar__progress");
    _progress = progress.get();
    auto title = std::make_shared<Label>("title");
    title->AddToClassList("progress-bar__title");
    title->style().position = Position::Absolute;
    _title = title.get();
    background->HierarchyAdd(std::move(progress));
    background->HierarchyAdd(std::move(title));
    HierarchyAdd(std::move(background));
    // Needs _progress, so it comes after the children are made.
    SetValue(0);
}

// Stores the value as given and clamps only the bar: with a range of 0 to 100, 150 is kept as 150
// and drawn at 100%. An empty or reversed range draws 0%.
void ProgressBar::SetValue(float value) {
    _value = value;
    const float range = highValue - lowValue;
    const float share = range > 0 ? std::clamp((value - lowValue) / range, 0.0f, 1.0f) : 0.0f;
    _progress->style().width = Length::Percent(share * 100);
}

// ---- split view ----

TwoPaneSplitView::TwoPaneSplitView(std::string name) : VisualElement(std::move(name)) {
    AddToClassList("two-pane-split-view");
    for (int i = 0; i < 2; ++i) {
        auto pane = std::make_shared<VisualElement>(i == 0 ? "pane-0" : "pane-1");
        pane->AddToClassList("two-pane-split-view__pane");
        _panes[i] = pane.get();
        HierarchyAdd(std::move(pane));
    }
    Apply();
}

// The answer depends on the state: pane 0 while it has no child, pane 1 from then on. So the first
// child added through it lands in pane 0 and later ones in pane 1.
VisualElement* TwoPaneSplitView::contentContainer() noexcept {
    return _panes[0]->HierarchyChildCount() == 0 ? _panes[0] : _panes[1];
}

void TwoPaneSplitView::Configure(int fixedPaneIndex, float dimension,
                                 TwoPaneSplitViewOrientation orientation) {
    // Any index other than 1 means pane 0.
    _fixedIndex = fixedPaneIndex == 1 ? 1 : 0;
    _dimension = std::max(0.0f, dimension);
    _orientation = orientation;
    Apply();
}

void TwoPaneSplitView::Apply() {
    const bool horizontal = _orientation == TwoPaneSplitViewOrientation::Horizontal;
    style().flexDirection = horizontal ? FlexDirection::Row : FlexDirection::Column;
    // The fixed pane keeps _dimension and neither grows nor shrinks; the other starts from 0 and
    // takes what is left. With 200 fixed in a view 500 wide, the other gets 300.
    for (int i = 0; i < 2; ++i) {
        auto& s = _panes[i]->style();
        const bool fixed = i == _fixedIndex;
        s.flexGrow = fixed ? 0.0f : 1.0f;
        s.flexShrink = fixed ? 0.0f : 1.0f;
        s.flexBasis = fixed ? StyleLength(_dimension) : StyleLength(0.0f);
        (horizontal ? s.width : s.height) = fixed ? StyleLength(_dimension) : StyleLength(StyleKeyword::Null);
    }
}

}  // namespace ql::engine
