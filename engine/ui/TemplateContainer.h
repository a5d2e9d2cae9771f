#pragma once

#include <string>

#include "engine/ui/BindableElement.h"

namespace ql::engine {

// The root of one instantiated template. Its content container is itself
// unless the template names an inner element to receive logical children.
class TemplateContainer : public BindableElement {
public:
    using BindableElement::BindableElement;
    const char* TypeName() const noexcept override { return "TemplateContainer"; }
    VisualElement* contentContainer() noexcept override { return _content ? _content : this; }
    // `content` must be a descendant (or null for this element itself).
    void SetContentContainer(VisualElement* content) noexcept {
        _content = content == this ? nullptr : content;
    }
    std::string templateId;

private:
    VisualElement* _content = nullptr;
};

}  // namespace ql::engine
