#pragma once

#include <string>

#include "app/text/IRichTextElement.h"

namespace ql {

// A run of plain text.
class RichTextStringValue final : public IRichTextElement {
public:
    explicit RichTextStringValue(std::u16string value) : Value(std::move(value)) {}

    std::u16string Value;
};

}  // namespace ql
