#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/ui/BindableElement.h"
#include "engine/ui/TextElement.h"

namespace ql::engine {

// A control with a label and a value. Writing the value through SetValue
// sends a ChangeEvent<T> to the field (target: the field) when it differs;
// SetValueWithoutNotify stores silently. Derived fields adjust a written
// value (a slider clamps) in CoerceValue and show it in OnValueShown.
template <class T>
class BaseField : public BindableElement {
public:
    explicit BaseField(std::string name = {}) : BindableElement(std::move(name)) {
        auto label = std::make_shared<Label>("label");
        label->AddToClassList("base-field__label");
        _label = label.get();
        _label->style().display = DisplayStyle::None;
        HierarchyAdd(std::move(label));
        AddToClassList("base-field");
    }
    const char* TypeName() const noexcept override { return "BaseField"; }

    const T& value() const noexcept { return _value; }
    void SetValue(T value) {
        value = CoerceValue(std::move(value));
        if (value == _value)
            return;
        ChangeEvent<T> e{this, _value, value};
        _value = std::move(value);
        OnValueShown();
        SendEvent(e);
    }
    void SetValueWithoutNotify(T value) {
        _value = CoerceValue(std::move(value));
        OnValueShown();
    }

    const std::string& label() const { return _label->text(); }
    void SetLabel(std::string text) {
        _label->style().display = text.empty() ? DisplayStyle::None : DisplayStyle::Flex;
        _label->SetText(std::move(text));
    }
    Label* labelElement() const noexcept { return _label; }

protected:
    virtual T CoerceValue(T value) const { return value; }
    virtual void OnValueShown() {}

private:
    T _value{};
    Label* _label;
};

}  // namespace ql::engine
