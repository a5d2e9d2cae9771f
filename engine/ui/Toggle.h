#pragma once

#include <string>

#include "engine/ui/BaseField.h"

namespace ql::engine {

// An on/off field: a box with a check mark, and an optional text beside it.
// The value is shown as the ":checked" pseudo-state of the toggle, set also
// when the value is written without notification. A click (or Space or
// Return while focused) flips the value.
class Toggle : public BaseField<bool> {
public:
    static constexpr const char* ussClassName = "toggle";
    static constexpr const char* inputUssClassName = "toggle__input";
    static constexpr const char* checkmarkUssClassName = "toggle__checkmark";
    static constexpr const char* textUssClassName = "toggle__text";

    explicit Toggle(std::string name = {});
    const char* TypeName() const noexcept override { return "Toggle"; }

    const std::string& text() const { return _text->text(); }
    void SetText(std::string text);
    VisualElement* checkmark() const noexcept { return _checkmark; }

    // What a click does: the value flips (with a change event).
    void Flip() { SetValue(!value()); }

protected:
    void OnValueShown() override;

private:
    void RegisterInput();

    VisualElement* _input;
    VisualElement* _checkmark;
    Label* _text;
};

}  // namespace ql::engine
