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
//
// Opening puts the menu on the panel: an element with the class
// menuUssClassName, the last child of the panel's root and as large as it,
// holding a box of one item per choice under the field (the current one
// checked). Choosing an item sets the value and closes the menu; a press
// outside the box, Escape, or the field leaving the panel closes it without
// a change, and so does removing the menu element from the tree. Input (once on a panel): a pointer press on
// the field, or Space or Return while it is focused, opens the menu; in the open menu the up and down arrows
// move the highlighted item and Return chooses it.
class DropdownField : public BaseField<std::string> {
public:
    static constexpr const char* ussClassName = "dropdown";
    static constexpr const char* menuUssClassName = "dropdown-menu";
    static constexpr const char* menuBoxUssClassName = "dropdown-menu__box";
    static constexpr const char* itemUssClassName = "dropdown-menu__item";
    static constexpr const char* checkedItemUssClassName = "dropdown-menu__item--checked";
    static constexpr const char* highlightedItemUssClassName = "dropdown-menu__item--highlighted";

    explicit DropdownField(std::string name = {});
    ~DropdownField() override;
    const char* TypeName() const noexcept override { return "DropdownField"; }

    std::vector<std::string> choices;
    // The index of the value among the choices, -1 when it is none of them.
    int index() const;
    // Sets the value to choice `i`; out of range clears it.
    void SetIndex(int i);
    // A menu of the choices, the current one checked; choosing sets the value.
    DropdownMenu BuildMenu();
    TextElement* textElement() const noexcept { return _text; }

    // The menu: opens only on a panel and when enabled; false otherwise.
    bool Open();
    void Close();
    bool isOpen() const noexcept { return _menu != nullptr; }
    // The open menu's root element, or null.
    VisualElement* menuElement() const noexcept { return _menu.get(); }
    // The menu's item elements, in choice order (empty when closed).
    const std::vector<VisualElement*>& menuItems() const noexcept { return _items; }
    int highlightedIndex() const noexcept { return _highlighted; }
    void Highlight(int index);
    // Chooses item `index` of the open menu (its action runs) and closes it.
    void ChooseItem(int index);

protected:
    void OnValueShown() override;
    void OnDetach() override;

private:
    void RegisterInput();
    void RegisterMenuInput();

    TextElement* _text;
    std::shared_ptr<VisualElement> _menu;
    VisualElement* _box = nullptr;
    std::vector<VisualElement*> _items;
    DropdownMenu _menuData;
    int _highlighted = -1;
    bool _menuPressed = false;
};

}  // namespace ql::engine
