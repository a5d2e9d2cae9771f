#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/Style.h"

namespace ql::engine {

// A node of the retained-mode UI, as far as it is needed here: a name, its
// inline style and its style classes (kept in the order added, each once).
// Main thread only; held by its owner.
class VisualElement {
public:
    VisualElement() = default;
    explicit VisualElement(std::string name) : _name(std::move(name)) {}
    virtual ~VisualElement() = default;

    const std::string& Name() const noexcept { return _name; }
    Style& style() noexcept { return _style; }
    const Style& style() const noexcept { return _style; }

    void AddToClassList(const std::string& className) {
        if (!ClassListContains(className))
            _classes.push_back(className);
    }
    void RemoveFromClassList(const std::string& className) { std::erase(_classes, className); }
    void EnableInClassList(const std::string& className, bool enable) {
        if (enable)
            AddToClassList(className);
        else
            RemoveFromClassList(className);
    }
    bool ClassListContains(const std::string& className) const {
        return std::find(_classes.begin(), _classes.end(), className) != _classes.end();
    }
    const std::vector<std::string>& GetClasses() const noexcept { return _classes; }

private:
    std::string _name;
    Style _style;
    std::vector<std::string> _classes;
};

}  // namespace ql::engine
