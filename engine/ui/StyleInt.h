#pragma once

#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value: an explicit int (keyword Undefined) or a keyword.
struct StyleInt {
    int value = 0;
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleInt() = default;
    constexpr StyleInt(int value_) : value(value_) {}
    constexpr StyleInt(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
