#pragma once

#include <string>

#include "engine/ui/VisualElement.h"

namespace ql::engine {

// An element that names the data it shows (its binding path), for code that
// fills elements from a model by path.
class BindableElement : public VisualElement {
public:
    using VisualElement::VisualElement;
    const char* TypeName() const noexcept override { return "BindableElement"; }
    std::string bindingPath;
};

}  // namespace ql::engine
