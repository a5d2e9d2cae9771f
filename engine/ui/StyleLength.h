#pragma once

#include "engine/ui/Length.h"
#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value: an explicit Length (keyword Undefined) or a keyword.
struct StyleLength {
    Length value{};
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleLength() = default;
    constexpr StyleLength(const Length& value_) : value(value_) {}
    constexpr StyleLength(StyleKeyword keyword_) : keyword(keyword_) {}
    // A length in pixels.
    constexpr StyleLength(float pixels) : value(pixels) {}
};

}  // namespace ql::engine
