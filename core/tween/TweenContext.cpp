/*
 * Owns the tween contexts, moves them between one linked list per state, and advances them in
 * time. Alloc takes a context from the Free list and registers a fresh id; Play puts it on the
 * Playing or Manual list; the Updater component gathers playing tweens in each phase and calls
 * Evaluate, which drives providers, elements and callbacks until Free returns the context.
 * Callbacks can re-enter nearly everything here, so code saves the instance id before calling out
 * and checks it afterwards. The Busy counter delays deletion of contexts until no such call is
 * running.
 */
#include "core/tween/TweenContext.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/tween/Easing.h"
#include "core/tween/Tween.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/MonoBehaviour.h"
#include "engine/Time.h"

namespace ql::tweening::internals {

// The per-frame driver of all tweens: a script component on the hidden,
// never saved "Tweenery Updater" scene object, kept across scene loads.
// Per frame: the Default phase in the frame's update, the Fixed phase per
// physics step, the Late phase after all per-frame updates and then the
// frame event. At quit it stops every tween without callbacks and destroys
// its scene object.
class TweenContext::Updater final : public engine::MonoBehaviour {
protected:
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnApplicationQuit();
    // True while the quit listener is registered, so OnDestroy removes it only after an Awake has
    // added it.
    bool _listening = false;
};

namespace {

using State = TweenContext::State;
using Flags = TweenContext::Flags;

// Marks a frame in which no tween has been advanced yet; it is the lowest int, so the first real
// maximum replaces it.
constexpr int kNoPriority = INT_MIN;

// Instance id to context, open addressing with linear probing and
// backward-shift deletion: no tombstones pile up although ids only grow,
// and nothing is allocated unless the number of live tweens grows past
// half the capacity.
class Registry {
public:
    // The capacity must stay a power of two, since Mask() relies on it; Grow keeps this by
    // doubling.
    Registry() : _slots(1024) {}

    // Ends at the first empty slot. One is sure to exist because the table is at most half full,
    // and Erase leaves no gaps inside a probe run that could cut the search short.
    TweenContext* Find(std::uint32_t id) const {
        for (std::size_t i = Slot(id);; i = (i + 1) & Mask()) {
            const Entry& e = _slots[i];
            if (e.id == 0)
                return nullptr;
            if (e.id == id)
                return e.context;
        }
    }
    void Insert(std::uint32_t id, TweenContext* context) {
        // With 1024 slots the 513th entry triggers the growth: 513 * 2 exceeds 1024. Id 0 marks an
        // empty slot and must not be inserted, and a duplicate id is not detected.
        if ((_count + 1) * 2 > _slots.size())
            Grow();
        std::size_t i = Slot(id);
        while (_slots[i].id != 0)
            i = (i + 1) & Mask();
        _slots[i] = {id, context};
        ++_count;
    }
    void Erase(std::uint32_t id) {
        std::size_t i = Slot(id);
        while (_slots[i].id != id) {
            if (_slots[i].id == 0)
                return;
            i = (i + 1) & Mask();
        }
        // Shift later members of the probe run back into the hole.
        std::size_t hole = i;
        for (std::size_t j = (hole + 1) & Mask(); _slots[j].id != 0; j = (j + 1) & Mask()) {
            const std::size_t home = Slot(_slots[j].id);
            // An entry may move only if its home slot is not between the hole and itself, else
            // lookups would miss it. With the hole at 5, an entry at 6 whose home is 6 stays,
            // while one at 7 whose home is 5 moves into 5 and leaves the new hole at 7. The second
            // half handles a run that wraps past the end of the table.
            const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                _slots[hole] = _slots[j];
                hole = j;
            }
        }
        _slots[hole] = {};
        --_count;
    }

private:
    struct Entry {
        std::uint32_t id = 0;
        TweenContext* context = nullptr;
    };
    std::size_t Mask() const { return _slots.size() - 1; }
    // An odd multiplier only permutes the low bits, so a stretch of consecutive ids no longer than
    // the table gets distinct home slots.
    std::size_t Slot(std::uint32_t id) const { return (id * 2654435761u) & Mask(); }
    void Grow() {
        std::vector<Entry> old(_slots.size() * 2);
        old.swap(_slots);
        // Insert counts the entries again. It cannot trigger another growth here, as the old
        // entries fill only about a quarter of the new table.
        _count = 0;
        for (const Entry& e : old) {
            if (e.id != 0)
                Insert(e.id, e.context);
        }
    }

    std::vector<Entry> _slots;
    std::size_t _count = 0;
};

// A context noted for later use, with the id it had then. By the time its turn comes a callback
// may have freed it and given it to another tween, which shows as a different id.
struct Gathered {
    TweenContext* context;
    std::uint32_t instanceId;
};

}  // namespace

// The callback blocks of the contexts, carved from chunks; a block comes
// back when its context is deleted and goes to the next context that needs
// one.
class CallbackArena {
public:
    using Block = TweenContext::CallbackSet;

    Block* Take() {
        if (!_free.empty()) {
            Block* block = _free.back();
            _free.pop_back();
            return block;
        }
        // Blocks lie in separately allocated arrays, so their addresses stay valid while the chunk
        // vector grows.
        if (_chunks.empty() || _used == kChunk) {
            _chunks.push_back(std::make_unique<Block[]>(kChunk));
            _used = 0;
        }
        return &_chunks.back()[_used++];
    }

    // The block's callbacks are empty: its context was freed first.
    void Give(Block* block) { _free.push_back(block); }

private:
    static constexpr std::size_t kChunk = 64;
    std::vector<std::unique_ptr<Block[]>> _chunks;
    // Blocks handed out from the last chunk; earlier chunks are used up.
    std::size_t _used = 0;
    std::vector<Block*> _free;
};

// The library's process-wide state. Never destroyed: tweens may be touched
// while the process exits.
struct Lists {
    struct List {
        TweenContext* head = nullptr;
        TweenContext* tail = nullptr;
        int count = 0;
    };

    List lists[static_cast<int>(State::Count)];
    Registry registry;
    CallbackArena callbacks;
    // Scratch space shared by nested calls as a stack: each user works on its own range and cuts
    // it off when done.
    std::vector<Gathered> temp;
    std::weak_ptr<TweenContext::Updater> updater;
    std::uint32_t nextInstanceId = 1;
    int maxPriority = kNoPriority;

    Lists() { temp.reserve(128); }

    static Lists& Get() {
        static Lists* lists = new Lists();
        return *lists;
    }
    List& Of(State s) { return lists[static_cast<int>(s)]; }

    // Contexts are deleted (at reset) only while no tween code is on the
    // stack: a callback that resets the library must not free the context
    // whose evaluation called it.
    int busy = 0;
    bool dropPending = false;
    // Held by each entry point that may run user code. The outermost one to leave carries out a
    // pending drop.
    struct Busy {
        Busy() { ++Get().busy; }
        ~Busy() {
            Lists& lists = Get();
            if (--lists.busy == 0 && lists.dropPending)
                lists.DropPool();
        }
    };
    void DropPool() {
        dropPending = false;
        // Only contexts on the Free list are deleted; live ones keep their memory and their
        // handles.
        while (TweenContext* c = Of(State::Free).head) {
            Unlink(c);
            if (c->_callbacks)
                callbacks.Give(c->_callbacks);
            delete c;
        }
    }

    // Removes a user's gathered range from the scratch list when the user is
    // done, also when a callback or provider throws.
    struct TempRange {
        Lists& lists;
        std::size_t start;
        ~TempRange() { lists.temp.resize(start); }
    };

    // Finds the list through the context's current state, so it must run before _state is changed.
    // Append and InsertAfter do not set _state; their callers do.
    void Unlink(TweenContext* c) {
        List& l = Of(c->_state);
        (c->_statePrev ? c->_statePrev->_stateNext : l.head) = c->_stateNext;
        (c->_stateNext ? c->_stateNext->_statePrev : l.tail) = c->_statePrev;
        c->_statePrev = c->_stateNext = nullptr;
        --l.count;
    }
    void Append(TweenContext* c, State s) {
        List& l = Of(s);
        c->_statePrev = l.tail;
        c->_stateNext = nullptr;
        (l.tail ? l.tail->_stateNext : l.head) = c;
        l.tail = c;
        ++l.count;
    }
    void InsertAfter(TweenContext* c, TweenContext* after, State s) {
        List& l = Of(s);
        c->_statePrev = after;
        c->_stateNext = after->_stateNext;
        (after->_stateNext ? after->_stateNext->_statePrev : l.tail) = c;
        after->_stateNext = c;
        ++l.count;
    }
    // Gathers the contexts of a state's list that pass `match` behind the
    // current end of the scratch list and returns where they start.
    template <class Match>
    std::size_t Gather(State s, Match&& match) {
        const std::size_t start = temp.size();
        for (TweenContext* c = Of(s).head; c; c = c->_stateNext) {
            if (match(c))
                temp.push_back({c, c->_instanceId});
        }
        return start;
    }
};

// True only if all the given bits are set, so a combination asks for each of them.
bool TweenContext::HasFlags(Flags flags) const noexcept {
    const auto bits = static_cast<std::uint16_t>(flags);
    return (_flags & bits) == bits;
}

void TweenContext::SetFlags(Flags flags, bool value) noexcept {
    const auto bits = static_cast<std::uint16_t>(flags);
    _flags = value ? (_flags | bits) : (_flags & ~bits);
}

void TweenContext::SetState(State state) {
    // An element leaves its state only by being freed. Other moves are dropped because they would
    // tear it out of its collection's run in the Element list.
    if (state == _state || (_state == State::Element && state != State::Free))
        return;
    Lists& lists = Lists::Get();
    lists.Unlink(this);
    _state = state;
    // Joining at the tail means playing tweens are advanced in the order they were started; a
    // resumed one goes to the end.
    lists.Append(this, state);
}

void TweenContext::SetEaseIn(EaseDelegate ease, const engine::Vector4& params) noexcept {
    _easeIn = ease;
    _easeInParams = params;
}

void TweenContext::SetEaseOut(EaseDelegate ease, const engine::Vector4& params) noexcept {
    _easeOut = ease;
    _easeOutParams = params;
}

TweenContext* TweenContext::Alloc(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                                  const Variant& to, Flags flags, std::uint32_t providerOptions) {
    Lists& lists = Lists::Get();
    // Freed contexts join the tail and are taken from the head, so the one that has been free
    // longest is reused first.
    TweenContext* c = lists.Of(State::Free).head;
    if (c == nullptr) {
        // A new context is on no list yet, so SetState, which unlinks first, cannot be used for
        // it.
        c = new TweenContext();
        c->_state = State::Created;
        lists.Append(c, State::Created);
    } else {
        c->SetState(State::Created);
    }
    // Free has already cleared the user id, eases, callbacks and element links, so they are not
    // set again here. The loop count may be left over from an earlier tween, but it is read only
    // under the Looping flag, which Loop sets together with the count.
    c->_instanceId = lists.nextInstanceId++;
    c->_flags = static_cast<std::uint16_t>(flags | Flags::AutoStop);
    c->_elapsed = 0;
    c->_duration = 1;
    c->_delay = 0;
    c->_from = from;
    c->_to = to;
    c->_provider = provider;
    c->_target = target;
    c->_providerOptions = providerOptions;
    c->_priority = 0;
    c->_updateMode = UpdateMode::Default;
    lists.registry.Insert(c->_instanceId, c);
    return c;
}

TweenContext* TweenContext::Find(std::uint32_t instanceId) {
    if (instanceId == 0)
        return nullptr;
    return Lists::Get().registry.Find(instanceId);
}

int TweenContext::GetStateCount(State state) {
    return Lists::Get().Of(state).count;
}

bool TweenContext::HasLiveUpdater() {
    return engine::Object::IsAlive(Lists::Get().updater.lock());
}

engine::GameObject* TweenContext::UpdaterObject() {
    auto updater = Lists::Get().updater.lock();
    return engine::Object::IsAlive(updater) ? updater->gameObject() : nullptr;
}

// Keeps the elements of each collection adjacent in the shared Element list, so a head and a tail
// pointer describe them. If P holds a and Q holds x, the list is a, x; adding b to P gives a, b,
// x.
void TweenContext::SetParent(TweenContext* parent) {
    Lists& lists = Lists::Get();
    lists.Unlink(this);
    _state = State::Element;
    if (parent->_elementsTail) {
        lists.InsertAfter(this, parent->_elementsTail, State::Element);
    } else {
        lists.Append(this, State::Element);
        parent->_elementsHead = this;
    }
    parent->_elementsTail = this;
}

// Walks the elements head to tail, taking each next node before calling
// `f`, and stops early when `f` returns false (its callbacks ended this
// collection).
template <class F>
void TweenContext::ForEachElement(F&& f) {
    if (!_elementsHead)
        return;
    TweenContext* const tail = _elementsTail;
    for (TweenContext* e = _elementsHead; e;) {
        // Beyond the tail lie elements of other collections, so the walk must end there and not at
        // the end of the list.
        TweenContext* next = e == tail ? nullptr : e->_stateNext;
        if (!f(e))
            return;
        e = next;
    }
}

// Returns the length including the delay. A group lasts as long as its longest element. A sequence
// adds the lengths up and shifts each element's delay by what comes before it: lengths 1 and 2
// with a delay of 0.5 on the second give the second a delay of 1.5 and the sequence a duration of
// 3.5. As the shift is added to the stored delay, this may run only once per tween.
float TweenContext::CalculateDuration() {
    if (isGroup()) {
        float longest = 0;
        ForEachElement([&](TweenContext* e) {
            longest = std::max(longest, e->CalculateDuration());
            return true;
        });
        _duration = longest;
    } else if (isSequence()) {
        _duration = 0;
        float start = 0;
        ForEachElement([&](TweenContext* e) {
            const float d = e->CalculateDuration();
            e->_delay += start;
            _duration += d;
            start += d;
            return true;
        });
    }
    return _duration + _delay;
}

void TweenContext::Play() {
    const Lists::Busy busy;
    if (_state == State::Element)
        return;
    Lists& lists = Lists::Get();
    // The updater can vanish with its scene object, so its presence is checked at each Play and it
    // is made anew when needed.
    if (!HasLiveUpdater()) {
        auto go = engine::GameObject::Create("Tweenery Updater");
        go->SetHideFlags(engine::HideFlags::HideAndDontSave);
        engine::Object::DontDestroyOnLoad(go);
        lists.updater = go->AddComponent<Updater>();
    }
    if (_state == State::Free || _state == State::Playing)
        return;
    const State from = _state;
    // Manual tweens go on a list that the updater does not gather; only Tween::Update moves them
    // on.
    SetState(_updateMode == UpdateMode::Manual ? State::Manual : State::Playing);
    // A resumed tween keeps its elapsed time, and its sequence offsets must not be added a second
    // time.
    if (from == State::Created) {
        _elapsed = 0;
        CalculateDuration();
    }
    // With the flag cleared, the evaluation below raises the play callback again on a resume. It
    // also applies the value for the current time at once, unless the delay is still running.
    ClearFlags(Flags::Evaluating);
    Evaluate(_elapsed);
}

void TweenContext::Pause() {
    const Lists::Busy busy;
    if (_state != State::Playing)
        return;
    // The callback is raised only if the play callback stage was reached; a tween paused within
    // its delay goes quiet without one.
    if (HasFlags(Flags::Evaluating) && _callbacks && _callbacks->onPause) {
        const std::uint32_t id = _instanceId;
        _callbacks->onPause();
        if (Gone(id))
            return;
    }
    SetState(State::Paused);
}

// Blocks are taken on first use, so tweens without callbacks cost none. The block stays with the
// context through later reuse.
TweenContext::CallbackSet& TweenContext::Callbacks() {
    if (!_callbacks)
        _callbacks = Lists::Get().callbacks.Take();
    return *_callbacks;
}

void TweenContext::RaiseOnPlay() {
    if (_callbacks && _callbacks->onPlay)
        _callbacks->onPlay();
}

void TweenContext::RaiseOnStop() {
    if (_callbacks && _callbacks->onStop)
        _callbacks->onStop();
}

// Brings the tween to an absolute time, delay included: wait out the delay, raise the play
// callback, apply the value or pass the time to the elements, then loop or end. The outer loop
// repeats only for a looping tween, so one long step can complete several passes.
void TweenContext::Evaluate(float time) {
    const Lists::Busy busy;
    const std::uint32_t id = _instanceId;
    for (;;) {
        // Time does not run backwards within a pass. An equal time must pass, since Play evaluates
        // at the time already reached.
        if (time < _elapsed)
            return;
        if (_target.IsDestroyed()) {
            // A collection outlives the destroyed target of one of its elements; the element is
            // merely skipped.
            if (_state != State::Element)
                Free(false);
            return;
        }
        // Clamped to the end, so the last step lands exactly on fraction 1 however far the frame
        // overshoots.
        _elapsed = time < 0 ? 0 : std::min(time, _delay + _duration);
        if (_elapsed < _delay)
            return;
        if (!HasFlags(Flags::Evaluating)) {
            SetFlags(Flags::Evaluating);
            RaiseOnPlay();
            // User code has just run and may have ended this tween or given the context to
            // another, so nothing of this object may be used before the id is checked.
            if (Gone(id))
                return;
        }
        if (_provider) {
            // An open end is read at the first step after the delay, not at creation, so changes
            // made to the target in the meantime count. The flag then keeps that value for later
            // passes.
            if (!HasFlags(Flags::From)) {
                SetFlags(Flags::From);
                _from = _provider->GetValue(_target, _providerOptions);
            }
            if (!HasFlags(Flags::To)) {
                SetFlags(Flags::To);
                _to = _provider->GetValue(_target, _providerOptions);
            }
            float t = (_elapsed - _delay) / _duration;
            if (HasFlags(Flags::PingPong))
                t = t < 0.5f ? 2 * t : 1 - 2 * (t - 0.5f);
            t = Easing::Apply(t, _easeIn, _easeInParams, _easeOut, _easeOutParams);
            _provider->SetValue(_target, _provider->Evalulate(_from, _to, t, _providerOptions),
                                _providerOptions);
            if (Gone(id))
                return;
        } else if (isCollection()) {
            // Elements get time without the collection's own delay. Those of a sequence hold their
            // start offset in their own delay and so wait by themselves.
            const float local = _elapsed - _delay;
            ForEachElement([&](TweenContext* e) {
                e->Evaluate(local);
                return !Gone(id);
            });
            if (Gone(id))
                return;
        }
        if (time < _delay + _duration)
            return;

        if (HasFlags(Flags::Looping)) {
            // Taken before the delay is cleared; the delay applies to the first pass only.
            const float length = _delay + _duration;
            _delay = 0;
            if (_loopCount > 0) {
                if (_loopCount == 1)
                    ClearFlags(Flags::Looping);
                --_loopCount;
            }
            // Time beyond the end goes into the next pass, so loops do not drift. With a delay of
            // 0.2, a duration of 1 and a time of 1.5, elapsed is 1.2 and the next pass starts at
            // 0.3.
            const float carried = time - _elapsed;
            Restart();
            if (Gone(id))
                return;
            // A pass of no length would restart forever within one step.
            if (length <= 0)
                return;
            time = carried;
            continue;
        }
        // A finished element is not freed here: its collection still walks it and may restart it
        // for another pass.
        if (_state == State::Element) {
            ClearFlags(Flags::Evaluating);
            RaiseOnStop();
        } else if (HasFlags(Flags::AutoStop)) {
            Free(true);
        }
        return;
    }
}

// Rewinds the tween and its elements for another pass. Whatever was under way gets its stop
// callback first, so a looping tween reports stop and play at each pass.
void TweenContext::Restart() {
    const Lists::Busy busy;
    const std::uint32_t id = _instanceId;
    if (HasFlags(Flags::Evaluating)) {
        ClearFlags(Flags::Evaluating);
        RaiseOnStop();
        if (Gone(id))
            return;
    }
    ClearFlags(Flags::Evaluating);
    _elapsed = 0;
    ForEachElement([&](TweenContext* e) {
        e->Restart();
        return !Gone(id);
    });
}

// Ends the tween and returns its context to the pool, elements first. Passing false leaves out the
// stop callbacks only; the deactivate, disable and destroy options still take effect.
void TweenContext::Free(bool executeCallbacks) {
    const Lists::Busy busy;
    if (_state == State::Free)
        return;
    const std::uint32_t id = _instanceId;
    // The run is detached first, so that an element's stop callback that
    // frees this collection again finds no elements, and this walk frees
    // each of them once.
    TweenContext* const head = _elementsHead;
    TweenContext* const tail = _elementsTail;
    _elementsHead = _elementsTail = nullptr;
    for (TweenContext* e = head; e;) {
        TweenContext* next = e == tail ? nullptr : e->_stateNext;
        e->Free(executeCallbacks);
        e = next;
    }
    // Such a callback may also have reused this context for a new tween.
    if (Gone(id))
        return;

    // Everything needed after the release is taken into locals, because the stop callback may
    // start a new tween in this very context. Moving the callback out also keeps it alive while it
    // runs.
    TweenCallback onStop = executeCallbacks && _callbacks ? std::move(_callbacks->onStop) : TweenCallback();
    const TweenTarget target = _target;
    const std::uint16_t flags = _flags;

    Lists& lists = Lists::Get();
    // Unregistered before the callback runs, so handles to this tween are already invalid inside
    // it.
    lists.registry.Erase(_instanceId);
    _flags = 0;
    _id = 0;
    if (_callbacks) {
        _callbacks->onStop = nullptr;
        _callbacks->onPlay = nullptr;
        _callbacks->onPause = nullptr;
    }
    _target = nullptr;
    _provider = nullptr;
    _easeIn = nullptr;
    _easeOut = nullptr;
    _elementsHead = nullptr;
    _elementsTail = nullptr;
    SetState(State::Free);

    if (onStop)
        onStop();

    const auto has = [flags](Flags f) { return (flags & static_cast<std::uint16_t>(f)) != 0; };
    if (!has(Flags::DestroyOnStop) && !has(Flags::DeactivateOnStop) && !has(Flags::DisableOnStop))
        return;
    engine::Object* object = target.AsObject();
    auto* component = dynamic_cast<engine::Component*>(object);
    // Accepts a component or a game object as the target. With a game object there is no
    // component, so DisableOnStop has nothing to act on.
    engine::GameObject* go = component ? component->gameObject() : dynamic_cast<engine::GameObject*>(object);
    if (has(Flags::DeactivateOnStop) && engine::Object::IsAlive(go))
        go->SetActive(false);
    if (has(Flags::DisableOnStop) && engine::Object::IsAlive(component)) {
        if (auto* script = dynamic_cast<engine::MonoBehaviour*>(component))
            script->SetEnabled(false);
    }
    // Destruction comes last so that the other two options still find a live object.
    if (has(Flags::DestroyOnStop) && engine::Object::IsAlive(go))
        engine::Object::Destroy(go);
}

// Id 0 and an empty target each match everything. Unstarted tweens and elements are not gathered;
// elements go with their collection.
void TweenContext::Stop(int id, const TweenTarget& target, bool executeCallbacks) {
    const Lists::Busy busy;
    Lists& lists = Lists::Get();
    const auto match = [&](TweenContext* c) {
        return (id == 0 || c->_id == id) && (!target || c->_target == target);
    };
    const Lists::TempRange range{lists, lists.Gather(State::Playing, match)};
    lists.Gather(State::Paused, match);
    lists.Gather(State::Manual, match);
    const std::size_t end = lists.temp.size();
    // Index, not iterator: callbacks may gather behind this range.
    for (std::size_t i = range.start; i < end; ++i) {
        const Gathered g = lists.temp[i];
        // A context freed in the meantime but not reused still has the same id; Free then returns
        // at once.
        if (g.context->_instanceId == g.instanceId)
            g.context->Free(executeCallbacks);
    }
}

void TweenContext::Update(UpdateMode updateMode, float deltaTime, float unscaledDeltaTime) {
    const Lists::Busy busy;
    Lists& lists = Lists::Get();
    {
        // Works on a snapshot, so a tween started by a callback in this phase waits for the next
        // one, and list changes cannot upset the walk.
        const Lists::TempRange range{lists, lists.Gather(State::Playing, [updateMode](TweenContext* c) {
                                         return c->_updateMode == updateMode;
                                     })};
        const std::size_t end = lists.temp.size();
        for (std::size_t i = range.start; i < end; ++i) {
            const Gathered g = lists.temp[i];
            TweenContext* c = g.context;
            // An earlier callback may have ended, replaced or paused this tween since it was
            // gathered.
            if (c->_instanceId != g.instanceId || c->_state != State::Playing)
                continue;
            // Noted before the evaluation, which may free the context. Tweens still in their delay
            // count as well.
            lists.maxPriority = std::max(lists.maxPriority, c->_priority);
            c->Evaluate(c->_elapsed + (c->HasFlags(Flags::UnscaledTime) ? unscaledDeltaTime : deltaTime));
        }
    }
    if (updateMode == UpdateMode::Late) {
        // A tween still unstarted at the late phase is freed, stop callback included, so it must
        // be played before then. Elements are safe from this sweep unless their collection itself
        // is unstarted.
        const Lists::TempRange range{lists, lists.Gather(State::Created, [](TweenContext*) { return true; })};
        const std::size_t end = lists.temp.size();
        for (std::size_t i = range.start; i < end; ++i) {
            const Gathered g = lists.temp[i];
            if (g.context->_instanceId == g.instanceId && g.context->_state == State::Created)
                g.context->Free(true);
        }
    }
}

void TweenContext::Reset() {
    Stop(0, nullptr, false);
    Lists& lists = Lists::Get();
    // Called from within a callback, the pool is only marked; the outermost Busy deletes it once
    // the stack is clear.
    if (lists.busy == 0) {
        lists.DropPool();
    } else {
        lists.dropPending = true;
    }
    // At once: a second updater made by the next Play must not run beside
    // this one until the end of the frame.
    if (auto updater = lists.updater.lock(); engine::Object::IsAlive(updater)) {
        engine::Object::DestroyImmediate(updater->gameObject());
    }
    lists.updater.reset();
}

void TweenContext::Updater::Awake() {
    engine::Application::AddQuittingListener(base::Bind(this, &Updater::OnApplicationQuit));
    _listening = true;
}

void TweenContext::Updater::Update() {
    Lists::Get().maxPriority = kNoPriority;
    TweenContext::Update(UpdateMode::Default, engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime());
}

void TweenContext::Updater::FixedUpdate() {
    // The fixed step in unscaled seconds: the step covers fixed / scale of
    // real time (no fixed steps run at scale 0).
    const float fixed = engine::Time::FixedDeltaTime();
    const float scale = engine::Time::TimeScale();
    // With a step of 0.02 and a scale of 0.5 the unscaled step is 0.04. The test avoids a division
    // by zero.
    TweenContext::Update(UpdateMode::Fixed, fixed, scale > 0 ? fixed / scale : fixed);
}

void TweenContext::Updater::LateUpdate() {
    TweenContext::Update(UpdateMode::Late, engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime());
    const int maxPriority = Lists::Get().maxPriority;
    // Asked after the late phase, so a frame in which the last tween ended raises no event.
    if (Tween::IsAnyTweenAnimating() && maxPriority != kNoPriority)
        Tween::CallFrame(maxPriority);
}

void TweenContext::Updater::OnDestroy() {
    // Relies on a second binding of the same object and method comparing equal to the one added in
    // Awake.
    if (_listening)
        engine::Application::RemoveQuittingListener(base::Bind(this, &Updater::OnApplicationQuit));
    _listening = false;
}

void TweenContext::Updater::OnApplicationQuit() {
    Tween::StopAll(false);
    if (engine::GameObject* go = gameObject())
        engine::Object::Destroy(go);
}

}  // namespace ql::tweening::internals
