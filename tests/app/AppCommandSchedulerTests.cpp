/*
 * Checks that the scheduler logs and queues commands, runs at most one per frame while a session
 * is on and its readiness conditions hold, and keeps or drops the queue when a session ends. The
 * fixture binds a real scheduler beside a scripted session and a recording executor, steps the
 * engine by hand, and reads the results from the executor's entries and the captured log lines.
 * SetUp neither starts the scheduler nor gives it an executor; a test does that, mostly through
 * MakeReady, and queued commands then wait for a SessionBegin signal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/AppCommandScheduler.h"
#include "app/commands/IAppCommandExecutor.h"
#include "app/commands/RouteToFeed.h"
#include "app/commands/RouteToInbox.h"
#include "app/commands/RouteToRoom.h"
#include "app/commands/RouteToShop.h"
#include "app/networking/ISession.h"
#include "app/networking/LogoutException.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/UncaughtExceptions.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "engine/Time.h"

namespace ql {
namespace {

// The session as the scheduler sees it, scripted by the test. It counts
// how often each state is asked, so a test can tell which readiness
// conditions were evaluated.
class ScriptedSession final : public Module<ScriptedSession>, public IModule, public ISession {
public:
    using Interfaces = ModuleInterfaces<ISession>;

    bool IsConnected() const override {
        ++connectedAsked;
        return connected;
    }
    bool IsSocketConnected() const override {
        ++socketAsked;
        return socketConnected;
    }
    // The scheduler sends nothing; a request would be a fault of the test.
    base::Task<> WriteRequestAsync(ClientRequest) override {
        ADD_FAILURE() << "the scheduler wrote a request";
        co_return;
    }

    bool connected = true;
    bool socketConnected = true;
    // Mutable because the state queries that count themselves are const.
    mutable int connectedAsked = 0;
    mutable int socketAsked = 0;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { co_return; }
    void Unload() override {}
};

// A type of its own, so a handler registered for it counts the executor's failure and nothing
// else.
class Broken : public std::runtime_error {
public:
    Broken() : std::runtime_error("the screen is broken") {}
};

// Records what it runs and on which frame; throws for RouteToShop.
class RecordingExecutor final : public IAppCommandExecutor {
public:
    std::shared_ptr<void> Execute(const std::shared_ptr<IAppCommand>& command) override {
        // Recorded before the throw, so a failing command still counts as run. A RouteToInbox run
        // on frame 12 is kept as "RouteToInbox@12"; Ran() cuts the entry at the '@', and the
        // ordering test parses the number after it.
        ran.push_back(CommandTypeName(*command) + "@" + std::to_string(engine::Time::FrameCount()));
        if (dynamic_cast<RouteToShop*>(command.get()))
            throw Broken();
        return result;
    }
    std::vector<std::string> ran;
    // Null unless a test sets it; Execute hands it back so that a test can compare it with what
    // the scheduler returns.
    std::shared_ptr<void> result;
};

class AppCommandSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleInjector::ResetForTests();
        Async::Load();
        Log::LogAdded.Add(logListener);
        // No frame is stepped during SetUp, so binding has to finish at once; a task still pending
        // would fail the assertion.
        ASSERT_TRUE(scheduler->BindAsync(nullptr).IsCompletedSuccessfully());
        ASSERT_TRUE(session->BindAsync(nullptr).IsCompletedSuccessfully());
    }
    void TearDown() override {
        // Ends a session the test may have left open. This has to come before Unbind, after which
        // the scheduler no longer hears the signal.
        Signal<>::Dispatch(SessionEnd{});
        session->Unbind();
        scheduler->Unbind();
        // The listener captures the fixture, so it must be gone before the fixture is destroyed.
        Log::LogAdded.Remove(logListener);
        Async::Unload();
        ModuleInjector::ResetForTests();
    }

    // The scheduler the app shell would leave ready.
    void MakeReady() {
        scheduler->SetExecutor(executor);
        scheduler->Start();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine.Step();
    }
    std::vector<std::string> CommandLines() const {
        std::vector<std::string> lines;
        // Other code may log too. Searching backwards from position 0 can match only at the front,
        // so a line that merely contains "Command." further on is left out.
        for (const auto& line : log)
            if (line.rfind("Command.", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Ran() const {
        std::vector<std::string> names;
        for (const auto& entry : executor->ran)
            names.push_back(entry.substr(0, entry.find('@')));
        return names;
    }

    // Declared first, so it exists before the modules below are created and is destroyed after
    // them.
    engine::Engine engine;
    std::shared_ptr<AppCommandScheduler> scheduler =
        engine::ScriptableObject::CreateInstance<AppCommandScheduler>();
    std::shared_ptr<ScriptedSession> session = engine::ScriptableObject::CreateInstance<ScriptedSession>();
    std::shared_ptr<RecordingExecutor> executor = std::make_shared<RecordingExecutor>();
    std::vector<std::string> log;
    // Held as a member so that TearDown removes the same handler that SetUp added.
    Log::LogAddedHandler logListener = [this](LogLevel, const std::string& text) { log.push_back(text); };
};

TEST_F(AppCommandSchedulerTest, ACommandIsLoggedWhenScheduledAndWhenRun) {
    MakeReady();
    Signal<>::Dispatch(SessionBegin{});
    // The recorder looks only at the command's type, so null arguments are enough here.
    scheduler->Schedule(std::make_shared<RouteToRoom>(nullptr, nullptr));
    // No frame has been stepped yet: the first line comes from Schedule itself, while the run line
    // has to wait for the loop.
    EXPECT_EQ(CommandLines(), std::vector<std::string>{"Command.Schedule.RouteToRoom"});
    Frames(2);
    EXPECT_EQ(CommandLines(),
              (std::vector<std::string>{"Command.Schedule.RouteToRoom", "Command.Run.RouteToRoom"}));
    EXPECT_EQ(Ran(), std::vector<std::string>{"RouteToRoom"});
}

// Each case breaks one condition and leaves the others met, and the counters show how far the
// check got. A disconnected session is asked once and its socket not at all, giving 1 and 0; a
// socket that is down gives 1 and 1. A missing executor and an empty queue also give 1 and 1, so
// both are looked at after the session, but their order between themselves is not fixed by this
// test.
TEST_F(AppCommandSchedulerTest, TheFirstUnmetReadinessConditionDecides) {
    struct Case {
        const char* condition;
        bool started = true, sessionPresent = true, connected = true, socket = true, executor = true,
             queued = true;
        int connectedAsked, socketAsked;
    };
    const Case cases[] = {
        {.condition = "not started", .started = false, .connectedAsked = 0, .socketAsked = 0},
        {.condition = "no session module", .sessionPresent = false, .connectedAsked = 0, .socketAsked = 0},
        {.condition = "session disconnected", .connected = false, .connectedAsked = 1, .socketAsked = 0},
        {.condition = "socket down", .socket = false, .connectedAsked = 1, .socketAsked = 1},
        {.condition = "no executor", .executor = false, .connectedAsked = 1, .socketAsked = 1},
        {.condition = "nothing queued", .queued = false, .connectedAsked = 1, .socketAsked = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // A lookup that once found a module keeps it: each case starts anew.
        scheduler->Unbind();
        // The case after "no session module" gets here with a session that was not bound again, so
        // Unbind must accept a repeated call.
        session->Unbind();
        ModuleInjector::ResetForTests();
        scheduler = engine::ScriptableObject::CreateInstance<AppCommandScheduler>();
        ASSERT_TRUE(scheduler->BindAsync(nullptr).IsCompletedSuccessfully());
        if (c.sessionPresent) {
            ASSERT_TRUE(session->BindAsync(nullptr).IsCompletedSuccessfully());
        }
        session->connected = c.connected;
        session->socketConnected = c.socket;
        // Zeroed before Start, SetExecutor and Schedule, so a question asked by one of those would
        // show in the counts along with those of IsReady.
        session->connectedAsked = session->socketAsked = 0;
        if (c.started)
            scheduler->Start();
        if (c.executor)
            scheduler->SetExecutor(executor);
        if (c.queued)
            scheduler->Schedule(std::make_shared<RouteToInbox>());
        EXPECT_FALSE(scheduler->IsReady());
        EXPECT_EQ(session->connectedAsked, c.connectedAsked);
        EXPECT_EQ(session->socketAsked, c.socketAsked);
    }
    // The scheduler of the last case lacked only a command. With the session up and one command
    // queued, every condition holds and IsReady must turn true.
    session->connected = session->socketConnected = true;
    ModuleInjector::ResetForTests();
    ASSERT_TRUE(session->BindAsync(nullptr).IsCompletedSuccessfully());
    scheduler->Start();
    scheduler->SetExecutor(executor);
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    EXPECT_TRUE(scheduler->IsReady());
}

TEST_F(AppCommandSchedulerTest, CommandsOfOneFrameRunOnePerFrameInOrder) {
    MakeReady();
    Signal<>::Dispatch(SessionBegin{});
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    scheduler->Schedule(std::make_shared<RouteToFeed>());
    scheduler->Schedule(std::make_shared<RouteToRoom>(nullptr, nullptr));
    // Three commands need three frames; the other two leave room for the loop to get going. The
    // test therefore fixes the distance between runs, not the frame of the first.
    Frames(5);
    ASSERT_EQ(executor->ran.size(), 3u);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"RouteToInbox", "RouteToFeed", "RouteToRoom"}));
    auto frameOf = [this](int i) {
        return std::stoi(executor->ran[i].substr(executor->ran[i].find('@') + 1));
    };
    // If the first command ran on frame 4, the others must have run on 5 and 6.
    EXPECT_EQ(frameOf(1), frameOf(0) + 1);
    EXPECT_EQ(frameOf(2), frameOf(1) + 1);
}

TEST_F(AppCommandSchedulerTest, CommandsWaitForTheSessionAndSurviveItsEnd) {
    // Scheduling needs neither an executor nor Start: the command is queued and waits.
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    MakeReady();
    Frames(3);
    EXPECT_TRUE(executor->ran.empty()) << "no session has begun";

    Signal<>::Dispatch(SessionBegin{});
    session->connected = false;  // a lost connection being restored
    scheduler->Schedule(std::make_shared<RouteToFeed>());
    Frames(3);
    EXPECT_TRUE(executor->ran.empty());

    // This end carries no LogoutException, so the queue is kept. The connection is restored right
    // after it, which leaves the ended session as the only thing holding the commands back.
    Signal<>::Dispatch(SessionEnd{.Background = true});
    session->connected = true;
    Frames(3);
    EXPECT_TRUE(executor->ran.empty()) << "the loop ended with the session";
    EXPECT_EQ(scheduler->QueuedCount(), 2u);

    // The new session takes up both commands in the order they were scheduled, although one dates
    // from before the first session and the other from during it.
    Signal<>::Dispatch(SessionBegin{});
    Frames(3);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"RouteToInbox", "RouteToFeed"}));
}

TEST_F(AppCommandSchedulerTest, ALogoutDropsTheWaitingCommands) {
    MakeReady();
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    // The exception in the signal is what marks this end as a logout. The queue is emptied during
    // the dispatch, without a frame and although no session had begun.
    Signal<>::Dispatch(SessionEnd{.Exception = std::make_exception_ptr(LogoutException())});
    EXPECT_EQ(scheduler->QueuedCount(), 0u);
    scheduler->Schedule(std::make_shared<RouteToFeed>());
    Signal<>::Dispatch(SessionBegin{});
    Frames(3);
    EXPECT_EQ(Ran(), std::vector<std::string>{"RouteToFeed"}) << "the next account's own command still runs";
}

TEST_F(AppCommandSchedulerTest, AConnectingSessionWithAConnectedSocketRuns) {
    MakeReady();
    session->connected = true;  // Connecting counts as connected
    session->socketConnected = true;
    Signal<>::Dispatch(SessionBegin{});
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    Frames(2);
    EXPECT_EQ(Ran(), std::vector<std::string>{"RouteToInbox"});
}

TEST_F(AppCommandSchedulerTest, AfterStopNothingRunsButExecuteStillDoes) {
    MakeReady();
    Signal<>::Dispatch(SessionBegin{});
    scheduler->Stop();
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    Frames(3);
    EXPECT_TRUE(executor->ran.empty());
    // Stop leaves the executor in place, so a direct Execute still works while queued commands
    // wait.
    EXPECT_TRUE(scheduler->IsInitialized());
    // The value 7 plays no part: shared pointers compare by address, so Execute must return the
    // executor's very object.
    executor->result = std::make_shared<int>(7);
    const auto opened = scheduler->Execute(std::make_shared<RouteToFeed>());
    EXPECT_EQ(opened, executor->result);
    EXPECT_EQ(Ran(), std::vector<std::string>{"RouteToFeed"});
    EXPECT_EQ(CommandLines(), std::vector<std::string>{"Command.Schedule.RouteToInbox"})
        << "Execute logs nothing";
    // The session is still on, so Start alone resumes the queue; no second SessionBegin is needed.
    scheduler->Start();
    Frames(2);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"RouteToFeed", "RouteToInbox"}));
}

TEST_F(AppCommandSchedulerTest, ScheduleOfNothingAndExecuteWithoutExecutorFailFirst) {
    EXPECT_THROW(scheduler->Schedule(nullptr), base::ArgumentNullException);
    // The null check comes before the logging and the queueing, so a refused command leaves no
    // trace in either.
    EXPECT_TRUE(CommandLines().empty());
    EXPECT_EQ(scheduler->QueuedCount(), 0u);
    EXPECT_FALSE(scheduler->IsInitialized());
    // Schedule can wait for an executor, but Execute has to run the command now and therefore
    // throws without one.
    EXPECT_THROW(scheduler->Execute(std::make_shared<RouteToInbox>()), base::InvalidOperationException);
}

TEST_F(AppCommandSchedulerTest, AFailingCommandIsReportedAndTheNextStillRuns) {
    int handled = 0;
    UncaughtExceptionHandler<Broken> handler = [&handled](const Broken&) {
        ++handled;
        return true;
    };
    UncaughtExceptions::AddHandler(handler);
    MakeReady();
    Signal<>::Dispatch(SessionBegin{});
    scheduler->Schedule(std::make_shared<RouteToShop>());
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    Frames(4);
    // The handler refers to a local variable, so it has to be removed before the test returns.
    UncaughtExceptions::RemoveHandler(handler);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"RouteToShop", "RouteToInbox"}));
}

TEST_F(AppCommandSchedulerTest, ASecondSessionBeginKeepsOneLoop) {
    MakeReady();
    Signal<>::Dispatch(SessionBegin{});
    Signal<>::Dispatch(SessionBegin{.FirstSession = true});
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    scheduler->Schedule(std::make_shared<RouteToFeed>());
    // Exactly one frame is stepped: a second loop started by the second signal would show up as
    // two commands run in it.
    Frames(1);
    ASSERT_EQ(executor->ran.size(), 1u) << "one command per frame";
    Frames(1);
    EXPECT_EQ(executor->ran.size(), 2u);
}

TEST_F(AppCommandSchedulerTest, UnloadClearsTheExecutorAndStopsListening) {
    MakeReady();
    scheduler->Schedule(std::make_shared<RouteToInbox>());
    scheduler->Unbind();
    EXPECT_FALSE(scheduler->IsInitialized());
    EXPECT_EQ(scheduler->QueuedCount(), 1u) << "the queue is left";
    // The executor had been set, the scheduler started and a command queued, so this signal would
    // lead to a run if the scheduler still listened.
    Signal<>::Dispatch(SessionBegin{});
    Frames(3);
    EXPECT_TRUE(executor->ran.empty());
    // Leaves TearDown a bound scheduler to unbind, and shows that an unloaded scheduler can be
    // bound again.
    ASSERT_TRUE(scheduler->BindAsync(nullptr).IsCompletedSuccessfully());
}

}  // namespace
}  // namespace ql
