#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ql::engine {

class Panel;
class UIEvent;
class VisualElement;

// What an event asks of the focus: nothing decided (unspecified), no change
// (none), the next or previous element in the ring, or a given element
// (null: no focus).
struct FocusChangeDirection {
    enum class Kind : uint8_t { Unspecified = 0, None = 1, Next = 2, Previous = 3, Target = 4 };
    Kind kind = Kind::Unspecified;
    VisualElement* target = nullptr;

    static constexpr FocusChangeDirection unspecified() { return {Kind::Unspecified, nullptr}; }
    static constexpr FocusChangeDirection none() { return {Kind::None, nullptr}; }
    static constexpr FocusChangeDirection next() { return {Kind::Next, nullptr}; }
    static constexpr FocusChangeDirection previous() { return {Kind::Previous, nullptr}; }
    static constexpr FocusChangeDirection To(VisualElement* element) { return {Kind::Target, element}; }
    friend constexpr bool operator==(const FocusChangeDirection&, const FocusChangeDirection&) = default;
};

// Decides how events move the focus and which element comes next.
class IFocusRing {
public:
    virtual ~IFocusRing() = default;
    virtual FocusChangeDirection GetFocusChangeDirection(VisualElement* currentFocusable,
                                                         const UIEvent& e) = 0;
    virtual VisualElement* GetNextFocusable(VisualElement* currentFocusable,
                                            FocusChangeDirection direction) = 0;
};

// The default ring over a root's subtree. A pointer down focuses the
// nearest element from its target up that can take the focus, or drops the
// focus when there is none; navigation Next and Previous walk the tab order
// (see VisualElement::tabIndex) and wrap around. Elements that delegate are
// passed over for their descendants; hidden, undisplayed and disabled ones
// are skipped.
class VisualElementFocusRing : public IFocusRing {
public:
    explicit VisualElementFocusRing(VisualElement& root) : _root(root) {}
    FocusChangeDirection GetFocusChangeDirection(VisualElement* currentFocusable, const UIEvent& e) override;
    VisualElement* GetNextFocusable(VisualElement* currentFocusable, FocusChangeDirection direction) override;
    // The elements of the tab order, first to last.
    std::vector<VisualElement*> TabOrder() const;

private:
    VisualElement& _root;
};

// The focus of one panel: the focused element and the ring that moves it.
// A change sends, in order, focus-out to the old element, focus-in to the
// new one, then (the focus now moved) blur and focus; the new element shows
// the focus pseudo-state.
class FocusController {
public:
    explicit FocusController(Panel& panel);
    ~FocusController();
    FocusController(const FocusController&) = delete;
    FocusController& operator=(const FocusController&) = delete;

    VisualElement* focusedElement() const noexcept;
    IFocusRing& focusRing() noexcept { return *_ring; }
    // Replaces the ring; null restores the default one.
    void SetFocusRing(std::unique_ptr<IFocusRing> ring);

    // Moves the focus to `element` (null: no focus). An element that cannot
    // take the focus is refused (nothing changes) unless it delegates, when
    // the focus goes to its first focusable descendant.
    void SwitchFocus(VisualElement* element);
    // Asks the ring what `e` does to the focus and applies it.
    void SwitchFocusOnEvent(const UIEvent& e);
    // Drops the focus of an element leaving the panel, without events.
    void OnDetached(VisualElement& e);

private:
    Panel& _panel;
    std::unique_ptr<IFocusRing> _ring;
    std::weak_ptr<VisualElement> _focused;
    VisualElement* _focusedRaw = nullptr;
};

}  // namespace ql::engine
