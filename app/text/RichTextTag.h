#pragma once

#include <string>
#include <string_view>

#include "app/text/IRichTextElement.h"

namespace ql {

// An opening tag: Value is everything between "<" and ">" ("color=#ff8800");
// HasEndTag is set when a closing tag closed it.
class RichTextTag final : public IRichTextElement {
public:
    explicit RichTextTag(std::u16string value) : Value(std::move(value)) {}

    // The part of Value before the first "=", or all of it.
    std::u16string_view Name() const {
        std::u16string_view view(Value);
        return view.substr(0, view.find(u'='));
    }

    std::u16string Value;
    bool HasEndTag = false;
};

}  // namespace ql
