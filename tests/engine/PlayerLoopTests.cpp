/*
 * Checks how the engine's frame walks a tree of loop entries that callers can read, edit and put
 * back. The editing tests share one path: build an Engine, take the tree from PlayerLoop, change a
 * phase's subSystemList, hand the tree to SetPlayerLoop and call Step to see which delegates ran.
 * PlayerLoop is reached through static calls, so an Engine has to be alive before the tree is read
 * or set. Changing a tree has no effect on the running loop until it is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/LoopLabel.h"
#include "engine/PlayerLoop.h"
#include "engine/PlayerLoopTypes.h"

namespace ql::engine {
namespace {

struct Marker {};
template <class T>
struct Box {};
namespace inner {
// Two levels of class inside a namespace, so a short name has to drop both kinds of qualifier to
// come out as "Leaf".
struct Nested {
    struct Leaf {};
};
}  // namespace inner

// Keeps order and duplicates, so comparing the result checks the sequence as well as the content.
// An entry with an unset label shows up as an empty string.
std::vector<std::string> Names(const std::vector<PlayerLoopSystem>& list) {
    std::vector<std::string> names;
    for (const auto& s : list) names.push_back(s.type.Name());
    return names;
}

// Looks only at root's direct children and returns the first match, or null. The pointer refers
// into root's own vector: it holds while root lives and its list is not resized, though the
// phase's own list may grow. Callers dereference it directly, so the name must be that of an
// existing phase.
PlayerLoopSystem* FindPhase(PlayerLoopSystem& root, const std::string& name) {
    for (auto& phase : root.subSystemList) {
        if (phase.type.Name() == name) return &phase;
    }
    return nullptr;
}

TEST(LoopLabelTest, ShortNamesDropNamespacesAndEnclosingClasses) {
    EXPECT_EQ(LoopLabel::Of<Marker>().Name(), "Marker");
    EXPECT_EQ(LoopLabel::Of<inner::Nested::Leaf>().Name(), "Leaf");
    EXPECT_EQ(LoopLabel::Of<PlayerLoopTypes::PostLateUpdate::ScriptRunDelayedDynamicFrameRate>().Name(),
              "ScriptRunDelayedDynamicFrameRate");
    // Qualifiers are cut only in front of the outer name; the template argument stays fully
    // qualified. Cutting at the last "::" of the whole text would leave "Nested>" instead.
    EXPECT_EQ(LoopLabel::Of<Box<inner::Nested>>().Name(), "Box<ql::engine::(anonymous namespace)::inner::Nested>");

    LoopLabel absent;
    EXPECT_FALSE(absent.IsSet());
    EXPECT_EQ(absent.Name(), "");
    EXPECT_EQ(absent, LoopLabel());
    EXPECT_NE(absent, LoopLabel::Of<Marker>());
    // Same short name, different types: labels differ, names agree.
    EXPECT_NE(LoopLabel::Of<PlayerLoopTypes::Update::ScriptRunDelayedDynamicFrameRate>(),
              LoopLabel::Of<PlayerLoopTypes::PostLateUpdate::ScriptRunDelayedDynamicFrameRate>());
    // Labels made by separate calls for one type are equal, so a label can be made afresh wherever
    // one is compared.
    EXPECT_EQ(LoopLabel::Of<Marker>(), LoopLabel::Of<Marker>());
}

TEST(PlayerLoopTest, DefaultTreeHasThePhasesAndSystemsInFrameOrder) {
    Engine engine;
    PlayerLoopSystem root = PlayerLoop::GetCurrentPlayerLoop();
    EXPECT_EQ(Names(root.subSystemList),
              (std::vector<std::string>{"Initialization", "EarlyUpdate", "FixedUpdate", "PreUpdate", "Update",
                                        "PreLateUpdate", "PostLateUpdate"}));
    for (const auto& phase : root.subSystemList) EXPECT_TRUE(phase.hasSubSystemList) << phase.type.Name();
    EXPECT_EQ(Names(FindPhase(root, "Update")->subSystemList),
              (std::vector<std::string>{"ScriptRunBehaviourUpdate", "ScriptRunDelayedDynamicFrameRate",
                                        "ScriptRunDelayedTasks"}));
    EXPECT_EQ(Names(FindPhase(root, "PreLateUpdate")->subSystemList),
              (std::vector<std::string>{"ScriptRunBehaviourLateUpdate", "UIElementsUpdatePanels"}));
    EXPECT_EQ(Names(FindPhase(root, "PostLateUpdate")->subSystemList),
              (std::vector<std::string>{"DirectorLateUpdate", "ScriptRunDelayedDynamicFrameRate", "PlayerEndOfFrame",
                                        "FinishFrameRendering"}));
    for (const auto& phase : root.subSystemList) {
        for (const auto& system : phase.subSystemList) EXPECT_TRUE(system.updateDelegate) << system.type.Name();
    }
}

// Appends an entry that records its phase to the end of every phase and one
// before a named system, then checks one frame's order.
TEST(PlayerLoopTest, InsertedEntriesRunAtTheirPlaceEveryFrame) {
    Engine engine;
    std::vector<std::string> ran;
    PlayerLoopSystem root = PlayerLoop::GetCurrentPlayerLoop();
    for (auto& phase : root.subSystemList) {
        PlayerLoopSystem entry;
        entry.type = LoopLabel::Of<Marker>();
        // Copied into the delegate by value, because the delegate runs in Step, long after this
        // iteration's string is gone.
        const std::string name = phase.type.Name();
        entry.updateDelegate = [&ran, name] { ran.push_back(name); };
        phase.subSystemList.push_back(entry);
    }
    PlayerLoopSystem* post = FindPhase(root, "PostLateUpdate");
    PlayerLoopSystem before;
    before.type = LoopLabel::Of<Marker>();
    before.updateDelegate = [&ran] { ran.push_back("before FinishFrameRendering"); };
    auto& systems = post->subSystemList;
    auto at = std::find_if(systems.begin(), systems.end(),
                           [](const auto& s) { return s.type.Name() == "FinishFrameRendering"; });
    // Stops the test if the system is missing: inserting at end() would quietly append the entry
    // instead.
    ASSERT_NE(at, systems.end());
    // The phase already ends with its own recording entry, so this one is expected just ahead of
    // "PostLateUpdate" in the list below.
    systems.insert(at, before);
    PlayerLoop::SetPlayerLoop(root);

    engine.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"Initialization", "EarlyUpdate", "FixedUpdate", "PreUpdate", "Update",
                                             "PreLateUpdate", "before FinishFrameRendering", "PostLateUpdate"}));
    ran.clear();
    engine.Step();
    // The tree stays set between frames: seven phase entries plus the inserted one run again.
    EXPECT_EQ(ran.size(), 8u);
}

TEST(PlayerLoopTest, GetReturnsACopyAndSetTakesEffectNextFrame) {
    Engine engine;
    int calls = 0;
    PlayerLoopSystem copy = PlayerLoop::GetCurrentPlayerLoop();
    PlayerLoopSystem entry;
    entry.type = LoopLabel::Of<Marker>();
    entry.updateDelegate = [&calls] { ++calls; };
    FindPhase(copy, "Update")->subSystemList.push_back(entry);
    engine.Step();
    EXPECT_EQ(calls, 0) << "editing a copy must not change the running loop";

    // An entry that replaces the loop while the frame runs: the frame keeps its
    // tree, the next one uses the new tree.
    PlayerLoopSystem replacing = PlayerLoop::GetCurrentPlayerLoop();
    PlayerLoopSystem swapper;
    swapper.type = LoopLabel::Of<Marker>();
    swapper.updateDelegate = [&copy] { PlayerLoop::SetPlayerLoop(copy); };
    // EarlyUpdate runs before Update, so a swap that took effect at once would already raise calls
    // in this frame. The copy holds no swapper, so the swap happens once: calls is 0 after this
    // frame and 1 after the next.
    FindPhase(replacing, "EarlyUpdate")->subSystemList.push_back(swapper);
    PlayerLoop::SetPlayerLoop(replacing);
    engine.Step();
    EXPECT_EQ(calls, 0);
    engine.Step();
    EXPECT_EQ(calls, 1);

    EXPECT_EQ(Names(PlayerLoop::GetDefaultPlayerLoop().subSystemList).size(), 7u);
    // The default tree was not touched by the replacements, so setting it drops the counting entry
    // and calls stays at 1.
    PlayerLoop::SetPlayerLoop(PlayerLoop::GetDefaultPlayerLoop());
    engine.Step();
    EXPECT_EQ(calls, 1);
}

// Counts through a member function, so that a delegate can be bound to an object and method and
// later rebuilt to compare equal.
struct Owner {
    int count = 0;
    void Tick() { ++count; }
};

// Removal by a delegate made afresh from the same object and method, as the
// client's loop utility does it.
TEST(PlayerLoopTest, EntriesAreRemovedByDelegateIdentity) {
    Engine engine;
    Owner owner;
    PlayerLoopSystem root = PlayerLoop::GetCurrentPlayerLoop();
    PlayerLoopSystem entry;
    entry.type = LoopLabel::Of<Owner>();
    entry.updateDelegate = base::Bind(&owner, &Owner::Tick);
    FindPhase(root, "PreUpdate")->subSystemList.push_back(entry);
    // The same entry twice is allowed and both run, hence a count of 2 after one frame.
    FindPhase(root, "PreUpdate")->subSystemList.push_back(entry);
    PlayerLoop::SetPlayerLoop(root);
    engine.Step();
    EXPECT_EQ(owner.count, 2);

    PlayerLoopSystem edited = PlayerLoop::GetCurrentPlayerLoop();
    auto& systems = FindPhase(edited, "PreUpdate")->subSystemList;
    const base::Delegate<void()> fresh = base::Bind(&owner, &Owner::Tick);
    auto it = std::find_if(systems.begin(), systems.end(), [&](const auto& s) { return s.updateDelegate == fresh; });
    ASSERT_NE(it, systems.end());
    // Erases only the first match. The duplicate still runs, so the next frame takes the count
    // from 2 to 3.
    systems.erase(it);
    PlayerLoop::SetPlayerLoop(edited);
    engine.Step();
    EXPECT_EQ(owner.count, 3);
}

TEST(PlayerLoopTest, AFailingEntryIsLoggedAndTheFrameGoesOn) {
    Engine engine;
    LogRecorder log;
    bool after = false;
    PlayerLoopSystem root = PlayerLoop::GetCurrentPlayerLoop();
    PlayerLoopSystem failing;
    failing.type = LoopLabel::Of<Marker>();
    failing.updateDelegate = [] { throw std::runtime_error("entry failed"); };
    PlayerLoopSystem later;
    later.type = LoopLabel::Of<Marker>();
    later.updateDelegate = [&after] { after = true; };
    // The throwing entry sits in an earlier phase than the one that sets the flag, so the flag
    // proves that the frame went on past the exception.
    FindPhase(root, "PreUpdate")->subSystemList.push_back(failing);
    FindPhase(root, "PostLateUpdate")->subSystemList.push_back(later);
    PlayerLoop::SetPlayerLoop(root);
    engine.Step();
    EXPECT_TRUE(after);
    EXPECT_TRUE(log.Contains(LogType::Exception, "std::runtime_error: entry failed"));
}

// No Engine is built here, and both calls must throw rather than hand out or accept a tree.
TEST(PlayerLoopTest, NeedsARunningEngine) {
    EXPECT_THROW(PlayerLoop::GetCurrentPlayerLoop(), base::InvalidOperationException);
    EXPECT_THROW(PlayerLoop::SetPlayerLoop(PlayerLoopSystem{}), base::InvalidOperationException);
}

}  // namespace
}  // namespace ql::engine
