#pragma once

#include "engine/ui/Scale.h"
#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value: an explicit Scale (keyword Undefined) or a keyword.
struct StyleScale {
    Scale value{};
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleScale() = default;
    constexpr StyleScale(const Scale& value_) : value(value_) {}
    constexpr StyleScale(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
