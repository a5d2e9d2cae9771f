#pragma once

#include <string>

#include "engine/ui/Style.h"

namespace ql::engine {

// A node of the retained-mode UI, as far as it is needed here: a name and
// its inline style. Main thread only; held by its owner.
class VisualElement {
public:
    VisualElement() = default;
    explicit VisualElement(std::string name) : _name(std::move(name)) {}
    virtual ~VisualElement() = default;

    const std::string& Name() const noexcept { return _name; }
    Style& style() noexcept { return _style; }
    const Style& style() const noexcept { return _style; }

private:
    std::string _name;
    Style _style;
};

}  // namespace ql::engine
