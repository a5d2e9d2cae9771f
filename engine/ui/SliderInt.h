#pragma once

#include "engine/ui/BaseField.h"

namespace ql::engine {

// A whole-number slider: its value is clamped to [lowValue, highValue]; the
// dragger's position follows the value.
class SliderInt : public BaseField<int> {
public:
    explicit SliderInt(std::string name = {});
    const char* TypeName() const noexcept override { return "SliderInt"; }

    int lowValue() const noexcept { return _low; }
    int highValue() const noexcept { return _high; }
    // Swapped when given the wrong way round; the value is clamped again.
    void SetRange(int low, int high);
    VisualElement* dragger() const noexcept { return _dragger; }

protected:
    int CoerceValue(int value) const override;
    void OnValueShown() override;

private:
    int _low = 0;
    int _high = 10;
    VisualElement* _dragger;
};

}  // namespace ql::engine
