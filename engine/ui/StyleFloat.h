#pragma once

#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value: an explicit float (keyword Undefined) or a keyword.
struct StyleFloat {
    float value{};
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleFloat() = default;
    constexpr StyleFloat(const float& value_) : value(value_) {}
    constexpr StyleFloat(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
