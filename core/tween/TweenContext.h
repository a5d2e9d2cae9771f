#pragma once

#include <cstdint>
#include <memory>

#include "core/tween/EaseDelegate.h"
#include "core/tween/TweenCallback.h"
#include "core/tween/TweenProvider.h"
#include "core/tween/TweenTarget.h"
#include "core/tween/UpdateMode.h"
#include "core/tween/Variant.h"
#include "engine/math/Vector4.h"

namespace ql::engine {
class GameObject;
}

namespace ql::tweening::internals {

// The whole state of one tween. Contexts are pooled: a freed context goes
// to the end of the free list and allocation takes the one freed longest
// ago, so steady animation allocates no contexts. Callers never hold a
// context; they hold a Tween, which names one by its instance id (ids count
// up from 1 for the life of the process and are never reused).
//
// Every context is in exactly one of six intrusive lists, the one of its
// state; the elements of one group or sequence are a consecutive run of the
// Element list, in the order they were added. The updater (a hidden scene
// object made at the first Play) advances the playing contexts in three
// phases per frame and frees contexts that were built but never played at
// the end of the late phase.
//
// Callbacks and providers run synchronously inside the operation that
// reaches them (an updater phase, Play, Stop, Tween::Update) and may start,
// stop or free tweens, this one included: an evaluation stops as soon as its
// own context was freed or reused, and a reset they ask for drops the
// pooled contexts only when the outermost operation returns. Their errors
// propagate to that caller. Main thread only; no locks.
class TweenContext {
public:
    enum class Flags : std::uint16_t {
        None = 0,
        From = 0x2,
        To = 0x4,
        Collection = 0x8,
        Sequence = 0x20,
        AutoStop = 0x40,
        UnscaledTime = 0x80,
        Looping = 0x100,
        PingPong = 0x200,
        DestroyOnStop = 0x400,
        DeactivateOnStop = 0x800,
        DisableOnStop = 0x1000,
        Evaluating = 0x2000,
    };

    enum class State : std::uint8_t {
        Free = 0,
        Created = 1,
        Playing = 2,
        Paused = 3,
        Manual = 4,
        Element = 5,
        Count = 6
    };

    // The per-frame driver (a script component on a hidden scene object),
    // defined with the context's code.
    class Updater;

    TweenContext(const TweenContext&) = delete;
    TweenContext& operator=(const TweenContext&) = delete;

    // Pool and registry.
    static TweenContext* Alloc(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                               const Variant& to, Flags flags = Flags::None,
                               std::uint32_t providerOptions = 0);
    // The live context of an instance id, or null.
    static TweenContext* Find(std::uint32_t instanceId);
    static int GetStateCount(State state);
    // Frees every playing, paused and manual context that matches (id 0 and
    // a null target match any), gathered first and freed in list order.
    static void Stop(int id = 0, const TweenTarget& target = nullptr, bool executeCallbacks = true);
    // Advances the playing contexts of one update mode.
    static void Update(UpdateMode updateMode, float deltaTime, float unscaledDeltaTime);
    // Stops every tween without callbacks, drops the pooled contexts and the
    // updater. Unstarted contexts stay; instance ids keep counting.
    static void Reset();
    static bool HasLiveUpdater();
    // The updater's scene object while it lives, else null.
    static engine::GameObject* UpdaterObject();

    bool HasFlags(Flags flags) const noexcept;
    void SetFlags(Flags flags, bool value = true) noexcept;
    void ClearFlags(Flags flags) noexcept { SetFlags(flags, false); }
    bool isCollection() const noexcept { return HasFlags(Flags::Collection); }
    bool isGroup() const noexcept { return isCollection() && !HasFlags(Flags::Sequence); }
    bool isSequence() const noexcept { return HasFlags(Flags::Collection) && HasFlags(Flags::Sequence); }
    bool hasFrom() const noexcept { return HasFlags(Flags::From); }
    bool hasTo() const noexcept { return HasFlags(Flags::To); }
    bool autoStop() const noexcept { return HasFlags(Flags::AutoStop); }
    bool unscaledTime() const noexcept { return HasFlags(Flags::UnscaledTime); }
    bool looping() const noexcept { return HasFlags(Flags::Looping); }
    bool pingPong() const noexcept { return HasFlags(Flags::PingPong); }
    bool destroyOnStop() const noexcept { return HasFlags(Flags::DestroyOnStop); }
    bool deactivateOnStop() const noexcept { return HasFlags(Flags::DeactivateOnStop); }
    bool disableOnStop() const noexcept { return HasFlags(Flags::DisableOnStop); }

    State state() const noexcept { return _state; }
    // Moves the context to the new state's list; an element leaves its
    // state only to Free.
    void SetState(State state);
    bool isFree() const noexcept { return _state == State::Free; }
    bool isCreated() const noexcept { return _state == State::Created; }
    bool isPlaying() const noexcept { return _state == State::Playing; }
    bool isPaused() const noexcept { return _state == State::Paused; }
    bool isManual() const noexcept { return _state == State::Manual; }
    bool isElement() const noexcept { return _state == State::Element; }

    std::uint32_t instanceId() const noexcept { return _instanceId; }
    const TweenTarget& target() const noexcept { return _target; }
    float elapsed() const noexcept { return _elapsed; }
    int id() const noexcept { return _id; }
    void SetId(int id) noexcept { _id = id; }
    int priority() const noexcept { return _priority; }
    void SetPriority(int priority) noexcept { _priority = priority; }
    UpdateMode updateMode() const noexcept { return _updateMode; }
    void SetUpdateMode(UpdateMode mode) noexcept { _updateMode = mode; }
    float delay() const noexcept { return _delay; }
    void SetDelay(float seconds) noexcept { _delay = seconds; }
    float duration() const noexcept { return _duration; }
    void SetDuration(float seconds) noexcept { _duration = seconds; }
    int loopCount() const noexcept { return _loopCount; }
    void SetLoopCount(int count) noexcept { _loopCount = count; }
    void SetOnPlay(TweenCallback callback) { Callbacks().onPlay = std::move(callback); }
    void SetOnPause(TweenCallback callback) { Callbacks().onPause = std::move(callback); }
    void SetOnStop(TweenCallback callback) { Callbacks().onStop = std::move(callback); }
    void SetEaseIn(EaseDelegate ease, const engine::Vector4& params) noexcept;
    void SetEaseOut(EaseDelegate ease, const engine::Vector4& params) noexcept;

    // Adds this unstarted context as the last element of `parent`.
    void SetParent(TweenContext* parent);

    // Starts an unstarted tween, resumes a paused one; nothing for an
    // element, a free or a playing one.
    void Play();
    void Pause();
    // Evaluates the tween at `time` seconds since the start of its delay.
    void Evaluate(float time);
    void Restart();
    void Free(bool executeCallbacks = true);
    // The tween's length with its delay, through nested collections; shifts
    // the delays of a sequence's elements so each starts after the previous.
    float CalculateDuration();

private:
    friend struct Lists;
    friend class CallbackArena;
    TweenContext() = default;

    void RaiseOnPlay();
    void RaiseOnStop();
    // True when a callback freed or reused this context.
    bool Gone(std::uint32_t instanceId) const noexcept {
        return _instanceId != instanceId || _state == State::Free;
    }
    template <class F>
    void ForEachElement(F&& f);

    std::uint32_t _instanceId = 0;
    TweenTarget _target;
    TweenProvider<>* _provider = nullptr;
    std::uint32_t _providerOptions = 0;
    int _id = 0;
    std::uint16_t _flags = 0;
    State _state = State::Created;
    UpdateMode _updateMode = UpdateMode::Default;
    Variant _from;
    Variant _to;
    EaseDelegate _easeIn = nullptr;
    EaseDelegate _easeOut = nullptr;
    engine::Vector4 _easeInParams;
    engine::Vector4 _easeOutParams;
    int _loopCount = 0;
    float _duration = 1;
    float _delay = 0;
    float _elapsed = 0;
    // The node in the list of the current state.
    TweenContext* _statePrev = nullptr;
    TweenContext* _stateNext = nullptr;
    TweenContext* _elementsHead = nullptr;
    TweenContext* _elementsTail = nullptr;
    int _priority = 0;

    // The callbacks live apart from the context, in a block taken from the
    // library's arena when a first one is set and kept with the pooled
    // context until it is deleted, so steady animation allocates none. They
    // are read only when a tween starts, pauses or stops; inline they would
    // triple the size of every context the updater walks each frame, and
    // blocks allocated one by one would spread the contexts apart.
    struct CallbackSet {
        TweenCallback onStop;
        TweenCallback onPlay;
        TweenCallback onPause;
    };
    CallbackSet& Callbacks();
    CallbackSet* _callbacks = nullptr;
};

constexpr TweenContext::Flags operator|(TweenContext::Flags a, TweenContext::Flags b) {
    return static_cast<TweenContext::Flags>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}

}  // namespace ql::tweening::internals
