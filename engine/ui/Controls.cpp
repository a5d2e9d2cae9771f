#include <algorithm>

#include "engine/ui/DropdownField.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/SliderInt.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TwoPaneSplitView.h"

namespace ql::engine {

// ---- text field ----

TextField::TextField(std::string name) : BaseField<std::string>(std::move(name)) {
    AddToClassList("text-field");
    auto input = std::make_shared<TextElement>("text-input");
    input->AddToClassList("text-field__input");
    _input = input.get();
    HierarchyAdd(std::move(input));
}

std::string TextField::CoerceValue(std::string value) const {
    if (maxLength < 0)
        return value;
    // Cut at a code point boundary.
    size_t count = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) {
            if (count == static_cast<size_t>(maxLength)) {
                value.resize(i);
                break;
            }
            ++count;
        }
    }
    return value;
}

void TextField::OnValueShown() {
    if (isPasswordField) {
        size_t points = 0;
        for (unsigned char c : value())
            points += (c & 0xC0) != 0x80;
        _input->SetText(std::string(points, '*'));
    } else {
        _input->SetText(value());
    }
}

// ---- slider ----

SliderInt::SliderInt(std::string name) : BaseField<int>(std::move(name)) {
    AddToClassList("slider");
    auto tracker = std::make_shared<VisualElement>("tracker");
    tracker->AddToClassList("slider__tracker");
    auto dragger = std::make_shared<VisualElement>("dragger");
    dragger->AddToClassList("slider__dragger");
    dragger->style().position = Position::Absolute;
    _dragger = dragger.get();
    tracker->HierarchyAdd(std::move(dragger));
    HierarchyAdd(std::move(tracker));
    OnValueShown();
}

void SliderInt::SetRange(int low, int high) {
    if (low > high)
        std::swap(low, high);
    _low = low;
    _high = high;
    SetValue(value());
    OnValueShown();
}

int SliderInt::CoerceValue(int v) const {
    return std::clamp(v, _low, _high);
}

void SliderInt::OnValueShown() {
    const float share =
        _high > _low ? static_cast<float>(value() - _low) / static_cast<float>(_high - _low) : 0.0f;
    _dragger->style().left = Length::Percent(share * 100);
}

// ---- dropdown ----

DropdownField::DropdownField(std::string name) : BaseField<std::string>(std::move(name)) {
    AddToClassList("dropdown");
    auto text = std::make_shared<TextElement>("text");
    text->AddToClassList("dropdown__text");
    _text = text.get();
    HierarchyAdd(std::move(text));
}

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
    for (size_t i = 0; i < choices.size(); ++i)
        menu.AddItem(choices[i], static_cast<int>(i) == current,
                     [this, i] { SetIndex(static_cast<int>(i)); });
    return menu;
}

void DropdownField::OnValueShown() {
    _text->SetText(value());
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
    SetValue(0);
}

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

VisualElement* TwoPaneSplitView::contentContainer() noexcept {
    return _panes[0]->HierarchyChildCount() == 0 ? _panes[0] : _panes[1];
}

void TwoPaneSplitView::Configure(int fixedPaneIndex, float dimension,
                                 TwoPaneSplitViewOrientation orientation) {
    _fixedIndex = fixedPaneIndex == 1 ? 1 : 0;
    _dimension = std::max(0.0f, dimension);
    _orientation = orientation;
    Apply();
}

void TwoPaneSplitView::Apply() {
    const bool horizontal = _orientation == TwoPaneSplitViewOrientation::Horizontal;
    style().flexDirection = horizontal ? FlexDirection::Row : FlexDirection::Column;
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
