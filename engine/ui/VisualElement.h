#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PseudoStates.h"
#include "engine/ui/ResolvedStyle.h"
#include "engine/ui/Scheduler.h"
#include "engine/ui/Style.h"
#include "engine/ui/UIEvents.h"
#include "engine/ui/UsageHints.h"
#include "engine/ui/VersionChangeType.h"

namespace ql::engine {

class Panel;
class StyleSheet;
class FocusController;
class IManipulator;

// Whether an element can be picked as the target of pointer events.
enum class PickingMode : uint8_t { Position = 0, Ignore = 1 };

// How a measure call constrains one axis: not at all, at most the given size
// or exactly it.
enum class MeasureMode : uint8_t { Undefined = 0, AtMost = 1, Exactly = 2 };

// A node of the retained-mode UI: a name, style classes, an inline style and
// the style sheets attached to it, pseudo-states, a layout box, callbacks
// and scheduled work.
//
// Children are held by shared_ptr; a child keeps a raw pointer to its
// parent, cleared when it is removed or the parent is destroyed. The
// physical children are the element's own hierarchy; the logical ones
// (Add, Children, ElementAt) are those of its content container, which a
// composite control overrides to point into its inner parts.
//
// Changes only mark the element (version flags); the panel's update does the
// restyle, layout and geometry events. Main thread only.
class VisualElement : public std::enable_shared_from_this<VisualElement> {
public:
    using Ptr = std::shared_ptr<VisualElement>;

    VisualElement() = default;
    explicit VisualElement(std::string name) : _name(std::move(name)) {}
    virtual ~VisualElement();
    VisualElement(const VisualElement&) = delete;
    VisualElement& operator=(const VisualElement&) = delete;

    // The short type name for logs and type selectors ("VisualElement",
    // "Label", ...).
    virtual const char* TypeName() const noexcept { return "VisualElement"; }

    const std::string& Name() const noexcept { return _name; }
    const std::string& name() const noexcept { return _name; }
    void SetName(std::string name);

    // Style classes in the order added, each once.
    void AddToClassList(const std::string& className);
    void RemoveFromClassList(const std::string& className);
    void EnableInClassList(const std::string& className, bool enable);
    void ToggleInClassList(const std::string& className);
    void ClearClassList();
    bool ClassListContains(std::string_view className) const;
    const std::vector<std::string>& GetClasses() const noexcept { return _classes; }

    // The inline style. Writing through it restyles the element at the next
    // update; the const view and resolvedStyle() never mark anything.
    Style& style() noexcept;
    const Style& style() const noexcept { return _style; }
    const ResolvedStyle& resolvedStyle() const noexcept { return _resolved; }

    // Sheets attached here apply to this element and its descendants, in the
    // order added (a later sheet wins at equal specificity).
    void AddStyleSheet(std::shared_ptr<const StyleSheet> sheet);
    void RemoveStyleSheet(const StyleSheet* sheet);
    const std::vector<std::shared_ptr<const StyleSheet>>& StyleSheets() const noexcept {
        return _styleSheets;
    }
    // Declarations written in markup ("style" attribute): the rules of this
    // sheet apply to this element only, whatever their selectors, after the
    // sheets and before the inline style.
    void SetMarkupStyle(std::shared_ptr<const StyleSheet> declarations);
    const std::shared_ptr<const StyleSheet>& MarkupStyle() const noexcept { return _markupStyle; }

    // Physical tree.
    VisualElement* hierarchyParent() const noexcept { return _parent; }
    int HierarchyChildCount() const noexcept { return static_cast<int>(_children.size()); }
    const std::vector<Ptr>& HierarchyChildren() const noexcept { return _children; }
    void HierarchyAdd(Ptr child);
    void HierarchyInsert(int index, Ptr child);
    void HierarchyRemove(VisualElement* child);

    // Logical tree, through the content container.
    virtual VisualElement* contentContainer() noexcept { return this; }
    // The logical parent: the element whose content container holds this one.
    VisualElement* parent() const noexcept;
    void Add(Ptr child);
    void Insert(int index, Ptr child);
    void Remove(VisualElement* child);
    void RemoveAt(int index);
    void Clear();
    int childCount() const;
    const Ptr& ElementAt(int index) const;
    int IndexOf(const VisualElement* child) const;
    const std::vector<Ptr>& Children() const;
    // Removes the element from its physical parent; nothing without one.
    void RemoveFromHierarchy();
    bool Contains(const VisualElement* descendant) const;
    // Changes whenever an element anywhere gains or loses its parent.
    static uint64_t TreeVersion() noexcept;

    // Queries over the physical subtree, this element included, in document
    // order. Empty arguments match anything; `className` must be in the
    // class list.
    VisualElement* Q(std::string_view name = {}, std::string_view className = {}) const;
    std::vector<VisualElement*> QueryAll(std::string_view name = {}, std::string_view className = {}) const;
    template <class T>
    T* Q(std::string_view name = {}, std::string_view className = {}) const {
        T* found = nullptr;
        Visit([&](VisualElement& e) {
            if (auto* t = dynamic_cast<T*>(&e); t && Matches(e, name, className)) {
                found = t;
                return false;
            }
            return true;
        });
        return found;
    }
    template <class T>
    std::vector<T*> QueryAllOf(std::string_view name = {}, std::string_view className = {}) const {
        std::vector<T*> out;
        Visit([&](VisualElement& e) {
            if (auto* t = dynamic_cast<T*>(&e); t && Matches(e, name, className))
                out.push_back(t);
            return true;
        });
        return out;
    }
    // Calls `visit` on this element and its descendants in document order
    // until it returns false. Does not recurse (deep trees are fine).
    void Visit(const std::function<bool(VisualElement&)>& visit) const;

    // Pseudo-states.
    PseudoStates pseudoStates() const noexcept { return _pseudoStates; }
    void SetPseudoStates(PseudoStates states);
    void SetPseudoState(PseudoStates state, bool on);
    bool enabledSelf() const noexcept { return _enabledSelf; }
    // Disabled when this element or an ancestor is.
    bool enabledInHierarchy() const noexcept;
    void SetEnabled(bool enabled);

    // Property bag and user data.
    void SetProperty(const std::string& key, std::any value);
    const std::any* GetProperty(std::string_view key) const;
    bool HasProperty(std::string_view key) const { return GetProperty(key) != nullptr; }
    std::any userData;

    UsageHints usageHints = UsageHints::None;

    // Panel and versions.
    Panel* panel() const noexcept { return _panel; }
    void MarkDirtyRepaint() { IncrementVersion(VersionChangeType::Repaint); }
    void IncrementVersion(VersionChangeType change);
    uint32_t Version() const noexcept { return _version; }

    // Layout results, in panel units: the border box relative to the parent's
    // border box, and the same in panel coordinates (transforms ignored).
    const Rect& layout() const noexcept { return _layout; }
    Rect worldBound() const;
    // The box inside borders and padding, relative to the border box.
    Rect contentRect() const;
    // Lays the panel (or, when detached, this element's subtree at its own
    // resolved size) out now: restyle, layout and geometry events.
    void ForceLayout();

    // Natural size for layout. Elements with content (text, images) override
    // both; the default has none and is sized by its children.
    virtual bool HasMeasureFunction() const noexcept { return false; }
    virtual Vector2 MeasureContent(float width, MeasureMode widthMode, float height, MeasureMode heightMode);

    // Callbacks by event type, called in registration order; the id removes.
    // A callback takes the event as `E&` (to stop it or prevent its default)
    // or `const E&`; with TrickleDown::TrickleDown it runs on the way down
    // from the root, otherwise at the target and on the way back up.
    template <class E, class F>
    int RegisterCallback(F&& callback, TrickleDown phase = TrickleDown::NoTrickleDown) {
        static_assert(std::is_base_of_v<UIEvent, E>, "events derive from EventBase<E>");
        return _callbacks.Add(E::TypeId(), phase,
                              [cb = std::forward<F>(callback)](UIEvent& e) mutable { cb(static_cast<E&>(e)); });
    }
    template <class E>
    void UnregisterCallback(int id) {
        _callbacks.Remove(E::TypeId(), id);
    }
    template <class E>
    bool HasCallback(TrickleDown phase = TrickleDown::NoTrickleDown) const noexcept {
        return _callbacks.Has(E::TypeId(), phase);
    }
    // Dispatches `e` with this element as its target: trickle-down, target
    // and bubble-up phases as its type travels, then the default actions
    // unless prevented. Elements that leave the tree (or the panel) on the
    // way get nothing more. Synchronous; an event sent from a callback is
    // dispatched at once, inside the first.
    void SendEvent(UIEvent& e);
    template <class E>
    void SendEvent(E&& e) {
        SendEvent(static_cast<UIEvent&>(e));
    }
    EventCallbackRegistry& Callbacks() noexcept { return _callbacks; }

    // Picking: whether the element itself can be the target of pointer
    // events (its children are pickable either way).
    PickingMode pickingMode = PickingMode::Position;
    // Coordinates: panel space to the element's own space (its border box,
    // its transforms undone) and back.
    Vector2 WorldToLocal(Vector2 panelPoint) const;
    Vector2 LocalToWorld(Vector2 localPoint) const;
    // A point of the element's own space taken as inside it: its border box.
    // An override may narrow it, never widen it (picking passes over
    // subtrees by the boxes drawn).
    virtual bool ContainsPoint(Vector2 localPoint) const;

    // Pointer capture: every event of the pointer goes to this element until
    // released (on the pointer's up or cancel at the latest). Only on a panel.
    void CapturePointer(int pointerId);
    void ReleasePointer(int pointerId);
    bool HasPointerCapture(int pointerId) const;

    // Focus. An element takes the focus when focusable, on a panel, shown
    // and enabled; one that delegates passes it to its first focusable
    // descendant. A negative tabIndex leaves it out of keyboard navigation;
    // positive ones come first, in ascending order, then the zeros in tree
    // order.
    bool focusable = false;
    int tabIndex = 0;
    bool delegatesFocus = false;
    virtual bool canGrabFocus() const;
    void Focus();
    void Blur();
    // The panel's focus controller; null off a panel.
    FocusController* focusController() const;

    // Manipulators: attached here (the element keeps them alive) they
    // register their callbacks on it; removed, they unregister.
    void AddManipulator(std::shared_ptr<IManipulator> manipulator);
    void RemoveManipulator(IManipulator* manipulator);

    // Scheduled work of this element; it runs while the element is attached
    // to a panel, in panel time.
    IVisualElementScheduler& schedule();

    // Internals the panel, the resolver and the layout share.
    struct LayoutCache;
    struct LayoutCacheDeleter {
        void operator()(LayoutCache* cache) const noexcept;
    };
    void SetLayoutRect(const Rect& rect) { _layout = rect; }
    ResolvedStyle& MutableResolved() noexcept { return _resolved; }
    uint32_t PendingChanges() const noexcept { return _pending; }
    bool SubtreeDirty() const noexcept { return _subtreeDirty; }
    void ClearPending() noexcept {
        _pending = 0;
        _subtreeDirty = false;
    }
    void ClearStylePending() noexcept {
        _pending &= ~(static_cast<uint32_t>(VersionChangeType::Styles) |
                      static_cast<uint32_t>(VersionChangeType::StyleSheet));
        _subtreeDirty = false;
    }
    uint64_t StyleSignature() const noexcept { return _styleSignature; }
    bool StyledOnce() const noexcept { return _styledOnce; }
    void SetStyledOnce() noexcept { _styledOnce = true; }
    void SetStyleSignature(uint64_t signature) noexcept { _styleSignature = signature; }
    Rect& LastReportedRect() noexcept { return _lastReported; }
    // What the subtree covers as drawn, in the parent's space (picking).
    Rect& PickingBounds() noexcept { return _pickingBounds; }
    std::unique_ptr<LayoutCache, LayoutCacheDeleter>& Cache() noexcept { return _cache; }
    VisualElementScheduler* SchedulerIfAny() const noexcept { return _scheduler.get(); }

protected:
    // Hooks for derived controls; the base does nothing.
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Default actions of events sent to this element, run unless a callback
    // prevented them: at the target after its callbacks, and after the
    // bubble-up phase.
    virtual void ExecuteDefaultActionAtTarget(UIEvent&) {}
    virtual void ExecuteDefaultAction(UIEvent&) {}

private:
    friend class Panel;
    friend class EventDispatcher;
    static bool Matches(const VisualElement& e, std::string_view name, std::string_view className);
    void SetPanelRecursive(Panel* panel);
    void MarkSubtreeDirty();

    std::string _name;
    std::vector<std::string> _classes;
    Style _style;
    ResolvedStyle _resolved;
    std::vector<std::shared_ptr<const StyleSheet>> _styleSheets;
    std::shared_ptr<const StyleSheet> _markupStyle;
    VisualElement* _parent = nullptr;
    std::vector<Ptr> _children;
    Panel* _panel = nullptr;
    PseudoStates _pseudoStates = PseudoStates::None;
    bool _enabledSelf = true;
    bool _subtreeDirty = true;
    uint32_t _pending =
        static_cast<uint32_t>(VersionChangeType::Styles) | static_cast<uint32_t>(VersionChangeType::Layout);
    uint32_t _version = 0;
    uint64_t _styleSignature = 0;
    bool _styledOnce = false;
    bool _inlineWatched = false;  // its inline style was handed out for writing
    Rect _layout;
    Rect _lastReported{0, 0, -1, -1};
    Rect _pickingBounds{0, 0, -1, -1};
    std::unique_ptr<LayoutCache, LayoutCacheDeleter> _cache;
    std::vector<std::pair<std::string, std::any>> _properties;
    EventCallbackRegistry _callbacks;
    std::vector<std::shared_ptr<IManipulator>> _manipulators;
    std::unique_ptr<VisualElementScheduler> _scheduler;
};

template <class E>
void SendTransitionEvent(VisualElement& element, const char* property, float elapsedTime) {
    auto e = E::GetPooled();
    e->property = property;
    e->elapsedTime = elapsedTime;
    element.SendEvent(*e);
}

}  // namespace ql::engine
