/*
 * Delivers UI events through the element tree and stores the callbacks that elements register for
 * them. SendEvent lists the target's ancestors, runs trickle-down callbacks from the root, then
 * the target's own, then bubbling ones on the way back up, with default actions at the target and
 * at the end. Callbacks may change the tree or the registries while they run, so the path is
 * checked again before each step and a registry keeps its entry list in place until its outermost
 * Invoke ends. The live counts and the path pool are unlocked statics, so registering and
 * dispatching must not run on two threads at once.
 */
#include <algorithm>
#include <atomic>

#include "engine/ui/InputEvents.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

// Ids start at 1. Relaxed order is enough because only the uniqueness of the number matters, not
// the order of other memory accesses around it.
uint32_t UIEvent::RegisterEventType() noexcept {
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// ---- callbacks ----

namespace {
// Live callbacks by event type id, trickle-down ones at 2 * id + 1.
std::vector<int>& RegisteredCounts() {
    // Built on first use, so a callback registered during static initialization finds it ready.
    static std::vector<int> counts;
    return counts;
}
}  // namespace

void EventCallbackRegistry::Count(uint32_t typeId, TrickleDown phase, int delta) {
    auto& counts = RegisteredCounts();
    const size_t slot = 2 * size_t{typeId} + (phase == TrickleDown::TrickleDown ? 1 : 0);
    // Slots are made on demand with some to spare: type 3 in the trickle-down phase has slot 7,
    // which grows the table to 23 zeroed counts.
    if (slot >= counts.size())
        counts.resize(slot + 16, 0);
    counts[slot] += delta;
}

// Answers for all registries together, so true means only that some element listens. A slot past
// the end was never counted and reads as none; the table is not grown here.
bool EventCallbackRegistry::AnyRegistered(uint32_t typeId, TrickleDown phase) noexcept {
    const auto& counts = RegisteredCounts();
    const size_t slot = 2 * size_t{typeId} + (phase == TrickleDown::TrickleDown ? 1 : 0);
    return slot < counts.size() && counts[slot] > 0;
}

EventCallbackRegistry::~EventCallbackRegistry() {
    // Entries with id 0 were already taken off the count by Remove; subtracting them again would
    // hide live callbacks of other elements.
    for (const auto& e : _entries)
        if (e.id != 0)
            Count(e.typeId, e.phase, -1);
    for (const auto& e : _added)
        Count(e.typeId, e.phase, -1);
}

// While an Invoke runs, the entry waits in _added, because growing _entries could move the
// function being executed. It is counted at once but can run only after the outermost Invoke on
// this registry has ended.
int EventCallbackRegistry::Add(uint32_t typeId, TrickleDown phase, Function fn) {
    const int id = _nextId++;
    // Types 1 and 65 share bit 1, so a set bit says only that the type may be present. Remove
    // leaves the bit set.
    _typeMask |= uint64_t{1} << (typeId & 63);
    Count(typeId, phase, 1);
    (_depth > 0 ? _added : _entries).push_back({typeId, id, phase, std::move(fn)});
    return id;
}

bool EventCallbackRegistry::Remove(uint32_t typeId, int id) {
    // Id 0 marks removed entries, so searching for it could match one a second time.
    if (id <= 0)
        return false;
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->id != id || it->typeId != typeId)
            continue;
        Count(typeId, it->phase, -1);
        if (_depth > 0) {
            // The running callback may be this one: it stays until the
            // dispatch unwinds.
            it->id = 0;
            _removed = true;
        } else {
            _entries.erase(it);
        }
        return true;
    }
    // A callback added and removed during the same Invoke is still here. Nothing in _added is
    // running, so it can be erased at once.
    for (auto it = _added.begin(); it != _added.end(); ++it)
        if (it->id == id && it->typeId == typeId) {
            Count(typeId, it->phase, -1);
            _added.erase(it);
            return true;
        }
    return false;
}

bool EventCallbackRegistry::Has(uint32_t typeId, TrickleDown phase) const noexcept {
    if (!MayHave(typeId))
        return false;
    // Entries removed during a running Invoke no longer count, while those waiting in _added do.
    auto match = [&](const Entry& e) { return e.id != 0 && e.typeId == typeId && e.phase == phase; };
    return std::any_of(_entries.begin(), _entries.end(), match) ||
           std::any_of(_added.begin(), _added.end(), match);
}

void EventCallbackRegistry::Invoke(UIEvent& e, TrickleDown phase) {
    const uint32_t type = e.eventTypeId();
    if (!MayHave(type))
        return;
    ++_depth;
    struct Unwind {
        EventCallbackRegistry& r;
        // Runs on an exception too. Only the outermost Invoke compacts, since the loops of outer
        // ones still hold indexes and references into _entries.
        ~Unwind() {
            if (--r._depth == 0)
                r.Compact();
        }
    } unwind{*this};
    // By index: entries do not move while _depth > 0.
    const size_t count = _entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& entry = _entries[i];
        if (entry.id == 0 || entry.typeId != type || entry.phase != phase)
            continue;
        entry.fn(e);
        // A plain stop of propagation does not end this loop: the element's other callbacks for
        // this phase still run.
        if (e.isImmediatePropagationStopped())
            break;
    }
}

void EventCallbackRegistry::Compact() {
    if (_removed) {
        // Erasing keeps the remaining order and the waiting entries go behind them, so callbacks
        // continue to run in the order they were registered.
        std::erase_if(_entries, [](const Entry& e) { return e.id == 0; });
        _removed = false;
    }
    if (!_added.empty()) {
        for (auto& e : _added)
            _entries.push_back(std::move(e));
        _added.clear();
    }
}

// ---- dispatch ----

namespace {
using Path = std::vector<VisualElement*>;

// Propagation paths, reused: a dispatch inside a dispatch takes another.
std::vector<std::unique_ptr<Path>>& FreePaths() {
    static std::vector<std::unique_ptr<Path>> paths;
    return paths;
}

// Borrows a path for one dispatch and gives it back empty but with its capacity. The pool
// therefore grows only to the deepest nesting of dispatches reached.
struct PathLease {
    std::unique_ptr<Path> path;
    PathLease() {
        auto& free = FreePaths();
        if (free.empty()) {
            path = std::make_unique<Path>();
            path->reserve(32);
        } else {
            path = std::move(free.back());
            free.pop_back();
        }
    }
    ~PathLease() {
        path->clear();
        FreePaths().push_back(std::move(path));
    }
    PathLease(const PathLease&) = delete;
    PathLease& operator=(const PathLease&) = delete;
};
}  // namespace

// The path holds plain pointers: while no element anywhere changed parents
// since it was taken, every element on it is alive and in place (the root is
// kept alive). After a change, an element counts only once found among its
// parent's children, from the root down, so no pointer is followed before it
// is known to be alive.
class EventDispatcher {
public:
    static void Dispatch(UIEvent& e, VisualElement& target);

private:
    // An event that reaches only its target needs no path: the target is
    // in place while its parent and panel are those it had.
    static void DispatchAtTarget(UIEvent& e, VisualElement& target) {
        const auto keep = target.weak_from_this().lock();
        const VisualElement* parent = target.hierarchyParent();
        const Panel* panel = target.panel();
        const uint64_t version = VisualElement::TreeVersion();
        auto inPlace = [&] {
            // The version comparison is the cheap case; the parent and panel are compared only
            // after some element changed parents.
            return VisualElement::TreeVersion() == version ||
                   (target.hierarchyParent() == parent && target.panel() == panel);
        };
        // A disabled target gets neither callbacks nor default actions for such events.
        if (e.skipsDisabledElements() && !target.enabledInHierarchy())
            return;
        e._currentTarget = &target;
        e._phase = PropagationPhase::AtTarget;
        // Lets the event refresh what depends on the current target; pointer events work out
        // localPosition here.
        if (e._onCurrentTarget)
            e._onCurrentTarget(e);
        target._callbacks.Invoke(e, TrickleDown::TrickleDown);
        if (!e._stoppedImmediately)
            target._callbacks.Invoke(e, TrickleDown::NoTrickleDown);
        if (e._defaultPrevented || !inPlace())
            return;
        target.ExecuteDefaultActionAtTarget(e);
        if (e._defaultPrevented || !inPlace())
            return;
        e._currentTarget = &target;
        e._phase = PropagationPhase::DefaultAction;
        target.ExecuteDefaultAction(e);
        // The panel is read again because the default action may have taken the target off it.
        if (!e._defaultPrevented && target.panel())
            target.panel()->ExecuteDefaultAction(e);
    }

    // What was true when the path was taken. The version is never refreshed, so after one tree
    // change each later step makes the full check.
    struct Way {
        Path& path;
        const Panel* panel;
        uint64_t treeVersion;
    };
    static bool StillOnPath(const Way& way, size_t index) {
        if (VisualElement::TreeVersion() == way.treeVersion)
            return true;
        const Path& path = way.path;
        if (path[0]->hierarchyParent() != nullptr)
            return false;
        // For a path root, A, B with A detached, the search for A fails at i = 1 and B is never
        // read. Only addresses are compared until an element is found.
        for (size_t i = 1; i <= index; ++i) {
            const auto& children = path[i - 1]->HierarchyChildren();
            const bool found = std::any_of(children.begin(), children.end(),
                                           [&](const auto& c) { return c.get() == path[i]; });
            if (!found)
                return false;
        }
        return path[index]->panel() == way.panel;
    }
    // Prepares the event for one stop; false means the stop is skipped, and at the target this
    // skips the default action as well.
    static bool Visit(UIEvent& e, const Way& way, size_t index, PropagationPhase phase) {
        if (!StillOnPath(way, index))
            return false;
        VisualElement& element = *way.path[index];
        if (e.skipsDisabledElements() && !element.enabledInHierarchy())
            return false;
        e._currentTarget = &element;
        e._phase = phase;
        if (e._onCurrentTarget)
            e._onCurrentTarget(e);
        return true;
    }
    static void Invoke(UIEvent& e, VisualElement& element, TrickleDown phase) {
        // A callback may drop the last reference to its own element.
        const auto keep = element.weak_from_this().lock();
        element._callbacks.Invoke(e, phase);
    }
};

void EventDispatcher::Dispatch(UIEvent& e, VisualElement& target) {
    if (e._dispatching)
        return;  // already on its way: sending it again would loop
    e.ResetDispatchState();
    e.target = &target;
    e._dispatching = true;
    // A callback that throws leaves the event ready to be sent again.
    struct Done {
        UIEvent& e;
        ~Done() {
            e._currentTarget = nullptr;
            e._phase = PropagationPhase::None;
            e._dispatching = false;
        }
    } done{e};
    if (!e.tricklesDown() && !e.bubbles()) {
        DispatchAtTarget(e, target);
        return;
    }
    PathLease lease;
    Path& path = *lease.path;
    // Collected from the target upward, then reversed: index 0 is the root and the last index is
    // the target, so the path is never empty.
    for (VisualElement* p = &target; p; p = p->hierarchyParent())
        path.push_back(p);
    std::reverse(path.begin(), path.end());
    const auto rootKeep = path[0]->weak_from_this().lock();
    const auto targetKeep = target.weak_from_this().lock();
    const Way way{path, target.panel(), VisualElement::TreeVersion()};
    const size_t last = path.size() - 1;
    const uint32_t type = e.eventTypeId();

    // The target is left out here, as its trickle-down callbacks run at the target step.
    // StillOnPath must come before MayHave, which reads the element; Visit comes last to spare
    // elements without callbacks its work.
    if (e.tricklesDown() && EventCallbackRegistry::AnyRegistered(type, TrickleDown::TrickleDown))
        for (size_t i = 0; i < last && !e._stopped; ++i) {
            if (!StillOnPath(way, i) || !path[i]->_callbacks.MayHave(type) ||
                !Visit(e, way, i, PropagationPhase::TrickleDown))
                continue;
            Invoke(e, *path[i], TrickleDown::TrickleDown);
        }

    // Stopping keeps callbacks from running, never the default actions:
    // only preventing does.
    if (Visit(e, way, last, PropagationPhase::AtTarget)) {
        if (!e._stopped) {
            Invoke(e, target, TrickleDown::TrickleDown);
            if (!e._stoppedImmediately)
                Invoke(e, target, TrickleDown::NoTrickleDown);
        }
        // Checked again because the callbacks may have moved the target. This action runs before
        // bubbling, so an ancestor's bubbling callback cannot prevent it.
        if (!e._defaultPrevented && StillOnPath(way, last)) {
            e._currentTarget = &target;
            target.ExecuteDefaultActionAtTarget(e);
        }
    }

    if (e.bubbles() && EventCallbackRegistry::AnyRegistered(type, TrickleDown::NoTrickleDown))
        for (size_t i = last; i-- > 0 && !e._stopped;) {
            if (!StillOnPath(way, i) || !path[i]->_callbacks.MayHave(type) ||
                !Visit(e, way, i, PropagationPhase::BubbleUp))
                continue;
            Invoke(e, *path[i], TrickleDown::NoTrickleDown);
        }

    // Comes after bubbling so that ancestors can still prevent it.
    if (!e._defaultPrevented && Visit(e, way, last, PropagationPhase::DefaultAction)) {
        target.ExecuteDefaultAction(e);
        if (!e._defaultPrevented && target.panel())
            target.panel()->ExecuteDefaultAction(e);
    }
}

void VisualElement::SendEvent(UIEvent& e) {
    EventDispatcher::Dispatch(e, *this);
}

namespace detail {
// Without an element the point is returned unchanged.
Vector2 WorldToLocal(const VisualElement* element, Vector2 point) {
    return element ? element->WorldToLocal(point) : point;
}
}  // namespace detail

}  // namespace ql::engine
