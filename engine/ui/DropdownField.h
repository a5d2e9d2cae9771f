#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/BaseField.h"

namespace ql::engine {

// The menu a dropdown opens: items with a text, a checked mark and an
// action; choosing one runs its action. Plain data that a screen shows.
class DropdownMenu {
public:
    struct Item {
        std::string text;
        bool checked = false;
        std::function<void()> action;
    };
    void AddItem(std::string text, bool checked, std::function<void()> action) {
        _items.push_back({std::move(text), checked, std::move(action)});
    }
    const std::vector<Item>& Items() const noexcept { return _items; }
    // Runs the action of item `index`; false when there is none.
    bool Choose(size_t index) {
        if (index >= _items.size() || !_items[index].action)
            return false;
        auto action = _items[index].action;
        action();
        return true;
    }

private:
    std::vector<Item> _items;
};

// A field of one string out of a list of choices.
class DropdownField : public BaseField<std::string> {
public:
    explicit DropdownField(std::string name = {});
    const char* TypeName() const noexcept override { return "DropdownField"; }

    std::vector<std::string> choices;
    // The index of the value among the choices, -1 when it is none of them.
    int index() const;
    // Sets the value to choice `i`; out of range clears it.
    void SetIndex(int i);
    // A menu of the choices, the current one checked; choosing sets the value.
    DropdownMenu BuildMenu();
    TextElement* textElement() const noexcept { return _text; }

protected:
    void OnValueShown() override;

private:
    TextElement* _text;
};

}  // namespace ql::engine
