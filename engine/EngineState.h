#pragma once

// Internal to the engine library: the state of the running Engine that its
// objects, clock and static accessors share. Not for code outside engine/.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/Delegate.h"
#include "base/QueueSynchronizationContext.h"
#include "engine/PlayerLoopSystem.h"

namespace ql::engine {

class Coroutine;
class GameObject;
class MonoBehaviour;
class Object;

namespace detail {

struct PrefsStore {
    using Value = std::variant<std::string, int, float>;

    std::mutex mutex;
    std::filesystem::path path;
    std::map<std::string, Value> values;
    bool dirty = false;
    // False when the file could not be read and had to be left as it was:
    // nothing is written over it for the rest of the run.
    bool persistent = true;

    void Load();
    bool Save();
};

struct EngineState {
    std::thread::id mainThread;
    std::shared_ptr<base::QueueSynchronizationContext> mainContext;
    std::shared_ptr<base::SynchronizationContext> previousContext;

    PlayerLoopSystem defaultLoop;
    std::shared_ptr<const PlayerLoopSystem> currentLoop;
    bool inFrame = false;

    // Live scene objects in creation order.
    std::vector<std::shared_ptr<GameObject>> objects;
    // Live behaviours in the order added. A behaviour is entered when it is
    // attached and its entry emptied when it is torn down; emptied entries
    // are dropped only while no phase walks the list, so a phase can walk it
    // by index while its hooks add and destroy behaviours.
    std::vector<MonoBehaviour*> behaviours;
    bool behavioursHaveGaps = false;
    // Listed behaviours whose Start has not run: the startup walk is skipped
    // while there are none.
    std::size_t unstartedBehaviours = 0;
    // Phases walking the behaviours right now (more than one only when an
    // entry runs another phase's system from inside a hook).
    int behaviourWalks = 0;
    // Behaviours torn down during a walk, kept in memory until it ends so
    // that a hook that destroys its own object can still return through it.
    std::vector<std::shared_ptr<MonoBehaviour>> tornDownDuringWalk;
    std::vector<std::shared_ptr<Coroutine>> coroutines;
    int routineWalks = 0;
    std::vector<std::shared_ptr<Object>> destroyQueue;

    std::filesystem::path ownedRoot;
    std::filesystem::path temporaryCachePath;
    std::filesystem::path persistentDataPath;
    std::filesystem::path streamingAssetsPath;

    bool quitRequested = false;
    bool quittingRaised = false;
    bool focused = true;
    std::vector<base::Delegate<void(bool)>> focusListeners;
    std::vector<base::Delegate<void()>> quittingListeners;

    PrefsStore prefs;
    std::string deviceUniqueIdentifier;
};

// The upkeep of EngineState::behaviours.
struct BehaviourList {
    // Entered when attached, emptied when torn down.
    static void Add(EngineState& state, MonoBehaviour& behaviour);
    static void Remove(EngineState& state, MonoBehaviour& behaviour);
    // Drops the emptied entries, keeping the order; only between walks.
    static void CloseGaps(EngineState& state);
    // Empties the list at shutdown.
    static void Clear(EngineState& state);
};

// The running engine's state, or null.
EngineState* CurrentState() noexcept;
// The running engine's state; throws InvalidOperationException naming
// `what` when no engine runs.
EngineState& RequireState(const char* what);

}  // namespace detail
}  // namespace ql::engine
