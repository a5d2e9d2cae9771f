#pragma once

#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value of an enumeration: an explicit value (keyword Undefined)
// or a keyword.
template <class T>
struct StyleEnum {
    T value{};
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleEnum() = default;
    constexpr StyleEnum(T value_) : value(value_) {}
    constexpr StyleEnum(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
