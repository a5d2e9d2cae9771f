#pragma once

#include "app/text/IRichTextElement.h"

namespace ql {

// One plain UTF-16 code unit.
class RichTextCharValue final : public IRichTextElement {
public:
    explicit RichTextCharValue(char16_t value) : Value(value) {}

    char16_t Value;
};

}  // namespace ql
