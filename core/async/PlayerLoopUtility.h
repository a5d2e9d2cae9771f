#pragma once

#include <string>

#include "base/Delegate.h"
#include "engine/LoopLabel.h"

namespace ql {

// Inserts parameterless update functions into the engine's frame loop by
// the names of its phases and systems, and removes them again. Callers add
// their functions once when they start and remove each when they shut down;
// adding the same function twice adds two entries. Main thread only.
class PlayerLoopUtility {
public:
    using UpdateFunction = base::Delegate<void()>;

    // Phases.
    static constexpr const char* EarlyUpdate = "EarlyUpdate";
    static constexpr const char* PreUpdate = "PreUpdate";
    static constexpr const char* Update = "Update";
    static constexpr const char* PreLateUpdate = "PreLateUpdate";
    static constexpr const char* PostLateUpdate = "PostLateUpdate";
    // Systems.
    static constexpr const char* UIElementsUpdatePanels = "UIElementsUpdatePanels";
    static constexpr const char* DirectorLateUpdate = "DirectorLateUpdate";
    static constexpr const char* ScriptRunDelayedDynamicFrameRate = "ScriptRunDelayedDynamicFrameRate";

    // Appends an entry labelled `type` at the end of the phase named `group`;
    // an unknown phase changes nothing.
    static void Add(const std::string& group, engine::LoopLabel type, UpdateFunction updateDelegate);

    // Inserts the entry immediately before the system named `subGroup` of
    // the phase `group`; with no such system it warns and appends.
    static void InsertBefore(const std::string& group, const std::string& subGroup, engine::LoopLabel type,
                             UpdateFunction updateDelegate);

    // Removes the first system, across all phases, whose function equals
    // the given one (same receiver and method).
    static void Remove(const UpdateFunction& updateDelegate);

    // Debugging aid: appends to every phase a function that records the
    // phase's name in CurrentSystem, once.
    static void MonitorSystems();
    static bool IsMonitoring();
    static const std::string* CurrentSystem();
};

}  // namespace ql
