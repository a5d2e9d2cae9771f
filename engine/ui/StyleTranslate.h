#pragma once

#include "engine/ui/StyleKeyword.h"
#include "engine/ui/Translate.h"

namespace ql::engine {

// A UI style value: an explicit Translate (keyword Undefined) or a keyword.
struct StyleTranslate {
    Translate value{};
    StyleKeyword keyword = StyleKeyword::Undefined;

    constexpr StyleTranslate() = default;
    constexpr StyleTranslate(const Translate& value_) : value(value_) {}
    constexpr StyleTranslate(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
