/*
 * Edits the engine's frame loop as a whole value: a change reads the current loop into a local
 * copy, alters a phase's list of systems and sets the copy back, without which the edit would be
 * lost. Add and InsertBefore find their phase by name, while Remove searches the phases for an
 * equal function. MonitorSystems builds on Add to record phase names as the loop runs.
 */
#include "core/async/PlayerLoopUtility.h"

#include <optional>

#include "engine/Debug.h"
#include "engine/PlayerLoop.h"
#include "engine/PlayerLoopSystem.h"

namespace ql {

namespace {

bool g_isMonitoring = false;
std::optional<std::string> g_currentSystem;

engine::PlayerLoopSystem MakeEntry(engine::LoopLabel type, PlayerLoopUtility::UpdateFunction function) {
    engine::PlayerLoopSystem entry;
    entry.type = type;
    entry.updateDelegate = std::move(function);
    return entry;
}

}  // namespace

void PlayerLoopUtility::Add(const std::string& group, engine::LoopLabel type, UpdateFunction updateDelegate) {
    auto loop = engine::PlayerLoop::GetCurrentPlayerLoop();
    for (auto& phase : loop.subSystemList) {
        if (phase.type && phase.hasSubSystemList && phase.type.Name() == group) {
            phase.subSystemList.push_back(MakeEntry(type, std::move(updateDelegate)));
            break;
        }
    }
    engine::PlayerLoop::SetPlayerLoop(loop);
}

void PlayerLoopUtility::InsertBefore(const std::string& group, const std::string& subGroup, engine::LoopLabel type,
                                     UpdateFunction updateDelegate) {
    auto loop = engine::PlayerLoop::GetCurrentPlayerLoop();
    for (auto& phase : loop.subSystemList) {
        if (!phase.type || phase.type.Name() != group) continue;
        auto& systems = phase.subSystemList;
        auto it = systems.begin();
        for (; it != systems.end(); ++it)
            if (it->type && it->type.Name() == subGroup) break;
        if (it != systems.end()) {
            systems.insert(it, MakeEntry(type, std::move(updateDelegate)));
        } else {
            engine::Debug::LogWarning("Failed to find " + subGroup + " in " + group + ", doing a basic add instead");
            systems.push_back(MakeEntry(type, std::move(updateDelegate)));
        }
        // Remove skips phases without this flag, so an entry put into a phase that had no list
        // could not be found again.
        phase.hasSubSystemList = true;
        break;
    }
    engine::PlayerLoop::SetPlayerLoop(loop);
}

void PlayerLoopUtility::Remove(const UpdateFunction& updateDelegate) {
    auto loop = engine::PlayerLoop::GetCurrentPlayerLoop();
    for (auto& phase : loop.subSystemList) {
        if (!phase.hasSubSystemList) continue;
        auto& systems = phase.subSystemList;
        for (auto it = systems.begin(); it != systems.end(); ++it) {
            // Only the first match goes, so a function added twice needs two calls. Returning
            // right after the erase also keeps the invalidated iterator from being used.
            if (it->updateDelegate && it->updateDelegate == updateDelegate) {
                systems.erase(it);
                engine::PlayerLoop::SetPlayerLoop(loop);
                return;
            }
        }
    }
}

void PlayerLoopUtility::MonitorSystems() {
    if (g_isMonitoring) return;
    g_isMonitoring = true;
    const auto loop = engine::PlayerLoop::GetCurrentPlayerLoop();
    for (const auto& phase : loop.subSystemList) {
        if (!phase.type) continue;
        const std::string name = phase.type.Name();
        // The recorder sits behind the systems already in its phase, so CurrentSystem names the
        // last phase that got that far, not the one just begun.
        Add(name, engine::LoopLabel::Of<PlayerLoopUtility>(), UpdateFunction([name] { g_currentSystem = name; }));
    }
}

bool PlayerLoopUtility::IsMonitoring() { return g_isMonitoring; }

// Null until a recorder has run. The pointer leads to the global itself, so its text changes as
// the loop moves on.
const std::string* PlayerLoopUtility::CurrentSystem() { return g_currentSystem ? &*g_currentSystem : nullptr; }

}  // namespace ql
