/*
 * Checks the engine's lifetime and frame loop: the single instance, the main-thread queue drained
 * by Step, the limits of RunUntil, the file folders, and the focus and quit events. Tests drive
 * frames by hand and judge order by Time::FrameCount(). Many put the Engine in an inner block,
 * because its destructor is part of what is tested: it drains queued work, raises quitting and
 * restores the previous synchronization context. Whatever a callback may touch during that
 * destructor has to be declared outside the block.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "base/QueueSynchronizationContext.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "tests/engine/TempFolder.h"

namespace ql::engine {
namespace {

using namespace std::chrono_literals;

TEST(EngineTest, OwnsTheMainContextForItsLifetime) {
    // Installed before the engine so the last check can tell restoring the previous context from
    // merely clearing it.
    auto outer = std::make_shared<base::QueueSynchronizationContext>();
    base::SynchronizationContextScope scope(outer);
    {
        Engine engine;
        EXPECT_EQ(Engine::Instance(), &engine);
        EXPECT_EQ(base::SynchronizationContext::Current(), engine.MainContext().get());
        EXPECT_TRUE(engine.IsMainThread());
        // The failed construction must also leave the first engine registered, which the next line
        // checks.
        EXPECT_THROW(Engine second, base::InvalidOperationException);
        EXPECT_EQ(Engine::Instance(), &engine);
    }
    EXPECT_EQ(Engine::Instance(), nullptr);
    EXPECT_EQ(base::SynchronizationContext::Current(), outer.get());
}

TEST(EngineTest, PostedWorkRunsOncePerFrameAndWorkPostedDuringTheDrainWaits) {
    Engine engine;
    std::vector<int> ran;
    auto context = engine.MainContext();
    context->Post([&] {
        ran.push_back(Time::FrameCount());
        // Posted while frame 1 is draining the queue, so it waits for frame 2. Running it in the
        // same drain would let work that keeps reposting itself hold up a frame forever.
        context->Post([&] { ran.push_back(Time::FrameCount()); });
    });
    EXPECT_TRUE(ran.empty()) << "posting never runs inline";
    engine.Step();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    engine.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(EngineTest, AFailingPostedItemIsLoggedAndTheDrainGoesOn) {
    Engine engine;
    LogRecorder log;
    bool second = false;
    // The exception is caught per item: it is logged with its type name and message, and the item
    // behind it still runs in the same frame.
    engine.MainContext()->Post([] { throw base::InvalidOperationException("posted failure"); });
    engine.MainContext()->Post([&] { second = true; });
    engine.Step();
    EXPECT_TRUE(second);
    EXPECT_TRUE(log.Contains(LogType::Exception, "ql::base::InvalidOperationException: posted failure"));
}

// A resumption queued at shutdown, even one queued by another queued item,
// still runs.
TEST(EngineTest, DestructionDrainsTheMainContextUntilEmpty) {
    int ran = 0;
    {
        Engine engine;
        auto context = engine.MainContext();
        // The context is captured by value because the item runs in the engine's destructor, when
        // the local variable is already gone; a reference would dangle. The counter lives outside
        // the block and can be captured by reference.
        context->Post([&ran, context] {
            ++ran;
            context->Post([&ran] { ++ran; });
        });
    }
    EXPECT_EQ(ran, 2);
}

TEST(EngineTest, WorkPostedFromAnotherThreadRunsOnTheMainThread) {
    Engine engine;
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    const auto mainId = std::this_thread::get_id();
    std::thread worker([&] {
        engine.MainContext()->Post([&] {
            ranOnMain = std::this_thread::get_id() == mainId;
            done = true;
        });
    });
    // The posted item runs only inside a frame, so the main thread has to keep stepping while it
    // waits. EXPECT matters here: an ASSERT would return on failure before the join, and
    // destroying a joinable std::thread terminates the program.
    EXPECT_TRUE(engine.RunUntil([&] { return done.load(); }, 100000, 5s, 1.0f / 60, 1ms));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(EngineTest, RunUntilChecksBeforeEachFrameAndGivesUp) {
    Engine engine;
    EXPECT_TRUE(engine.RunUntil([] { return true; }, 10, 1s));
    EXPECT_EQ(Time::FrameCount(), 0) << "a predicate that holds at once runs no frame";

    EXPECT_TRUE(engine.RunUntil([] { return Time::FrameCount() >= 3; }, 10, 5s));
    EXPECT_EQ(Time::FrameCount(), 3);

    // The predicate never holds, so all 5 allowed frames run, taking the count from 3 to 8.
    EXPECT_FALSE(engine.RunUntil([] { return false; }, 5, 5s));
    EXPECT_EQ(Time::FrameCount(), 8);

    const auto start = std::chrono::steady_clock::now();
    // The frame limit is too large to be reached in 50 ms, which leaves the time limit as the one
    // that ends the wait. The 5 s bound below is loose so that a slow machine still passes.
    EXPECT_FALSE(engine.RunUntil([] { return false; }, 1 << 30, 50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(EngineTest, StepIsRefusedFromAnotherThreadAndFromInsideAFrame) {
    Engine engine;
    bool threw = false;
    std::thread other([&] {
        // The exception has to be caught within the thread, since one that escapes a thread
        // function terminates the program. The plain bool needs no atomic because it is read only
        // after the join.
        try {
            engine.Step();
        } catch (const base::InvalidOperationException&) {
            threw = true;
        }
    });
    other.join();
    EXPECT_TRUE(threw);

    LogRecorder log;
    // The inner Step throws inside a posted item, so the drain logs it as one exception and the
    // outer frame completes. The count of 1 shows that the refused call did not advance the frame.
    engine.MainContext()->Post([&engine] { engine.Step(); });
    engine.Step();
    EXPECT_EQ(log.Messages(LogType::Exception).size(), 1u);
    EXPECT_EQ(Time::FrameCount(), 1);
}

TEST(EngineTest, FileRootsAreFreshPerEngineAndRemovedWithIt) {
    std::filesystem::path persistent;
    {
        Engine engine;
        persistent = Application::PersistentDataPath();
        EXPECT_TRUE(std::filesystem::is_directory(persistent));
        EXPECT_TRUE(std::filesystem::is_directory(Application::TemporaryCachePath()));
        EXPECT_TRUE(std::filesystem::is_directory(Application::StreamingAssetsPath()));
        EXPECT_NE(Application::TemporaryCachePath(), Application::PersistentDataPath());
    }
    EXPECT_FALSE(std::filesystem::exists(persistent));
    // With no engine alive there is no folder to report, and the call throws instead of returning
    // an old or empty path.
    EXPECT_THROW(Application::PersistentDataPath(), base::InvalidOperationException);
}

TEST(EngineTest, GivenFileRootsAreUsedAndKept) {
    test::TempFolder temp;
    const auto& base = temp.Path();
    {
        // The options are given in the order cache, data, assets. The first two folders are
        // created if absent and survive the engine, unlike the default ones; the third is never
        // created.
        Engine engine(Engine::Options{base / "cache", base / "data", base / "assets"});
        EXPECT_EQ(Application::PersistentDataPath(), (base / "data").string());
        EXPECT_EQ(Application::TemporaryCachePath(), (base / "cache").string());
        EXPECT_EQ(Application::StreamingAssetsPath(), (base / "assets").string());
    }
    EXPECT_TRUE(std::filesystem::is_directory(base / "data"));
    EXPECT_TRUE(std::filesystem::is_directory(base / "cache"));
    EXPECT_FALSE(std::filesystem::exists(base / "assets")) << "streaming assets are only read";
}

struct FocusWatcher {
    std::vector<bool> seen;
    void OnFocus(bool focused) { seen.push_back(focused); }
};

TEST(EngineTest, FocusAndQuitEvents) {
    FocusWatcher watcher;
    int quitting = 0;
    {
        Engine engine;
        EXPECT_TRUE(Application::IsFocused());
        Application::AddFocusChangedListener(base::Bind(&watcher, &FocusWatcher::OnFocus));
        engine.SetFocus(false);
        // Repeats the current state, so no event is raised and the watcher sees just one false
        // before the true.
        engine.SetFocus(false);
        engine.SetFocus(true);
        EXPECT_EQ(watcher.seen, (std::vector<bool>{false, true}));
        // Removal works with a newly bound callback, so listeners are matched by object and method
        // and the first binding need not be stored.
        Application::RemoveFocusChangedListener(base::Bind(&watcher, &FocusWatcher::OnFocus));
        engine.SetFocus(false);
        EXPECT_EQ(watcher.seen.size(), 2u);

        Application::AddQuittingListener([&quitting] { ++quitting; });
        EXPECT_FALSE(engine.IsQuitRequested());
        Application::Quit();
        // A second request after Application::Quit() does nothing more: the listener has run once
        // and is not called again, not even by the destructor.
        engine.Quit();
        EXPECT_TRUE(Application::IsQuitRequested());
        EXPECT_EQ(quitting, 1);
    }
    EXPECT_EQ(quitting, 1) << "shutdown does not raise quitting a second time";

    int atShutdown = 0;
    {
        Engine engine;
        // Nobody asks this engine to quit, so its destructor raises the event. The counter is
        // declared outside the block because it is written at that point.
        Application::AddQuittingListener([&atShutdown] { ++atShutdown; });
    }
    EXPECT_EQ(atShutdown, 1);
}

TEST(SystemInfoTest, DeviceFacts) {
    // Memory size and device model are read before an engine exists, so neither depends on one.
    EXPECT_GT(SystemInfo::SystemMemorySize(), 0);
    EXPECT_FALSE(SystemInfo::DeviceModel().empty());
    Engine engine;
    const std::string id = SystemInfo::DeviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(SystemInfo::DeviceUniqueIdentifier(), id);
    // A value set by hand replaces the generated one in later reads and need not have its 32
    // characters.
    SystemInfo::SetDeviceUniqueIdentifier("test-device");
    EXPECT_EQ(SystemInfo::DeviceUniqueIdentifier(), "test-device");
}

TEST(SystemInfoTest, TheIdentifierIsKeptInThePersistentFolder) {
    test::TempFolder temp;
    const auto& base = temp.Path();
    std::string first;
    {
        Engine engine(Engine::Options{base / "cache", base / "data", base / "assets"});
        first = SystemInfo::DeviceUniqueIdentifier();
    }
    {
        // Uses the same folders as the first engine, so the identifier must come from what that
        // one stored and not be generated anew. The temporary folder is declared outside both
        // blocks to last across them.
        Engine engine(Engine::Options{base / "cache", base / "data", base / "assets"});
        EXPECT_EQ(SystemInfo::DeviceUniqueIdentifier(), first);
    }
}

}  // namespace
}  // namespace ql::engine
