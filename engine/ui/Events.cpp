#include <algorithm>
#include <atomic>

#include "engine/ui/InputEvents.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

uint32_t UIEvent::RegisterEventType() noexcept {
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// ---- callbacks ----

int EventCallbackRegistry::Add(uint32_t typeId, TrickleDown phase, Function fn) {
    const int id = _nextId++;
    _typeMask |= uint64_t{1} << (typeId & 63);
    (_depth > 0 ? _added : _entries).push_back({typeId, id, phase, std::move(fn)});
    return id;
}

bool EventCallbackRegistry::Remove(uint32_t typeId, int id) {
    if (id <= 0)
        return false;
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->id != id || it->typeId != typeId)
            continue;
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
    for (auto it = _added.begin(); it != _added.end(); ++it)
        if (it->id == id && it->typeId == typeId) {
            _added.erase(it);
            return true;
        }
    return false;
}

bool EventCallbackRegistry::Has(uint32_t typeId, TrickleDown phase) const noexcept {
    if (!MayHave(typeId))
        return false;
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
        if (e.isImmediatePropagationStopped())
            break;
    }
}

void EventCallbackRegistry::Compact() {
    if (_removed) {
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
struct PathEntry {
    VisualElement* element;
    std::shared_ptr<VisualElement> keep;  // alive through the callbacks
};

// Propagation paths, reused: a dispatch inside a dispatch takes another.
using Path = std::vector<PathEntry>;
std::vector<std::unique_ptr<Path>>& FreePaths() {
    static std::vector<std::unique_ptr<Path>> paths;
    return paths;
}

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

class EventDispatcher {
public:
    static void Dispatch(UIEvent& e, VisualElement& target);

private:
    // Still where the path found it: under the same root, on the same panel.
    static bool StillOnPath(const std::vector<PathEntry>& path, size_t index, const Panel* panel) {
        VisualElement* element = path[index].element;
        if (element->panel() != panel)
            return false;
        for (size_t i = index; i > 0; --i)
            if (path[i].element->hierarchyParent() != path[i - 1].element)
                return false;
        return path[0].element->hierarchyParent() == nullptr;
    }
    static bool Visit(UIEvent& e, const std::vector<PathEntry>& path, size_t index, const Panel* panel,
                      PropagationPhase phase) {
        VisualElement& element = *path[index].element;
        if (!StillOnPath(path, index, panel))
            return false;
        if (e.skipsDisabledElements() && !element.enabledInHierarchy())
            return false;
        e._currentTarget = &element;
        e._phase = phase;
        if (e._onCurrentTarget)
            e._onCurrentTarget(e);
        return true;
    }
};

void EventDispatcher::Dispatch(UIEvent& e, VisualElement& target) {
    if (e._dispatching)
        return;  // already on its way: sending it again would loop
    e.ResetDispatchState();
    e.target = &target;
    e._dispatching = true;
    PathLease lease;
    auto& path = *lease.path;
    for (VisualElement* p = &target; p; p = p->hierarchyParent())
        path.push_back({p, p->weak_from_this().lock()});
    std::reverse(path.begin(), path.end());
    const Panel* panel = target.panel();
    const size_t last = path.size() - 1;
    const uint32_t type = e.eventTypeId();

    if (e.tricklesDown())
        for (size_t i = 0; i < last && !e._stopped; ++i) {
            VisualElement& element = *path[i].element;
            if (!element._callbacks.MayHave(type) || !Visit(e, path, i, panel, PropagationPhase::TrickleDown))
                continue;
            element._callbacks.Invoke(e, TrickleDown::TrickleDown);
        }

    // Stopping keeps callbacks from running, never the default actions:
    // only preventing does.
    if (Visit(e, path, last, panel, PropagationPhase::AtTarget)) {
        if (!e._stopped) {
            target._callbacks.Invoke(e, TrickleDown::TrickleDown);
            if (!e._stoppedImmediately)
                target._callbacks.Invoke(e, TrickleDown::NoTrickleDown);
        }
        if (!e._defaultPrevented && StillOnPath(path, last, panel)) {
            e._currentTarget = &target;
            target.ExecuteDefaultActionAtTarget(e);
        }
    }

    if (e.bubbles())
        for (size_t i = last; i-- > 0 && !e._stopped;) {
            VisualElement& element = *path[i].element;
            if (!element._callbacks.MayHave(type) || !Visit(e, path, i, panel, PropagationPhase::BubbleUp))
                continue;
            element._callbacks.Invoke(e, TrickleDown::NoTrickleDown);
        }

    if (!e._defaultPrevented && Visit(e, path, last, panel, PropagationPhase::DefaultAction)) {
        target.ExecuteDefaultAction(e);
        if (!e._defaultPrevented && target.panel())
            target.panel()->ExecuteDefaultAction(e);
    }
    e._currentTarget = nullptr;
    e._phase = PropagationPhase::None;
    e._dispatching = false;
}

void VisualElement::SendEvent(UIEvent& e) {
    EventDispatcher::Dispatch(e, *this);
}

namespace detail {
Vector2 WorldToLocal(const VisualElement* element, Vector2 point) {
    return element ? element->WorldToLocal(point) : point;
}
}  // namespace detail

}  // namespace ql::engine
