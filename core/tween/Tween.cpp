/*
 * Turns calls on a small handle into work on a pooled tween context. The factories allocate a
 * context and keep only its instance id, and later calls look the context up again by that id, so
 * a copied handle goes dead together with its tween. Modifiers pass through
 * ValidateModifierContext, which demands an unstarted tween, and check their own conditions before
 * they write. Play, Stop and Pause hand over to the context but refuse tweens that a collection
 * owns. The frame listeners are separate shared state: a vector replaced on each change, which
 * CallFrame walks as a snapshot.
 */
#include "core/tween/Tween.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "core/tween/Easing.h"

namespace ql::tweening {

using internals::TweenContext;
using Flags = TweenContext::Flags;
using State = TweenContext::State;

namespace {

// Must throw and not return: callers dereference the context right after the check that leads
// here.
[[noreturn]] void Refuse(const char* message) {
    throw base::InvalidOperationException(message);
}

// The shared delegates of the curves, bound once to their vector forms.
const EaseDelegate kQuadratic = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Quadratic);
const EaseDelegate kCubic = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Cubic);
const EaseDelegate kBack = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Back);
const EaseDelegate kElastic = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Elastic);
const EaseDelegate kBounce = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Bounce);
const EaseDelegate kSine = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Sine);
const EaseDelegate kCircle = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Circle);
const EaseDelegate kExponential = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::Exponential);
const EaseDelegate kCubicBezier = static_cast<float (*)(float, const engine::Vector4&)>(&Easing::CubicBezier);

using FrameListeners = std::vector<base::Delegate<void(int)>>;

// Replaced as a whole on change, so a raise walks a snapshot without
// copying or allocating.
std::shared_ptr<const FrameListeners>& FrameListenerList() {
    // Allocated once and not freed, so the list stays usable while other statics are being
    // destroyed at exit.
    static auto* list = new std::shared_ptr<const FrameListeners>(std::make_shared<FrameListeners>());
    return *list;
}

}  // namespace

// Resolves the id afresh on each call and gives null for a default handle (id 0) or an ended
// tween. A freed context keeps its old id until it is reused, which is why the free state is
// tested besides the id.
TweenContext* Tween::Context() const {
    TweenContext* c = TweenContext::Find(_instanceId);
    return c && c->instanceId() == _instanceId && !c->isFree() ? c : nullptr;
}

// Gives modifiers a reference they can use without a null check. Each modifier in a chain comes
// through here again, so a tween that has been started in between is refused at the next one.
TweenContext& Tween::ValidateModifierContext() const {
    TweenContext* c = Context();
    if (!c)
        Refuse("Invalid Tween");
    if (!c->isCreated())
        Refuse("Tween modifiers must be applied before calling Play");
    return *c;
}

// Only the id leaves this function; holding the context pointer instead would let a handle reach
// whichever tween reuses the context later.
Tween Tween::AllocTween(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                        const Variant& to, Flags flags, std::uint32_t providerOptions) {
    return Tween(TweenContext::Alloc(provider, target, from, to, flags, providerOptions)->instanceId());
}

// The end value is only a filler here: with the To flag missing, the first evaluation past the
// delay overwrites it with the target's current value.
Tween Tween::From(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                  std::uint32_t options) {
    return AllocTween(provider, target, from, from, Flags::From, options);
}

// The value is stored as start and end alike. The start is normally replaced by the target's
// current value, but the From() modifier swaps the flags, and then the stored start is the one
// that counts.
Tween Tween::To(TweenProvider<>* provider, const TweenTarget& target, const Variant& to,
                std::uint32_t options) {
    return AllocTween(provider, target, to, to, Flags::To, options);
}

// Both flags are set, so evaluation does not read either end from the target.
Tween Tween::FromTo(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                    const Variant& to, std::uint32_t options) {
    return AllocTween(provider, target, from, to, Flags::From | Flags::To, options);
}

// Without a provider and without the Collection flag, evaluation just counts time until the
// duration is over.
Tween Tween::Wait(const TweenTarget& target, float duration) {
    return AllocTween(nullptr, target, {}, {}, Flags::None).Duration(duration);
}

Tween Tween::Group(const TweenTarget& target) {
    return AllocTween(nullptr, target, {}, {}, Flags::Collection);
}

// Carries the Collection flag as well, so the refusals meant for groups cover sequences too.
Tween Tween::Sequence(const TweenTarget& target) {
    return AllocTween(nullptr, target, {}, {}, Flags::Collection | Flags::Sequence);
}

Tween Tween::Duration(float seconds) const {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The duration is later a divisor in the evaluation.
    if (!(seconds > 0))
        Refuse("Tween duration must be greater than zero");
    TweenContext& c = ValidateModifierContext();
    if (c.isCollection())
        Refuse("Duration cannot be called on a Group or Sequence");
    c.SetDuration(seconds);
    return *this;
}

Tween Tween::Delay(float seconds) const {
    if (seconds < 0)
        Refuse("Tween delay must be greater or equal to zero");
    ValidateModifierContext().SetDelay(seconds);
    return *this;
}

// Takes negative amounts too and stops at zero: a delay of 0.2 with -0.5 added becomes 0, not
// -0.3.
Tween Tween::AddDelay(float seconds) const {
    TweenContext& c = ValidateModifierContext();
    const float sum = c.delay() + seconds;
    c.SetDelay(sum <= 0 ? 0 : sum);
    return *this;
}

Tween Tween::Loop(int count) const {
    TweenContext& c = ValidateModifierContext();
    c.SetFlags(Flags::Looping);
    // Any count below -1 is stored as -1. Evaluation counts down only positive values, so 0 and -1
    // both loop without end, while 2 gives three passes: 2 becomes 1, then 1 clears the Looping
    // flag, and the third pass ends the tween.
    c.SetLoopCount(std::max(-1, count));
    return *this;
}

Tween Tween::PingPong(bool value) const {
    TweenContext& c = ValidateModifierContext();
    // The back-and-forth folding is applied to the fraction handed to a provider. A collection has
    // none; it passes plain time to its elements, which ignore a time earlier than the one they
    // have reached.
    if (c.isCollection())
        Refuse(
            "PingPong is not supported on group or sequence tweens, instead set PingPong on individual "
            "elements");
    c.SetFlags(Flags::PingPong, value);
    return *this;
}

// Turns the given value into the start and lets the end be read from the target. To(x).From() thus
// runs from x to the value the target has when the delay is over; after FromTo the given end value
// is dropped.
Tween Tween::From() const {
    TweenContext& c = ValidateModifierContext();
    if (c.isCollection())
        Refuse("From is not supported on Group or Sequence tweens");
    c.SetFlags(Flags::From);
    c.ClearFlags(Flags::To);
    return *this;
}

Tween Tween::UpdateMode(tweening::UpdateMode mode) const {
    ValidateModifierContext().SetUpdateMode(mode);
    return *this;
}

Tween Tween::UnscaledTime(bool unscaled) const {
    ValidateModifierContext().SetFlags(Flags::UnscaledTime, unscaled);
    return *this;
}

Tween Tween::Id(int id) const {
    ValidateModifierContext().SetId(id);
    return *this;
}

Tween Tween::Priority(int priority) const {
    ValidateModifierContext().SetPriority(priority);
    return *this;
}

Tween Tween::OnPlay(TweenCallback callback) const {
    ValidateModifierContext().SetOnPlay(std::move(callback));
    return *this;
}

Tween Tween::OnStop(TweenCallback callback) const {
    ValidateModifierContext().SetOnStop(std::move(callback));
    return *this;
}

Tween Tween::DestroyOnStop(bool value) const {
    ValidateModifierContext().SetFlags(Flags::DestroyOnStop, value);
    return *this;
}

Tween Tween::DeactivateOnStop(bool value) const {
    ValidateModifierContext().SetFlags(Flags::DeactivateOnStop, value);
    return *this;
}

Tween Tween::DisableOnStop(bool value) const {
    ValidateModifierContext().SetFlags(Flags::DisableOnStop, value);
    return *this;
}

Tween Tween::AutoStop(bool value) const {
    ValidateModifierContext().SetFlags(Flags::AutoStop, value);
    return *this;
}

// Shared by all easing modifiers. A side that is not asked for keeps its earlier setting, so
// EaseIn and EaseOut can be chained with different curves, while a second call for the same side
// replaces the first.
Tween Tween::Ease(bool in, bool out, EaseDelegate ease, const engine::Vector4& params) const {
    TweenContext& c = ValidateModifierContext();
    if (c.isCollection())
        Refuse(
            "Easing is not supported on group or sequence tweens, instead set easing on individual elements");
    if (in)
        c.SetEaseIn(ease, params);
    if (out)
        c.SetEaseOut(ease, params);
    return *this;
}

Tween Tween::EaseIn(EaseDelegate easeDelegate, const engine::Vector4& params) const {
    return Ease(true, false, easeDelegate, params);
}
Tween Tween::EaseOut(EaseDelegate easeDelegate, const engine::Vector4& params) const {
    return Ease(false, true, easeDelegate, params);
}

// Makes the in, out and in-out modifiers of one curve. Params is the parenthesised parameter list
// and Vec packs those parameters into the vector the curve reads, so the order of the components
// must match what the curve expects.
#define QL_EASE_SHORTCUTS(Name, Curve, Params, Vec) \
    Tween Tween::EaseIn##Name Params const {        \
        return Ease(true, false, Curve, Vec);       \
    }                                               \
    Tween Tween::EaseOut##Name Params const {       \
        return Ease(false, true, Curve, Vec);       \
    }                                               \
    Tween Tween::EaseInOut##Name Params const {     \
        return Ease(true, true, Curve, Vec);        \
    }

QL_EASE_SHORTCUTS(Quadratic, kQuadratic, (), engine::Vector4())
QL_EASE_SHORTCUTS(Cubic, kCubic, (), engine::Vector4())
QL_EASE_SHORTCUTS(Back, kBack, (float amplitude), engine::Vector4(amplitude, 0, 0, 0))
QL_EASE_SHORTCUTS(Elastic, kElastic, (int oscillations, float springiness),
                  engine::Vector4(static_cast<float>(oscillations), springiness, 0, 0))
QL_EASE_SHORTCUTS(Bounce, kBounce, (int oscillations, float springiness),
                  engine::Vector4(static_cast<float>(oscillations), springiness, 0, 0))
QL_EASE_SHORTCUTS(Sine, kSine, (), engine::Vector4())
QL_EASE_SHORTCUTS(Circle, kCircle, (), engine::Vector4())
QL_EASE_SHORTCUTS(Exponential, kExponential, (float exponent), engine::Vector4(exponent, 0, 0, 0))
QL_EASE_SHORTCUTS(CubicBezier, kCubicBezier, (float p0, float p1, float p2, float p3),
                  engine::Vector4(p0, p1, p2, p3))
#undef QL_EASE_SHORTCUTS

Tween Tween::Element(Tween element) const {
    // Everything is checked before SetParent, the only step that changes anything, so a refused
    // call leaves both tweens as they were.
    TweenContext& c = ValidateModifierContext();
    TweenContext* e = element.Context();
    if (!e)
        Refuse("Invalid tween specified for Element modifier");
    if (!c.isCollection())
        Refuse("Element modifier can only be called on a Sequence or Group");
    if (e->isElement())
        Refuse("Tween specified for Element modifier is already an element of another Tween");
    if (!e->isCreated())
        Refuse("Element modifier must be given an Unstarted tween");
    // CalculateDuration counts a single pass of each element, so a looping one would run past the
    // slot a sequence gives it.
    if (e->looping())
        Refuse("Loop is not supported on Element tweens");
    // Its own element would be evaluated and freed through itself for ever.
    if (e == &c)
        Refuse("A collection cannot be an element of itself");
    // From here on the element belongs to the collection: its state can change only to Free, and
    // freeing the collection frees it too.
    e->SetParent(&c);
    return *this;
}

// Starts an unstarted tween or resumes a paused one. The context is evaluated before this returns,
// so callbacks may already have run, and the returned handle may already be invalid, for instance
// after playing an empty group without a delay.
Tween Tween::Play() const {
    TweenContext* c = Context();
    if (!c)
        Refuse("Invalid tween");
    if (c->isElement())
        Refuse(
            "Play cannot be called on tweens that are part of a collection, instead call Play on the "
            "collection");
    c->Play();
    return *this;
}

void Tween::Stop(bool executeCallbacks) const {
    TweenContext* c = Context();
    if (!c)
        return;
    if (c->isElement())
        Refuse(
            "Stop cannot be called on tweens that are elements in a collection, instead call Stop on the "
            "collection");
    // Takes effect at once, not at the next frame; the handle is invalid when this returns.
    c->Free(executeCallbacks);
}

void Tween::Pause() const {
    TweenContext* c = Context();
    if (!c)
        return;
    if (c->isElement())
        Refuse(
            "Pause cannot be called on tweens that are part of a collection, instead call Pause on the "
            "collection");
    c->Pause();
}

bool Tween::Update(float deltaTime) const {
    TweenContext* c = Context();
    if (!c)
        return false;
    if (!c->isManual())
        Refuse("Update can only be called on tweens with the Manual update mode.");
    // A step that moves time backwards is ignored by Evaluate, so a negative delta changes
    // nothing.
    c->Evaluate(c->elapsed() + deltaTime);
    // The handle is resolved again because the evaluation may have ended the tween; the step that
    // completes a tween with AutoStop therefore returns false.
    return isPlaying();
}

bool Tween::isValid() const {
    return Context() != nullptr;
}

// A started manual tween counts as playing although the updater does not drive it. A paused one
// does not, so time(), normalizedTime() and duration() give 0 during a pause.
bool Tween::isPlaying() const {
    TweenContext* c = Context();
    return c && (c->isPlaying() || c->isManual());
}

bool Tween::isPaused() const {
    TweenContext* c = Context();
    return c && c->isPaused();
}

float Tween::time() const {
    return isPlaying() ? Context()->elapsed() : 0.0f;
}

// The delay is part of the fraction: with a delay of 0.5, a duration of 1.5 and 1 second elapsed
// the result is 0.5. After the first pass of a loop the delay is 0 and no longer counts.
float Tween::normalizedTime() const {
    if (!isPlaying())
        return 0.0f;
    TweenContext* c = Context();
    return c->elapsed() / (c->delay() + c->duration());
}

float Tween::duration() const {
    return isPlaying() ? Context()->duration() : 0.0f;
}

void Tween::Stop(const TweenTarget& target, int id, bool executeCallbacks) {
    // An empty target means "whatever target" to TweenContext::Stop, so passing it on would stop
    // unrelated tweens.
    if (!target)
        return;
    TweenContext::Stop(id, target, executeCallbacks);
}

void Tween::Stop(int id, bool executeCallbacks) {
    // Likewise, id 0 matches every id further down; stopping everything is left to StopAll, which
    // passes 0 and no target on purpose.
    if (id == 0)
        return;
    TweenContext::Stop(id, nullptr, executeCallbacks);
}

void Tween::StopAll(bool executeCallbacks) {
    TweenContext::Stop(0, nullptr, executeCallbacks);
}

void Tween::Reset() {
    TweenContext::Reset();
}

// Reads the kept list counts, so it costs the same however many tweens exist. Elements sit on a
// list of their own and are not counted, nor are paused tweens.
bool Tween::IsAnyTweenAnimating() {
    return TweenContext::GetStateCount(State::Playing) > 0 || TweenContext::GetStateCount(State::Manual) > 0;
}

// Builds a changed copy and then swaps it in, which leaves a list that is being walked untouched.
// Adding an equal listener twice makes it run twice.
void Tween::AddFrameListener(base::Delegate<void(int)> listener) {
    auto next = std::make_shared<FrameListeners>(*FrameListenerList());
    next->push_back(std::move(listener));
    FrameListenerList() = std::move(next);
}

// Drops the first equal listener only, so one added twice needs two removals. Without a match the
// current list stays in place.
void Tween::RemoveFrameListener(const base::Delegate<void(int)>& listener) {
    auto next = std::make_shared<FrameListeners>(*FrameListenerList());
    auto it = std::find(next->begin(), next->end(), listener);
    if (it == next->end())
        return;
    next->erase(it);
    FrameListenerList() = std::move(next);
}

void Tween::CallFrame(int maxPriority) {
    // The local pointer keeps this list alive even if a listener replaces the shared one during
    // the walk.
    const std::shared_ptr<const FrameListeners> listeners = FrameListenerList();
    for (const auto& listener : *listeners)
        listener(maxPriority);
}

}  // namespace ql::tweening
