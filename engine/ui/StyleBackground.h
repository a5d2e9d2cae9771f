#pragma once

#include <memory>

#include "engine/ui/StyleKeyword.h"

namespace ql::engine {

class Texture2D;

// A UI style value: a background picture (keyword Undefined) or a keyword.
struct StyleBackground {
    std::shared_ptr<Texture2D> value;
    StyleKeyword keyword = StyleKeyword::Undefined;

    StyleBackground() = default;
    StyleBackground(std::shared_ptr<Texture2D> texture) : value(std::move(texture)) {}
    StyleBackground(StyleKeyword keyword_) : keyword(keyword_) {}
};

}  // namespace ql::engine
