#pragma once

#include <string>

#include "engine/ui/BaseField.h"

namespace ql::engine {

// A field of text whose inner input element shows the value. A maximum
// length above 0 cuts written values (in code points).
class TextField : public BaseField<std::string> {
public:
    explicit TextField(std::string name = {});
    const char* TypeName() const noexcept override { return "TextField"; }

    TextElement* textInputElement() const noexcept { return _input; }
    int maxLength = -1;
    bool multiline = false;
    bool isPasswordField = false;

protected:
    std::string CoerceValue(std::string value) const override;
    void OnValueShown() override;

private:
    TextElement* _input;
};

}  // namespace ql::engine
