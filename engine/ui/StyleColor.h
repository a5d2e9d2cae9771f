#pragma once

#include "engine/math/Color.h"
#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value: an explicit Color (keyword Undefined) or a keyword.
struct StyleColor {
    Color value{};
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleColor() = default;
    constexpr StyleColor(const Color& value_) : value(value_) {}
    constexpr StyleColor(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
