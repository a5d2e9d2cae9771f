/*
 * Keeps one process-wide clock that the engine moves forward and everyone else reads. BeginFrame
 * adds the frame's length to the scaled and unscaled totals, then repeated BeginFixedStep calls
 * let the fixed clock catch up with scaled time. While a fixed step is open, the scaled time and
 * delta readers answer from the fixed clock instead.
 */
#include "engine/Time.h"

#include "base/Exceptions.h"

namespace ql::engine {

namespace {

// Seconds are kept in double so long runs do not drift; the float views are
// what scripts read.
struct Clock {
    int frameCount = 0;
    int renderedFrameCount = 0;
    double time = 0;
    double deltaTime = 0;
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double realtime = 0;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    bool inFixedStep = false;
};

Clock g_clock;

}  // namespace

int Time::FrameCount() { return g_clock.frameCount; }
int Time::RenderedFrameCount() { return g_clock.renderedFrameCount; }
float Time::Now() { return static_cast<float>(g_clock.inFixedStep ? g_clock.fixedTime : g_clock.time); }
double Time::TimeAsDouble() { return g_clock.inFixedStep ? g_clock.fixedTime : g_clock.time; }
float Time::DeltaTime() {
    return g_clock.inFixedStep ? g_clock.fixedDeltaTime : static_cast<float>(g_clock.deltaTime);
}
float Time::UnscaledTime() { return static_cast<float>(g_clock.unscaledTime); }
double Time::UnscaledTimeAsDouble() { return g_clock.unscaledTime; }
float Time::UnscaledDeltaTime() { return static_cast<float>(g_clock.unscaledDeltaTime); }
float Time::RealtimeSinceStartup() { return static_cast<float>(g_clock.realtime); }
double Time::RealtimeSinceStartupAsDouble() { return g_clock.realtime; }
float Time::TimeScale() { return g_clock.timeScale; }
// The comparison is false for NaN too, so NaN becomes 0 as negative values do.
void Time::SetTimeScale(float scale) { g_clock.timeScale = scale > 0.0f ? scale : 0.0f; }
float Time::FixedDeltaTime() { return g_clock.fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
    // Written as a negated comparison so that NaN is rejected as well. A step of zero would leave
    // BeginFixedStep due forever.
    if (!(seconds > 0.0f)) throw base::ArgumentOutOfRangeException("The fixed time step must be positive.");
    g_clock.fixedDeltaTime = seconds;
}
float Time::FixedTime() { return static_cast<float>(g_clock.fixedTime); }
bool Time::InFixedTimeStep() { return g_clock.inFixedStep; }

void Time::Reset() { g_clock = Clock{}; }

// Negative or NaN lengths count as 0, yet the frame is still counted. The scale in force now
// applies to the whole frame: 0.1 seconds at scale 0.5 adds 0.05 to time and 0.1 to unscaled time.
void Time::BeginFrame(float unscaledDelta) {
    const double unscaled = unscaledDelta > 0.0f ? unscaledDelta : 0.0;
    ++g_clock.frameCount;
    g_clock.unscaledDeltaTime = unscaled;
    g_clock.unscaledTime += unscaled;
    g_clock.realtime += unscaled;
    g_clock.deltaTime = unscaled * g_clock.timeScale;
    g_clock.time += g_clock.deltaTime;
}

void Time::EndFrame() { ++g_clock.renderedFrameCount; }

// Meant to be called in a loop until it returns false. With a step of 0.02 and time at 0.05, steps
// end at 0.02 and 0.04; the third would end at 0.06, so the remaining 0.01 waits for a later
// frame.
bool Time::BeginFixedStep() {
    const double step = g_clock.fixedDeltaTime;
    // A step is due when its end does not pass the frame's time; the small
    // tolerance keeps float step lengths from losing a step to rounding.
    if (g_clock.fixedTime + step > g_clock.time + 1e-9) {
        g_clock.inFixedStep = false;
        return false;
    }
    g_clock.fixedTime += step;
    g_clock.inFixedStep = true;
    return true;
}

// Only leaves fixed mode; fixedTime stays put, so steps not yet taken remain due.
void Time::EndFixedSteps() { g_clock.inFixedStep = false; }

}  // namespace ql::engine
