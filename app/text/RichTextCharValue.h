#pragma once

#include <cstddef>

#include "app/text/IRichTextElement.h"

namespace ql {

// One plain UTF-16 code unit.
class RichTextCharValue final : public IRichTextElement {
public:
    explicit RichTextCharValue(char16_t value) : Value(value) {}

    // Taken from the per-thread block cache that rich-text nodes use.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    char16_t Value;
};

}  // namespace ql
