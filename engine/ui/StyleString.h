#pragma once

#include <string>

#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

// A UI style value naming something (a font family): a string (keyword
// Undefined) or a keyword.
struct StyleString {
    std::string value;
    StyleKeyword keyword = StyleKeyword::Undefined;

    StyleString() = default;
    StyleString(std::string text) : value(std::move(text)) {}
    StyleString(const char* text) : value(text) {}
    StyleString(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
