#pragma once

namespace ql {

// The value of a rich-text tree node: the root, a tag, a run of plain text or
// one plain character (RootElement, RichTextTag, RichTextStringValue,
// RichTextCharValue).
class IRichTextElement {
public:
    virtual ~IRichTextElement() = default;
};

}  // namespace ql
