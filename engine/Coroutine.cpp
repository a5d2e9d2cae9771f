/*
 * Steps a routine from yield to yield and decides when it may go on. Advance runs one step and
 * turns the yielded object into a wait kind, with a resume time for timed waits; ReadyToResume
 * tests that wait on later frames. Both rely on _current staying alive, because the custom and
 * routine waits read it again.
 */
#include "engine/Coroutine.h"

#include "engine/CustomYieldInstruction.h"
#include "engine/Debug.h"
#include "engine/IEnumerator.h"
#include "engine/MonoBehaviour.h"
#include "engine/Time.h"
#include "engine/WaitForSeconds.h"
#include "engine/WaitForSecondsRealtime.h"

namespace ql::engine {

namespace {
// Float waits accumulate float frame lengths; allow for their rounding.
constexpr double kTimeTolerance = 1e-9;
}  // namespace

Coroutine::Coroutine(Passkey, std::weak_ptr<MonoBehaviour> owner, std::unique_ptr<IEnumerator> routine)
    : _owner(std::move(owner)), _routine(std::move(routine)) {}

Coroutine::~Coroutine() = default;

void Coroutine::Advance() {
    // A routine that is finished, or is already executing further up the stack, is left alone.
    if (_finished || _running) return;
    _running = true;
    bool more = false;
    try {
        more = _routine->MoveNext();
    } catch (...) {
        Debug::LogException(std::current_exception());
        more = false;
    }
    _running = false;
    if (_finished || !more) {
        // Stopped from inside its own step, or ended: release the routine now
        // that it is no longer executing.
        _finished = true;
        _current.reset();
        _routine.reset();
        return;
    }
    _current = _routine->Current();
    _yieldFrame = Time::FrameCount();
    YieldInstruction* y = _current.get();
    if (y == nullptr) {
        _wait = Wait::NextFrame;
    } else if (auto* seconds = dynamic_cast<WaitForSeconds*>(y)) {
        _wait = Wait::ScaledTime;
        // The end time is fixed at the yield: yielding 0.5 seconds at time 2.0 gives 2.5, and the
        // first later frame at or past that resumes.
        _resumeAt = Time::TimeAsDouble() + seconds->Seconds();
    } else if (auto* realtime = dynamic_cast<WaitForSecondsRealtime*>(y)) {
        _wait = Wait::Realtime;
        _resumeAt = Time::RealtimeSinceStartupAsDouble() + realtime->Seconds();
    } else if (dynamic_cast<CustomYieldInstruction*>(y) != nullptr) {
        _wait = Wait::Custom;
    } else if (dynamic_cast<Coroutine*>(y) != nullptr) {
        _wait = Wait::Routine;
    } else {
        _wait = Wait::NextFrame;
    }
}

bool Coroutine::ReadyToResume() {
    // The frame test comes first, so even a zero-second wait lasts until the next frame.
    if (_finished || Time::FrameCount() <= _yieldFrame) return false;
    switch (_wait) {
        case Wait::NextFrame: return true;
        case Wait::ScaledTime: return Time::TimeAsDouble() + kTimeTolerance >= _resumeAt;
        case Wait::Realtime: return Time::RealtimeSinceStartupAsDouble() + kTimeTolerance >= _resumeAt;
        case Wait::Custom: return !static_cast<CustomYieldInstruction*>(_current.get())->KeepWaiting();
        case Wait::Routine: return static_cast<Coroutine*>(_current.get())->IsFinished();
    }
    return true;
}

void Coroutine::Stop() {
    if (_finished) return;
    _finished = true;
    _current.reset();
    // While a step is executing its routine must not be destroyed under it; Advance releases it
    // once MoveNext returns.
    if (!_running) _routine.reset();
}

}  // namespace ql::engine
