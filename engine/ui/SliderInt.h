#pragma once

#include <algorithm>

#include "engine/ui/BaseField.h"

namespace ql::engine {

// A whole-number slider: its value is clamped to [lowValue, highValue]; the
// dragger's position follows the value.
//
// Input (once on a panel): a press on the slider puts the value where it
// landed and captures the pointer, so dragging follows it even outside the
// slider until the release; the arrow keys step by one, Page Up and Page
// Down by pageSize (at least one) and Home and End go to the ends.
class SliderInt : public BaseField<int> {
public:
    explicit SliderInt(std::string name = {});
    const char* TypeName() const noexcept override { return "SliderInt"; }

    int lowValue() const noexcept { return _low; }
    int highValue() const noexcept { return _high; }
    // Swapped when given the wrong way round; the value is clamped again.
    void SetRange(int low, int high);
    // One end alone; the other follows when they would cross.
    void SetLowValue(int low) { SetRange(low, std::max(low, _high)); }
    void SetHighValue(int high) { SetRange(std::min(_low, high), high); }
    int pageSize = 0;
    VisualElement* dragger() const noexcept { return _dragger; }
    VisualElement* tracker() const noexcept { return _tracker; }

    // The value at x along the tracker (its own coordinates), rounded to the
    // nearest whole step.
    int ValueAtTrackerX(float x) const;

protected:
    int CoerceValue(int value) const override;
    void OnValueShown() override;

private:
    void RegisterInput();

    int _low = 0;
    int _high = 10;
    VisualElement* _tracker;
    VisualElement* _dragger;
    int _dragPointer = -1;
};

}  // namespace ql::engine
