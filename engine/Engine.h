#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/QueueSynchronizationContext.h"

namespace ql::engine {

namespace detail {
struct EngineState;
}

// The headless engine. Construct it on the thread that is to be the main
// thread; at most one is alive at a time. It owns the main thread's queue
// synchronisation context (current on that thread for the engine's life),
// the frame-loop tree, the clock, the scene, the running routines, the file
// roots and the settings store.
//
// One Step is one frame; the default loop runs, in this order:
//   Initialization
//   EarlyUpdate.UpdateInputManager             the input device's queued input, delivered
//                                              into the UI panels (InputDevice)
//   EarlyUpdate.ScriptRunDelayedStartupFrame   Start of behaviours not yet started
//   FixedUpdate.ScriptRunBehaviourFixedUpdate  0..n fixed steps, as many as the frame's
//                                              scaled time has accumulated (0.02 s each by default)
//   PreUpdate
//   Update.ScriptRunBehaviourUpdate            Update of behaviours
//   Update.ScriptRunDelayedDynamicFrameRate    routines resume
//   Update.ScriptRunDelayedTasks               one drain of the main context: what was
//                                              posted before it began (later posts: next frame)
//   PreLateUpdate.ScriptRunBehaviourLateUpdate LateUpdate of behaviours
//   PreLateUpdate.UIElementsUpdatePanels       every UI panel's update: scheduled actions, restyle,
//                                              transitions, layout and geometry events
//   PostLateUpdate.DirectorLateUpdate          insertion point after the late updates
//   PostLateUpdate.ScriptRunDelayedDynamicFrameRate  insertion point
//   PostLateUpdate.PlayerEndOfFrame            objects queued by Object::Destroy are destroyed
//   PostLateUpdate.FinishFrameRendering        the frame counts as rendered
// The clock advances before the first phase. An exception from any entry
// of the loop is logged and the frame goes on.
//
// Threading: everything but MainContext()->Post is main-thread only; Step and
// RunUntil throw InvalidOperationException on another thread or when called
// from inside a frame.
//
// Destruction, on the main thread: raises the quitting event if it has not
// been raised, drains the main context until it is empty (so no queued
// resumption is lost), destroys every scene object, drains again, saves the
// settings store, restores the thread's previous synchronisation context and
// removes the temporary file roots it made.
class Engine {
public:
    // Empty paths get a fresh temporary folder of this engine (removed with
    // it); given paths are used as they are (created when missing, except the
    // streaming-assets folder, which is only read).
    struct Options {
        std::filesystem::path temporaryCachePath;
        std::filesystem::path persistentDataPath;
        std::filesystem::path streamingAssetsPath;
    };

    Engine();
    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Instance() noexcept;

    const std::shared_ptr<base::QueueSynchronizationContext>& MainContext() const noexcept;
    bool IsMainThread() const noexcept;

    void Step(float deltaTime = 1.0f / 60);

    // Steps frames until `predicate` holds, checking it before each frame.
    // Returns false once `maxFrames` frames have run or `wallTimeout` has
    // passed without it holding. Between frames it yields the processor and,
    // when `pauseBetweenFrames` is positive, sleeps that long (for predicates
    // that wait on other threads).
    bool RunUntil(const std::function<bool()>& predicate, int maxFrames, std::chrono::milliseconds wallTimeout,
                  float deltaTime = 1.0f / 60,
                  std::chrono::milliseconds pauseBetweenFrames = std::chrono::milliseconds(0));

    // Asks the application to quit: raises the quitting event once and sets
    // IsQuitRequested. The engine keeps stepping if asked to.
    void Quit();
    bool IsQuitRequested() const noexcept;

    // Focus changes raise the focus event when the value changes.
    void SetFocus(bool focused);
    bool HasFocus() const noexcept;

private:
    void BuildDefaultLoop();
    void RequireMainThread(const char* operation) const;

    void ProcessInput();
    void RunStartupFrame();
    void RunFixedUpdate();
    void RunUpdate();
    void RunRoutines();
    void RunDelayedTasks();
    void RunLateUpdate();
    void UpdatePanels();
    void DirectorLateUpdate();
    void RunPostLateUpdate();
    void RunEndOfFrame();
    void FinishFrameRendering();

    std::unique_ptr<detail::EngineState> _state;
};

}  // namespace ql::engine
