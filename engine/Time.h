#pragma once

namespace ql::engine {

// The engine's clock. Headless: every Engine::Step is one rendered frame
// whose length the caller chooses; nothing reads the wall clock, so time is
// deterministic. `RealtimeSinceStartup` is virtual too: it advances by each
// frame's unscaled length. Inside a fixed step `DeltaTime` is the fixed step
// length, as scripts expect. Counters restart at zero with each Engine.
// Written only by the engine on the main thread; reads elsewhere are not
// synchronised.
class Time {
public:
    // Frames begun since the engine started; frame 1 is the first Step.
    static int FrameCount();
    // Frames that have finished rendering (incremented at the end of a frame).
    static int RenderedFrameCount();

    // Scaled seconds since start at the beginning of this frame (the
    // clock's "time"; a member cannot share the class's name).
    static float Now();
    static double TimeAsDouble();
    static float DeltaTime();
    static float UnscaledTime();
    static double UnscaledTimeAsDouble();
    static float UnscaledDeltaTime();
    static float RealtimeSinceStartup();
    static double RealtimeSinceStartupAsDouble();

    static float TimeScale();
    // Negative scales are clamped to 0.
    static void SetTimeScale(float scale);

    static float FixedDeltaTime();
    // Values at or below 0 are rejected with ArgumentOutOfRangeException.
    static void SetFixedDeltaTime(float seconds);
    // Scaled time of the latest fixed step.
    static float FixedTime();
    static bool InFixedTimeStep();

private:
    friend class Engine;
    static void Reset();
    static void BeginFrame(float unscaledDelta);
    static void EndFrame();
    // Advances the fixed clock by one step when one is due by this frame's
    // time and enters the fixed step; false (and back to the frame's own
    // delta) when none is due.
    static bool BeginFixedStep();
    static void EndFixedSteps();
};

}  // namespace ql::engine
