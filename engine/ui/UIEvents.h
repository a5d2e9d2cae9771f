#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math/Rect.h"

namespace ql::engine {

class Panel;
class VisualElement;

// Where an event is on its way: from the root down to the target's parent
// (trickle-down), at the target, from the parent back up to the root
// (bubble-up), then the target's default action.
enum class PropagationPhase : uint8_t {
    None = 0,
    TrickleDown = 1,
    AtTarget = 2,
    BubbleUp = 3,
    DefaultAction = 4
};

// Which phase a callback listens in; at the target both kinds run, the
// trickle-down ones first.
enum class TrickleDown : uint8_t { NoTrickleDown = 0, TrickleDown = 1 };

// How an event type travels. Without Bubbles or TricklesDown an event reaches
// only its target. SkipDisabled keeps it from the callbacks and default
// actions of elements disabled in their hierarchy (input events).
enum class EventPropagation : uint8_t { None = 0, Bubbles = 1, TricklesDown = 2, SkipDisabled = 4 };
constexpr EventPropagation operator|(EventPropagation a, EventPropagation b) {
    return static_cast<EventPropagation>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasFlag(EventPropagation set, EventPropagation flag) {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(flag)) != 0;
}
// Down from the root and back up: what most events do.
inline constexpr EventPropagation kBubblingPropagation =
    EventPropagation::Bubbles | EventPropagation::TricklesDown;
inline constexpr EventPropagation kInputPropagation =
    EventPropagation::Bubbles | EventPropagation::TricklesDown | EventPropagation::SkipDisabled;

// The part every UI event shares: its type id, target, where it is on its
// way and what the callbacks asked of it. Event types derive from
// EventBase<T>; the dispatcher sees them as UIEvent.
class UIEvent {
public:
    // The element the event is for; SendEvent fills it when left empty.
    VisualElement* target = nullptr;

    uint32_t eventTypeId() const noexcept { return _typeId; }
    VisualElement* currentTarget() const noexcept { return _currentTarget; }
    PropagationPhase propagationPhase() const noexcept { return _phase; }
    bool bubbles() const noexcept { return HasFlag(_propagation, EventPropagation::Bubbles); }
    bool tricklesDown() const noexcept { return HasFlag(_propagation, EventPropagation::TricklesDown); }
    bool skipsDisabledElements() const noexcept {
        return HasFlag(_propagation, EventPropagation::SkipDisabled);
    }

    // No element after the current one gets the event; the other callbacks
    // of the current element still run.
    void StopPropagation() noexcept { _stopped = true; }
    // No further callback at all, not even on the current element.
    void StopImmediatePropagation() noexcept {
        _stopped = true;
        _stoppedImmediately = true;
    }
    // The default actions (the element's own and the panel's) do not run.
    void PreventDefault() noexcept { _defaultPrevented = true; }
    bool isPropagationStopped() const noexcept { return _stopped; }
    bool isImmediatePropagationStopped() const noexcept { return _stoppedImmediately; }
    bool isDefaultPrevented() const noexcept { return _defaultPrevented; }
    // True while the event is being dispatched.
    bool dispatching() const noexcept { return _dispatching; }

    // The event as type T, or null when it is of another type.
    template <class T>
    T* As() noexcept {
        return _typeId == T::TypeId() ? static_cast<T*>(this) : nullptr;
    }
    template <class T>
    const T* As() const noexcept {
        return _typeId == T::TypeId() ? static_cast<const T*>(this) : nullptr;
    }
    template <class T>
    bool Is() const noexcept {
        return _typeId == T::TypeId();
    }

    // A new id for an event type (EventBase<T>::TypeId); ids count from 1.
    static uint32_t RegisterEventType() noexcept;

protected:
    UIEvent(uint32_t typeId, EventPropagation propagation, VisualElement* target_) noexcept
        : target(target_), _typeId(typeId), _propagation(propagation) {}
    UIEvent(const UIEvent& other) noexcept
        : target(other.target),
          _onCurrentTarget(other._onCurrentTarget),
          _typeId(other._typeId),
          _propagation(other._propagation) {}
    // Copies what the event says, never where a dispatch of it stands.
    UIEvent& operator=(const UIEvent& other) noexcept {
        target = other.target;
        _onCurrentTarget = other._onCurrentTarget;
        _typeId = other._typeId;
        _propagation = other._propagation;
        ResetDispatchState();
        return *this;
    }

    // Pointer events keep their position local to the current target.
    void (*_onCurrentTarget)(UIEvent&) = nullptr;

private:
    friend class EventDispatcher;
    void ResetDispatchState() noexcept {
        _currentTarget = nullptr;
        _phase = PropagationPhase::None;
        _stopped = _stoppedImmediately = _defaultPrevented = _dispatching = false;
    }

    uint32_t _typeId;
    EventPropagation _propagation;
    PropagationPhase _phase = PropagationPhase::None;
    bool _stopped = false;
    bool _stoppedImmediately = false;
    bool _defaultPrevented = false;
    bool _dispatching = false;
    VisualElement* _currentTarget = nullptr;
};

namespace detail {
// A free list of events of one type; main thread only.
struct EventPoolBase {
    std::vector<void*> free;
    void (*destroy)(void*) = nullptr;
    ~EventPoolBase() {
        for (void* p : free)
            destroy(p);
    }
};
template <class T>
struct EventPool : EventPoolBase {
    EventPool() {
        destroy = [](void* p) { delete static_cast<T*>(p); };
    }
};
}  // namespace detail

// The typed base of every event type T (derive as `struct MyEvent :
// EventBase<MyEvent>`). T declares how it travels with a constant
// `static constexpr EventPropagation kPropagation`; without one it reaches
// only its target.
//
// Events may live on the stack (aggregate-initialised: the first initialiser
// is the target) or come from the pool of their type: GetPooled hands out
// an event with every field at its default, returned to the pool when the
// handle goes.
template <class T>
class EventBase : public UIEvent {
public:
    EventBase(VisualElement* target_ = nullptr) noexcept : UIEvent(TypeId(), Propagation(), target_) {}

    static uint32_t TypeId() noexcept {
        static const uint32_t id = UIEvent::RegisterEventType();
        return id;
    }

    struct ReturnToPool {
        void operator()(T* e) const noexcept { Pool().free.push_back(e); }
    };
    using Pooled = std::unique_ptr<T, ReturnToPool>;

    static Pooled GetPooled() {
        auto& pool = Pool();
        if (pool.free.empty())
            return Pooled(new T());
        T* e = static_cast<T*>(pool.free.back());
        pool.free.pop_back();
        *e = T();
        return Pooled(e);
    }
    static Pooled GetPooled(VisualElement* target_) {
        Pooled e = GetPooled();
        e->target = target_;
        return e;
    }
    // Events of this type waiting in the pool (for tests).
    static size_t PooledCount() { return Pool().free.size(); }

private:
    static constexpr EventPropagation Propagation() noexcept {
        if constexpr (requires { T::kPropagation; })
            return T::kPropagation;
        else
            return EventPropagation::None;
    }
    static detail::EventPool<T>& Pool() {
        static detail::EventPool<T> pool;
        return pool;
    }
};

// Sent to every element of a subtree that joins a panel, and to one that
// leaves it (after it has left).
struct AttachToPanelEvent : EventBase<AttachToPanelEvent> {
    Panel* destinationPanel = nullptr;
};
struct DetachFromPanelEvent : EventBase<DetachFromPanelEvent> {
    Panel* originPanel = nullptr;
};

// Raised after a layout pass moved or resized the element; layoutPass counts
// the passes of one panel update, from 0.
struct GeometryChangedEvent : EventBase<GeometryChangedEvent> {
    Rect oldRect;
    Rect newRect;
    int layoutPass = 0;
};

// Raised on an element each time its style was computed again; the custom
// properties in effect are its resolvedStyle().CustomProperty(...).
struct CustomStyleResolvedEvent : EventBase<CustomStyleResolvedEvent> {};

// A style transition of one property: registered (run), past its delay
// (start), finished (end) or replaced or removed before its end (cancel).
// `property` is the style property's name; elapsedTime is in seconds since
// the transition started, its delay not counted. They bubble, so an
// ancestor hears of the transitions below it.
struct TransitionRunEvent : EventBase<TransitionRunEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    const char* property = "";
    float elapsedTime = 0;
};
struct TransitionStartEvent : EventBase<TransitionStartEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    const char* property = "";
    float elapsedTime = 0;
};
struct TransitionEndEvent : EventBase<TransitionEndEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    const char* property = "";
    float elapsedTime = 0;
};
struct TransitionCancelEvent : EventBase<TransitionCancelEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    const char* property = "";
    float elapsedTime = 0;
};

// Sends a transition event of type E about `property` to `element`, from the
// event pool: the one way the transitions of a panel report.
template <class E>
void SendTransitionEvent(VisualElement& element, const char* property, float elapsedTime = 0);

// Raised by a field when its value changes through its value setter; bubbles,
// so a form can listen for the changes of all its fields.
template <class T>
struct ChangeEvent : EventBase<ChangeEvent<T>> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    T previousValue{};
    T newValue{};
};

// The callbacks of one element, by event type and phase. A callback added
// while the element dispatches runs from the next event on; one removed
// meanwhile does not run any more. Dispatch allocates nothing.
class EventCallbackRegistry {
public:
    using Function = std::function<void(UIEvent&)>;
    EventCallbackRegistry() = default;
    ~EventCallbackRegistry();
    EventCallbackRegistry(const EventCallbackRegistry&) = delete;
    EventCallbackRegistry& operator=(const EventCallbackRegistry&) = delete;
    // Whether any element at all has a callback of the type for the phase:
    // a dispatch skips the phase's walk when none has.
    static bool AnyRegistered(uint32_t typeId, TrickleDown phase) noexcept;
    int Add(uint32_t typeId, TrickleDown phase, Function fn);
    // False when no callback has that id and type.
    bool Remove(uint32_t typeId, int id);
    // Runs the callbacks of the event's type for `phase` in registration
    // order, until the event's immediate propagation is stopped.
    void Invoke(UIEvent& e, TrickleDown phase);
    // Cheap test before a dispatch visits the element.
    bool MayHave(uint32_t typeId) const noexcept { return (_typeMask & (uint64_t{1} << (typeId & 63))) != 0; }
    bool Has(uint32_t typeId, TrickleDown phase) const noexcept;

private:
    struct Entry {
        uint32_t typeId;
        int id;  // 0: removed during a dispatch
        TrickleDown phase;
        Function fn;
    };
    void Compact();
    static void Count(uint32_t typeId, TrickleDown phase, int delta);
    std::vector<Entry> _entries;
    std::vector<Entry> _added;  // during a dispatch
    uint64_t _typeMask = 0;
    int _nextId = 1;
    int _depth = 0;
    bool _removed = false;
};

}  // namespace ql::engine
