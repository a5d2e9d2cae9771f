#pragma once

#include <string>

#include "engine/ui/BindableElement.h"
#include "engine/ui/TextElement.h"

namespace ql::engine {

// A bar whose inner "progress" element's width is the value's share of
// [lowValue, highValue], with a title drawn over it.
class ProgressBar : public BindableElement {
public:
    explicit ProgressBar(std::string name = {});
    const char* TypeName() const noexcept override { return "ProgressBar"; }

    float lowValue = 0;
    float highValue = 100;
    float value() const noexcept { return _value; }
    void SetValue(float value);
    const std::string& title() const { return _title->text(); }
    void SetTitle(std::string title) { _title->SetText(std::move(title)); }
    VisualElement* progressElement() const noexcept { return _progress; }

private:
    float _value = 0;
    VisualElement* _progress;
    TextElement* _title;
};

}  // namespace ql::engine
