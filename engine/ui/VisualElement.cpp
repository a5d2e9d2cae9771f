/*
 * Keeps the tree of UI elements, the timed work an element can own and a table of named textures.
 * Edits to names, classes, sheets, pseudo-states and children go through IncrementVersion, which
 * records the change, marks the ancestors and tells the panel, whose update does the work later.
 * HierarchyInsert and HierarchyRemove link and unlink children; the logical calls reach them
 * through the content container. After either, SetPanelRecursive moves the subtree onto or off the
 * panel. Scheduled items belong to the element's scheduler, while the handles given to callers
 * share their state.
 */
#include "engine/ui/VisualElement.h"

#include <algorithm>
#include <unordered_map>

#include "base/Exceptions.h"
#include "engine/ui/Manipulators.h"
#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/UiResources.h"
#include "engine/ui/detail/LayoutCache.h"

namespace ql::engine {

namespace {
// Bumped when HierarchyInsert links a child or HierarchyRemove unlinks one. Moving an element
// between two parents bumps it twice; reordering within one parent leaves it alone.
uint64_t g_treeVersion = 0;
}

uint64_t VisualElement::TreeVersion() noexcept {
    return g_treeVersion;
}

// Defined here because the header only declares LayoutCache, and deleting it needs the complete
// type.
void VisualElement::LayoutCacheDeleter::operator()(LayoutCache* cache) const noexcept {
    delete cache;
}

VisualElement::~VisualElement() {
    // Manipulators kept elsewhere must not point here any more.
    for (auto& m : _manipulators)
        if (m && m->target() == this)
            m->SetTarget(nullptr);
    // Iterative: freeing a deep subtree by recursion would exhaust the stack.
    std::vector<Ptr> pending = std::move(_children);
    while (!pending.empty()) {
        Ptr child = std::move(pending.back());
        pending.pop_back();
        if (!child)
            continue;  // already handed over by a destroyed ancestor
        child->_parent = nullptr;
        // Only a child about to die gives up its children; one that is still held elsewhere keeps
        // its subtree and just loses its parent. The children handed over leave null pointers
        // behind, which the child's own destructor then skips.
        if (child.use_count() == 1)
            for (auto& grandchild : child->_children)
                pending.push_back(std::move(grandchild));
    }
}

void VisualElement::SetName(std::string name) {
    if (name == _name)
        return;
    _name = std::move(name);
    IncrementVersion(VersionChangeType::Styles);
}

void VisualElement::AddToClassList(const std::string& className) {
    if (ClassListContains(className))
        return;
    _classes.push_back(className);
    IncrementVersion(VersionChangeType::Styles);
}

void VisualElement::RemoveFromClassList(const std::string& className) {
    // A class that was not in the list changes nothing, so no restyle is asked for.
    if (std::erase(_classes, className) > 0)
        IncrementVersion(VersionChangeType::Styles);
}

void VisualElement::EnableInClassList(const std::string& className, bool enable) {
    if (enable)
        AddToClassList(className);
    else
        RemoveFromClassList(className);
}

void VisualElement::ToggleInClassList(const std::string& className) {
    EnableInClassList(className, !ClassListContains(className));
}

void VisualElement::ClearClassList() {
    if (_classes.empty())
        return;
    _classes.clear();
    IncrementVersion(VersionChangeType::Styles);
}

bool VisualElement::ClassListContains(std::string_view className) const {
    return std::find(_classes.begin(), _classes.end(), className) != _classes.end();
}

Style& VisualElement::style() noexcept {
    // Writes through the returned reference are not seen one by one, so a
    // mutable access counts as an inline change.
    if ((_pending & static_cast<uint32_t>(VersionChangeType::Styles)) == 0)
        IncrementVersion(VersionChangeType::Styles);
    // The panel is told once per element. Off a panel the flag alone is kept, and
    // SetPanelRecursive passes it on when the element is attached.
    if (!_inlineWatched) {
        _inlineWatched = true;
        if (_panel)
            _panel->WatchInlineStyle(*this);
    }
    return _style;
}

void VisualElement::AddStyleSheet(std::shared_ptr<const StyleSheet> sheet) {
    if (!sheet)
        throw base::ArgumentNullException(base::Parameter{"sheet"});
    _styleSheets.push_back(std::move(sheet));
    IncrementVersion(VersionChangeType::StyleSheet);
}

// Replaces the earlier declarations as a whole; a null pointer leaves the element without any.
void VisualElement::SetMarkupStyle(std::shared_ptr<const StyleSheet> declarations) {
    _markupStyle = std::move(declarations);
    IncrementVersion(VersionChangeType::Styles);
}

void VisualElement::RemoveStyleSheet(const StyleSheet* sheet) {
    // Compares by identity and drops each entry of that sheet, since AddStyleSheet does not refuse
    // one that is already attached.
    if (std::erase_if(_styleSheets, [&](const auto& s) { return s.get() == sheet; }) > 0)
        IncrementVersion(VersionChangeType::StyleSheet);
}

void VisualElement::HierarchyAdd(Ptr child) {
    HierarchyInsert(HierarchyChildCount(), std::move(child));
}

void VisualElement::HierarchyInsert(int index, Ptr child) {
    if (!child)
        throw base::ArgumentNullException(base::Parameter{"child"});
    // A childless element cannot hold this one: building a long chain stays
    // linear.
    if (child.get() == this || (!child->_children.empty() && child->Contains(this)))
        throw base::InvalidOperationException(
            "An element cannot be added to itself or to one of its descendants.");
    // An index equal to the child count appends. The checks come before any edit, so a refused
    // call leaves both trees as they were.
    if (index < 0 || index > HierarchyChildCount())
        throw base::ArgumentOutOfRangeException(base::Parameter{"index"});
    if (child->_parent == this) {
        // Moving within the same parent: the index counts without the child.
        auto it = std::find(_children.begin(), _children.end(), child);
        const int old = static_cast<int>(it - _children.begin());
        _children.erase(it);
        // The index was given with the child still in the list. With A, B, C, moving A to 2 leaves
        // B, C after the erase, so the index becomes 1 and the result is B, A, C: A lands before
        // the element that stood at 2. The panel and parent stay the same, so no attach or detach
        // events are sent.
        if (index > old)
            --index;
        _children.insert(_children.begin() + index, std::move(child));
        IncrementVersion(VersionChangeType::Layout);
        return;
    }
    // Unlinks from the old parent first, detach callbacks included, so that the element is not
    // listed under two parents. The `child` argument keeps it alive meanwhile.
    if (child->_parent)
        child->_parent->HierarchyRemove(child.get());
    child->_parent = this;
    ++g_treeVersion;
    VisualElement* raw = child.get();
    _children.insert(_children.begin() + index, std::move(child));
    // The new ancestors can change styles and sizes anywhere below, so the whole subtree is marked
    // and not just its top.
    raw->MarkSubtreeDirty();
    IncrementVersion(VersionChangeType::Layout);
    // Comes last, so that attach callbacks find the child already linked and listed.
    if (_panel)
        raw->SetPanelRecursive(_panel);
}

void VisualElement::HierarchyRemove(VisualElement* child) {
    auto it =
        std::find_if(_children.begin(), _children.end(), [&](const Ptr& c) { return c.get() == child; });
    if (it == _children.end())
        throw base::ArgumentException("The element is not a child of this element.",
                                      base::Parameter{"child"});
    Ptr keep = *it;  // alive through the detach callbacks
    _children.erase(it);
    ++g_treeVersion;
    // The links are cut before the panel is left, so detach callbacks see an element that is
    // already out of the tree.
    keep->_parent = nullptr;
    IncrementVersion(VersionChangeType::Layout);
    if (keep->_panel)
        keep->SetPanelRecursive(nullptr);
}

VisualElement* VisualElement::parent() const noexcept {
    // The logical parent is the nearest physical ancestor whose content
    // container is, or contains, the physical parent.
    if (!_parent)
        return nullptr;
    // For example, if composite C names its inner box B as content container, a child held by B
    // has B as physical parent, and this walk returns C. With no such ancestor the physical parent
    // is the answer.
    for (VisualElement* p = _parent->_parent; p; p = p->_parent)
        if (p->contentContainer() == _parent)
            return p;
    return _parent;
}

// Passes the child on until an element is its own content container, so a composite whose
// container is itself a composite works too. Insert, Remove and Clear follow the same path.
void VisualElement::Add(Ptr child) {
    VisualElement* cc = contentContainer();
    if (cc == this)
        HierarchyAdd(std::move(child));
    else
        cc->Add(std::move(child));
}

void VisualElement::Insert(int index, Ptr child) {
    VisualElement* cc = contentContainer();
    if (cc == this)
        HierarchyInsert(index, std::move(child));
    else
        cc->Insert(index, std::move(child));
}

void VisualElement::Remove(VisualElement* child) {
    VisualElement* cc = contentContainer();
    if (cc == this)
        HierarchyRemove(child);
    else
        cc->Remove(child);
}

void VisualElement::RemoveAt(int index) {
    Remove(ElementAt(index).get());
}

void VisualElement::Clear() {
    VisualElement* cc = contentContainer();
    if (cc != this) {
        cc->Clear();
        return;
    }
    // Takes children from the back, so the rest need not shift. The list is read again at each
    // turn, so children that a detach callback adds are removed as well.
    while (!_children.empty())
        HierarchyRemove(_children.back().get());
}

int VisualElement::childCount() const {
    return const_cast<VisualElement*>(this)->contentContainer()->HierarchyChildCount();
}

// The reference points into the child list and is good only until that list is edited.
const VisualElement::Ptr& VisualElement::ElementAt(int index) const {
    const auto& list = Children();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw base::ArgumentOutOfRangeException(base::Parameter{"index"});
    return list[static_cast<size_t>(index)];
}

int VisualElement::IndexOf(const VisualElement* child) const {
    const auto& list = Children();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

const std::vector<VisualElement::Ptr>& VisualElement::Children() const {
    return const_cast<VisualElement*>(this)->contentContainer()->_children;
}

void VisualElement::RemoveFromHierarchy() {
    if (_parent)
        _parent->HierarchyRemove(this);
}

// An element counts as containing itself; a null argument gives false.
bool VisualElement::Contains(const VisualElement* descendant) const {
    for (const VisualElement* p = descendant; p; p = p->_parent)
        if (p == this)
            return true;
    return false;
}

bool VisualElement::Matches(const VisualElement& e, std::string_view name, std::string_view className) {
    return (name.empty() || e._name == name) && (className.empty() || e.ClassListContains(className));
}

// The stack holds raw pointers and children are read after the callback returns, so `visit` must
// not remove or free elements still waiting. Code that has to run callbacks collects the elements
// first, as SetPanelRecursive does.
void VisualElement::Visit(const std::function<bool(VisualElement&)>& visit) const {
    std::vector<VisualElement*> stack{const_cast<VisualElement*>(this)};
    while (!stack.empty()) {
        VisualElement* e = stack.back();
        stack.pop_back();
        if (!visit(*e))
            return;
        // Pushed in reverse because the last one pushed is visited first: children A, B go on as
        // B, A, and A's whole subtree is done before B.
        for (auto it = e->_children.rbegin(); it != e->_children.rend(); ++it)
            stack.push_back(it->get());
    }
}

VisualElement* VisualElement::Q(std::string_view name, std::string_view className) const {
    VisualElement* found = nullptr;
    Visit([&](VisualElement& e) {
        if (Matches(e, name, className)) {
            found = &e;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<VisualElement*> VisualElement::QueryAll(std::string_view name, std::string_view className) const {
    std::vector<VisualElement*> out;
    Visit([&](VisualElement& e) {
        if (Matches(e, name, className))
            out.push_back(&e);
        return true;
    });
    return out;
}

void VisualElement::SetPseudoStates(PseudoStates states) {
    if (states == _pseudoStates)
        return;
    _pseudoStates = states;
    IncrementVersion(VersionChangeType::Styles);
}

void VisualElement::SetPseudoState(PseudoStates state, bool on) {
    SetPseudoStates(on ? (_pseudoStates | state) : (_pseudoStates & ~state));
}

bool VisualElement::enabledInHierarchy() const noexcept {
    for (const VisualElement* p = this; p; p = p->_parent)
        if (!p->_enabledSelf)
            return false;
    return true;
}

void VisualElement::SetEnabled(bool enabled) {
    if (_enabledSelf == enabled)
        return;
    _enabledSelf = enabled;
    // The disabled state shows on the whole subtree.
    Visit([](VisualElement& e) {
        // Asks the full chain of ancestors for each element, so a child that was disabled itself
        // stays disabled when its ancestor is enabled again.
        e.SetPseudoState(PseudoStates::Disabled, !e.enabledInHierarchy());
        return true;
    });
}

void VisualElement::SetProperty(const std::string& key, std::any value) {
    for (auto& [k, v] : _properties)
        if (k == key) {
            v = std::move(value);
            return;
        }
    _properties.emplace_back(key, std::move(value));
}

// Points into the bag: setting a new key may move the entries, so the pointer should not be kept
// across SetProperty.
const std::any* VisualElement::GetProperty(std::string_view key) const {
    for (const auto& [k, v] : _properties)
        if (k == key)
            return &v;
    return nullptr;
}

void VisualElement::IncrementVersion(VersionChangeType change) {
    ++_version;
    _pending |= static_cast<uint32_t>(change);
    // Styles and layout are worked out from the root down: mark the way.
    for (VisualElement* p = _parent; p && !p->_subtreeDirty; p = p->_parent)
        p->_subtreeDirty = true;
    if (_panel)
        _panel->OnElementChanged(*this, change);
}

// Sets the flags only: versions stay as they are and the panel is not told. For a subtree on a
// panel, SetPanelRecursive reports each element.
void VisualElement::MarkSubtreeDirty() {
    Visit([](VisualElement& e) {
        e._pending |= static_cast<uint32_t>(VersionChangeType::Styles) |
                      static_cast<uint32_t>(VersionChangeType::Layout);
        e._subtreeDirty = true;
        return true;
    });
}

// Adds up the offsets of the ancestors: x 5 in a parent at 20 under a root at 10 gives 35.
Rect VisualElement::worldBound() const {
    Rect r = _layout;
    for (const VisualElement* p = _parent; p; p = p->_parent) {
        r.x += p->_layout.x;
        r.y += p->_layout.y;
    }
    return r;
}

Rect VisualElement::contentRect() const {
    const auto& s = _resolved;
    const float w = _layout.width, h = _layout.height;
    // Any keyword in place of a length counts as no padding.
    auto px = [&](const StyleLength& l, float basis) {
        return l.keyword != StyleKeyword::Undefined  ? 0.0f
               : l.value.unit == LengthUnit::Percent ? l.value.value * basis / 100.0f
                                                     : l.value.value;
    };
    // Percentages on all four sides, top and bottom included, are taken from the parent's width,
    // or from the element's own width without a parent. With a parent 200 wide, a top padding of
    // 10% and a border of 1 give a top of 21.
    const float parentWidth = _parent ? _parent->_layout.width : w;
    const float left = s.borderLeftWidth + px(s.paddingLeft, parentWidth);
    const float top = s.borderTopWidth + px(s.paddingTop, parentWidth);
    const float right = s.borderRightWidth + px(s.paddingRight, parentWidth);
    const float bottom = s.borderBottomWidth + px(s.paddingBottom, parentWidth);
    // Borders and padding wider than the box give an empty content size, not a negative one.
    return {left, top, std::max(0.0f, w - left - right), std::max(0.0f, h - top - bottom)};
}

void VisualElement::ForceLayout() {
    VisualElement* root = this;
    while (root->_parent)
        root = root->_parent;
    if (_panel) {
        _panel->UpdateLayoutNow();
        return;
    }
    Panel::LayoutDetached(*root);
}

Vector2 VisualElement::MeasureContent(float, MeasureMode, float, MeasureMode) {
    return {};
}

void VisualElement::SetPanelRecursive(Panel* panel) {
    // Collected first: callbacks may edit the tree.
    std::vector<Ptr> subtree;
    Visit([&](VisualElement& e) {
        subtree.push_back(e.shared_from_this());
        return true;
    });
    for (auto& e : subtree) {
        // Read at the element's turn, since an earlier callback may have moved it already.
        Panel* old = e->_panel;
        if (old == panel)
            continue;
        if (old) {
            // Cleared before the notices go out, so panel() is null during them; the event carries
            // the panel that was left.
            e->_panel = nullptr;
            old->OnDetached(*e);
            e->SendEvent(DetachFromPanelEvent{e.get(), old});
            e->OnDetach();
        }
        if (panel) {
            // Set before the notices, so callbacks can use the panel. Work scheduled and inline
            // styles opened while detached are reported to it here, ahead of the attach event.
            e->_panel = panel;
            if (e->_scheduler && !e->_scheduler->Empty())
                panel->OnSchedulerChanged(*e);
            if (e->_inlineWatched)
                panel->WatchInlineStyle(*e);
            panel->OnElementChanged(*e, VersionChangeType::Styles | VersionChangeType::Layout);
            e->SendEvent(AttachToPanelEvent{e.get(), panel});
            e->OnAttach();
        }
    }
}

IVisualElementScheduler& VisualElement::schedule() {
    if (!_scheduler)
        _scheduler = std::make_unique<VisualElementScheduler>(*this);
    return *_scheduler;
}

// ---- scheduler ----

namespace detail {
// Shared by the scheduler's list and the caller's handles. Times are milliseconds of panel time,
// and -1 stands for not set; a duration of -1 sets no limit.
struct ScheduledItemState {
    VisualElement* element = nullptr;
    std::function<void(TimerState)> action;
    std::function<bool()> until;
    int64_t delay = 0;
    int64_t interval = -1;  // -1: once
    int64_t duration = -1;
    int64_t origin = -1;  // panel time the delay counts from; -1: the next update
    int64_t firstRun = -1;
    int64_t lastRun = -1;
    bool active = true;
    bool finished = false;
};
}  // namespace detail

// The delay counts only until the first run; after that the interval decides, unless Resume starts
// the item over. A handle without state ignores the call.
IVisualElementScheduledItem& IVisualElementScheduledItem::StartingIn(int64_t delayMs) {
    if (_state)
        _state->delay = std::max<int64_t>(0, delayMs);
    return *this;
}
// An interval of 0, or a negative one, which is raised to 0, runs the action at each update.
IVisualElementScheduledItem& IVisualElementScheduledItem::Every(int64_t intervalMs) {
    if (_state)
        _state->interval = std::max<int64_t>(0, intervalMs);
    return *this;
}
IVisualElementScheduledItem& IVisualElementScheduledItem::Until(std::function<bool()> stop) {
    if (_state)
        _state->until = std::move(stop);
    return *this;
}
IVisualElementScheduledItem& IVisualElementScheduledItem::ForDuration(int64_t durationMs) {
    if (_state)
        _state->duration = std::max<int64_t>(0, durationMs);
    return *this;
}
// The item stays in the scheduler's list, since Update drops only finished ones.
void IVisualElementScheduledItem::Pause() {
    if (_state)
        _state->active = false;
}
void IVisualElementScheduledItem::Resume() {
    if (!_state || _state->finished)
        return;
    // Starts the wait over: the full delay counts from now, or from the next update when off a
    // panel. The first run is not forgotten, so a duration limit goes on counting through the
    // pause.
    _state->active = true;
    Panel* panel = _state->element ? _state->element->panel() : nullptr;
    _state->origin = panel ? panel->TimeMs() : -1;
    _state->lastRun = -1;
}
void IVisualElementScheduledItem::ExecuteLater(int64_t delayMs) {
    StartingIn(delayMs);
    Resume();
}
bool IVisualElementScheduledItem::isActive() const {
    return _state && _state->active && !_state->finished;
}
VisualElement* IVisualElementScheduledItem::element() const {
    return _state ? _state->element : nullptr;
}

// Handles may outlive the element, so they are left with a finished item and no element pointer.
VisualElementScheduler::~VisualElementScheduler() {
    for (auto& item : _items) {
        item->element = nullptr;
        item->finished = true;
    }
}

IVisualElementScheduledItem VisualElementScheduler::Execute(std::function<void(TimerState)> action) {
    auto state = std::make_shared<detail::ScheduledItemState>();
    state->element = &_owner;
    state->action = std::move(action);
    if (auto* p = _owner.panel())
        state->origin = p->TimeMs();
    _items.push_back(state);
    // Off a panel nobody is told yet; SetPanelRecursive reports a scheduler with items when the
    // element is attached.
    if (auto* p = _owner.panel())
        p->OnSchedulerChanged(_owner);
    return IVisualElementScheduledItem(std::move(state));
}

void VisualElementScheduler::Update(int64_t nowMs) {
    // Items added by an action wait for the next update.
    const size_t count = _items.size();
    for (size_t i = 0; i < count && i < _items.size(); ++i) {
        // Copies the pointer, because an action may schedule more work and make the list
        // reallocate.
        auto item = _items[i];
        if (!item->active || item->finished)
            continue;
        if (item->origin < 0)
            item->origin = nowMs;
        // With origin 1000, delay 200 and interval 50, the first run is due at 1200. If the update
        // comes at 1210, the next is due at 1260: intervals count from the actual run, so late
        // runs are not caught up.
        const int64_t due = item->lastRun < 0 ? item->origin + item->delay : item->lastRun + item->interval;
        if (nowMs < due)
            continue;
        // Asked only when a run is due and before the action, so the item can end without having
        // run at all.
        if (item->until && item->until()) {
            item->finished = true;
            continue;
        }
        // Counted from the first run, not from scheduling: with a duration of 100 and a first run
        // at 1210, an update at 1310 still runs the action and one at 1311 ends the item.
        if (item->duration >= 0 && item->firstRun >= 0 && nowMs - item->firstRun > item->duration) {
            item->finished = true;
            continue;
        }
        // The first run reports the time since the origin, delay included; later ones report the
        // time since the run before.
        const int64_t start = item->lastRun < 0 ? item->origin : item->lastRun;
        if (item->firstRun < 0)
            item->firstRun = nowMs;
        // Recorded before the action is called, so that a Resume made inside it is not overwritten
        // afterwards.
        item->lastRun = nowMs;
        if (item->interval < 0)
            item->finished = true;
        // The call works on a copy, so values that a mutable action captured by value start afresh
        // at each run.
        auto action = item->action;
        action(TimerState{start, nowMs});
    }
    std::erase_if(_items, [](const auto& item) { return item->finished; });
}

// ---- resources ----

namespace {
// Built at the first call, so textures can be registered during static initialization too.
std::unordered_map<std::string, std::shared_ptr<Texture2D>>& Textures() {
    static std::unordered_map<std::string, std::shared_ptr<Texture2D>> textures;
    return textures;
}
}  // namespace

void UiResources::RegisterTexture(const std::string& name, std::shared_ptr<Texture2D> texture) {
    // A name already in use gets the new texture in place of the old one.
    Textures()[name] = std::move(texture);
}
void UiResources::UnregisterTexture(std::string_view name) {
    Textures().erase(std::string(name));
}
// The caller shares ownership, so the texture stays valid after the name is unregistered. An
// unknown name gives null.
std::shared_ptr<Texture2D> UiResources::FindTexture(std::string_view name) {
    auto it = Textures().find(std::string(name));
    return it == Textures().end() ? nullptr : it->second;
}

}  // namespace ql::engine
