#pragma once

#include "engine/ui/Rotate.h"
#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value: an explicit Rotate (keyword Undefined) or a keyword.
struct StyleRotate {
    Rotate value{};
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleRotate() = default;
    constexpr StyleRotate(const Rotate& value_) : value(value_) {}
    constexpr StyleRotate(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
