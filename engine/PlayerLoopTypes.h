#pragma once

namespace ql::engine {

// Label types of the default frame loop's phases and systems. Only their
// short names matter: code that edits the loop finds entries by them.
struct PlayerLoopTypes {
    struct Initialization {};
    struct EarlyUpdate {
        struct UpdateInputManager {};
        struct ScriptRunDelayedStartupFrame {};
    };
    struct FixedUpdate {
        struct ScriptRunBehaviourFixedUpdate {};
    };
    struct PreUpdate {};
    struct Update {
        struct ScriptRunBehaviourUpdate {};
        struct ScriptRunDelayedDynamicFrameRate {};
        struct ScriptRunDelayedTasks {};
    };
    struct PreLateUpdate {
        struct ScriptRunBehaviourLateUpdate {};
        struct UIElementsUpdatePanels {};
    };
    struct PostLateUpdate {
        struct DirectorLateUpdate {};
        struct ScriptRunDelayedDynamicFrameRate {};
        struct PlayerEndOfFrame {};
        struct FinishFrameRendering {};
    };
};

}  // namespace ql::engine
