/*
 * Checks how entries are added to, removed from and monitored in the engine's player loop, and
 * when the small wait objects stop waiting. Loop edits are verified in two ways: by reading the
 * system names of a phase back from the current loop, and by stepping a frame and looking at the
 * recorded calls. Each test creates its own engine first, because the edits apply to that engine's
 * loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/PlayerLoopUtility.h"
#include "core/async/WaitForDone.h"
#include "core/async/WaitForTask.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerLoop.h"
#include "engine/PlayerLoopSystem.h"

namespace ql {
namespace {

// Empty types that serve as labels. Their names are what the tests find in the system list.
struct First {};
struct Second {};

// Lists the direct children of the phase in running order, and gives an empty list if no phase has
// that name.
std::vector<std::string> SystemsOf(const std::string& phase) {
    std::vector<std::string> names;
    for (const auto& p : engine::PlayerLoop::GetCurrentPlayerLoop().subSystemList)
        if (p.type.Name() == phase)
            for (const auto& s : p.subSystemList) names.push_back(s.type.Name());
    return names;
}

// Returns the whole list when the name does not occur.
std::vector<std::string> Before(const std::vector<std::string>& systems, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& s : systems) {
        if (s == name) break;
        out.push_back(s);
    }
    return out;
}

// Loop entries are bound to an object and one of its member functions, so the recorder and the
// vector it points to must outlive any frame that calls them.
struct Recorder {
    std::vector<std::string>* calls;
    void First() { calls->push_back("first"); }
    void Second() { calls->push_back("second"); }
};

TEST(PlayerLoopUtility, InsertBeforePutsEachNewEntryDirectlyBeforeTheSystem) {
    engine::Engine engine;
    std::vector<std::string> calls;
    Recorder r{&calls};
    PlayerLoopUtility::InsertBefore(PlayerLoopUtility::PreLateUpdate, PlayerLoopUtility::UIElementsUpdatePanels,
                                    engine::LoopLabel::Of<First>(), {&r, &Recorder::First});
    // Goes between First and the system, not ahead of First, so entries inserted at the same place
    // run in the order of their insertion.
    PlayerLoopUtility::InsertBefore(PlayerLoopUtility::PreLateUpdate, PlayerLoopUtility::UIElementsUpdatePanels,
                                    engine::LoopLabel::Of<Second>(), {&r, &Recorder::Second});
    auto systems = SystemsOf("PreLateUpdate");
    auto before = Before(systems, "UIElementsUpdatePanels");
    // Stops the test on a shorter list, where size() - 2 would wrap around and index out of range.
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before[before.size() - 2], "First");
    EXPECT_EQ(before.back(), "Second");
    engine.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST(PlayerLoopUtility, UnknownSystemWarnsOnceAndAppendsWhileUnknownPhaseChangesNothing) {
    engine::Engine engine;
    engine::LogRecorder log;
    std::vector<std::string> calls;
    Recorder r{&calls};
    PlayerLoopUtility::InsertBefore(PlayerLoopUtility::Update, "NoSuchSystem", engine::LoopLabel::Of<First>(),
                                    {&r, &Recorder::First});
    // Comparing the whole list checks both the text and that there was just one warning.
    EXPECT_EQ(log.Messages(engine::LogType::Warning),
              (std::vector<std::string>{"Failed to find NoSuchSystem in Update, doing a basic add instead"}));
    EXPECT_EQ(SystemsOf("Update").back(), "First");

    // A copy of the loop, so the edits below cannot change it and the sizes can be compared phase
    // by phase.
    const auto before = engine::PlayerLoop::GetCurrentPlayerLoop();
    PlayerLoopUtility::Add("NoSuchPhase", engine::LoopLabel::Of<Second>(), {&r, &Recorder::Second});
    PlayerLoopUtility::InsertBefore("NoSuchPhase", "X", engine::LoopLabel::Of<Second>(), {&r, &Recorder::Second});
    const auto after = engine::PlayerLoop::GetCurrentPlayerLoop();
    ASSERT_EQ(after.subSystemList.size(), before.subSystemList.size());
    for (std::size_t i = 0; i < after.subSystemList.size(); ++i)
        EXPECT_EQ(after.subSystemList[i].subSystemList.size(), before.subSystemList[i].subSystemList.size());
    // Still the one warning from above: an unknown phase is ignored silently.
    EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), 1u);
}

TEST(PlayerLoopUtility, RemoveWithAFreshlyBoundFunctionTakesOneEntry) {
    engine::Engine engine;
    std::vector<std::string> calls;
    Recorder r{&calls};
    PlayerLoopUtility::Add(PlayerLoopUtility::Update, engine::LoopLabel::Of<First>(), {&r, &Recorder::First});
    // Adding the same function again is not filtered out: there are two entries, and one frame
    // makes two calls.
    PlayerLoopUtility::Add(PlayerLoopUtility::Update, engine::LoopLabel::Of<First>(), {&r, &Recorder::First});
    engine.Step();
    EXPECT_EQ(calls.size(), 2u);
    // The braces bind the function anew, so an entry is matched by its object and member function,
    // not by identity. One of the two equal entries goes, and the next frame makes one call.
    PlayerLoopUtility::Remove({&r, &Recorder::First});
    calls.clear();
    engine.Step();
    EXPECT_EQ(calls.size(), 1u);
    PlayerLoopUtility::Remove({&r, &Recorder::First});
    PlayerLoopUtility::Remove({&r, &Recorder::First});  // nothing left: no change
    calls.clear();
    engine.Step();
    EXPECT_TRUE(calls.empty());
}

TEST(PlayerLoopUtility, MonitorSystemsAddsItsFunctionsOnceAndNamesTheLastPhaseRun) {
    engine::Engine engine;
    EXPECT_FALSE(PlayerLoopUtility::IsMonitoring());
    EXPECT_EQ(PlayerLoopUtility::CurrentSystem(), nullptr);
    const auto countBefore = SystemsOf("Update").size();
    PlayerLoopUtility::MonitorSystems();
    // The repeated call must add nothing, so the phase grows by one system and not by two.
    PlayerLoopUtility::MonitorSystems();
    EXPECT_TRUE(PlayerLoopUtility::IsMonitoring());
    EXPECT_EQ(SystemsOf("Update").size(), countBefore + 1);
    engine.Step();
    ASSERT_NE(PlayerLoopUtility::CurrentSystem(), nullptr);
    // The name is kept after the frame, so between frames it is that of the last phase that ran.
    EXPECT_EQ(*PlayerLoopUtility::CurrentSystem(), "PostLateUpdate");
}

TEST(WaitForTask, EndsWithTheTaskAndKeepsItsOutcome) {
    engine::Engine engine;
    // The task has already ended, so there is nothing to wait for, even on the first question.
    WaitForTask<int> done(base::Task<int>::FromResult(3));
    EXPECT_FALSE(done.KeepWaiting());
    EXPECT_TRUE(done.IsSuccessful());
    EXPECT_EQ(done.Result(), 3);

    base::TaskCompletionSource<> source;
    WaitForTask<> failing(source.GetTask());
    EXPECT_TRUE(failing.KeepWaiting());
    source.SetException(std::make_exception_ptr(base::FormatException("broken")));
    EXPECT_FALSE(failing.KeepWaiting());
    EXPECT_FALSE(failing.IsSuccessful());
    // Checked with ASSERT because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(failing.Exception());
    EXPECT_THROW(std::rethrow_exception(failing.Exception()), base::FormatException);

    WaitForDone wait;
    EXPECT_TRUE(wait.KeepWaiting());
    wait.SetIsDone(true);
    EXPECT_FALSE(wait.KeepWaiting());
}

}  // namespace
}  // namespace ql
