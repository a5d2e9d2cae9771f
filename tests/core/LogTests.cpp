/*
 * Tests Log from the call to its three outlets: the engine log, standard output in console mode,
 * and the LogAdded event. The level filters the first two, while the event hears filtered messages
 * too. LogTest covers filtering, prefix and handlers, using a recorder for the engine side and a
 * listener for the event. LogFlushTest covers when buffered console lines leave the process, by
 * pointing standard output at a temporary file and stepping an engine frame by frame. Log's
 * settings are static, so both fixtures restore what their tests change.
 */
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "core/CrashManager.h"
#include "core/Log.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerLoop.h"

namespace {

using ql::Log;
using ql::LogLevel;
using ql::engine::LogRecorder;
using ql::engine::LogType;

struct Heard {
    LogLevel level;
    std::string message;
    bool operator==(const Heard&) const = default;
};

// Restores the log's class-wide settings and listens to LogAdded.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        _level = Log::Level();
        Log::LogAdded.Add(_listener);
    }
    void TearDown() override {
        // The listener holds a pointer to this fixture, so it must be off the event before the
        // fixture is destroyed.
        Log::LogAdded.Remove(_listener);
        Log::SetLevel(_level);
        Log::SetPrefix(std::nullopt);
        Log::SetShouldWriteToConsole(false);
    }

    static void WriteEveryLevel() {
        Log::Error("e");
        Log::Warning("w");
        Log::Info("i");
        Log::Verbose("v");
    }

    std::vector<Heard> heard;
    LogRecorder recorder;

private:
    LogLevel _level{};
    // Kept as a member so that TearDown can remove the same handler that SetUp added.
    Log::LogAddedHandler _listener{[this](LogLevel level, const std::string& m) {
        heard.push_back({level, m});
    }};
};

TEST_F(LogTest, LevelFiltersTheEngineLogButNeverTheEvent) {
    struct Case {
        LogLevel level;
        std::vector<LogRecorder::Entry> written;
    };
    // The level is a threshold, and each case lets through one kind more than the case before.
    // Info and Verbose both reach the engine as LogType::Log, so only the message tells them apart
    // there.
    const std::vector<Case> cases = {
        {LogLevel::None, {}},
        {LogLevel::Error, {{LogType::Error, "e"}}},
        {LogLevel::Warning, {{LogType::Error, "e"}, {LogType::Warning, "w"}}},
        {LogLevel::Info, {{LogType::Error, "e"}, {LogType::Warning, "w"}, {LogType::Log, "i"}}},
        {LogLevel::Verbose,
         {{LogType::Error, "e"}, {LogType::Warning, "w"}, {LogType::Log, "i"}, {LogType::Log, "v"}}},
    };
    const std::vector<Heard> everything = {
        {LogLevel::Error, "e"}, {LogLevel::Warning, "w"}, {LogLevel::Info, "i"}, {LogLevel::Verbose, "v"}};

    for (const auto& c : cases) {
        // Adds the level's number to failure messages, which otherwise would not say which case
        // failed.
        SCOPED_TRACE(static_cast<int>(c.level));
        recorder.Clear();
        heard.clear();
        Log::SetLevel(c.level);
        WriteEveryLevel();

        const auto entries = recorder.Entries();
        // Stops the test on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(entries.size(), c.written.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].type, c.written[i].type);
            EXPECT_EQ(entries[i].message, c.written[i].message);
        }
        EXPECT_EQ(heard, everything);
    }
}

TEST_F(LogTest, DefaultLevelIsInfoSoVerboseReachesOnlyTheEvent) {
    // The level at process start, before any test changed it.
    EXPECT_EQ(Log::Level(), LogLevel::Info);
    Log::Verbose("detail");
    EXPECT_TRUE(recorder.Entries().empty());
    EXPECT_EQ(heard, (std::vector<Heard>{{LogLevel::Verbose, "detail"}}));
}

TEST_F(LogTest, PrefixGoesInFrontOfTheWrittenAndTheHeardText) {
    Log::SetPrefix("[bot 3] ");
    Log::Info("Session.Connect");
    Log::Verbose("Session.Frame");  // filtered, but still prefixed for the event
    EXPECT_EQ(recorder.Messages(LogType::Log), std::vector<std::string>{"[bot 3] Session.Connect"});
    EXPECT_EQ(heard, (std::vector<Heard>{{LogLevel::Info, "[bot 3] Session.Connect"},
                                         {LogLevel::Verbose, "[bot 3] Session.Frame"}}));
    EXPECT_EQ(Log::Prefix(), std::optional<std::string>("[bot 3] "));

    Log::SetPrefix(std::nullopt);
    Log::Info("plain");
    EXPECT_EQ(heard.back().message, "plain");
}

TEST_F(LogTest, ConsoleModeWritesLinesToStandardOutputInsteadOfTheEngine) {
    Log::SetShouldWriteToConsole(true);
    Log::SetPrefix("p:");
    ::testing::internal::CaptureStdout();
    WriteEveryLevel();
    // At None even an error is kept off the console.
    Log::SetLevel(LogLevel::None);
    Log::Error("silenced");
    const std::string out = ::testing::internal::GetCapturedStdout();

    // Verbose is missing because the level was still Info when the four lines were written.
    EXPECT_EQ(out, "p:e\np:w\np:i\n");
    EXPECT_TRUE(recorder.Entries().empty());
    // The event heard the four messages and the silenced error.
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(LogTest, ExceptionGoesToTheEngineAtOnceWithoutLevelPrefixOrEvent) {
    Log::SetLevel(LogLevel::None);
    Log::SetPrefix("p:");
    // The engine receives the exception's type name, a colon and its message, although the level
    // is None and a prefix is set.
    Log::Exception(std::make_exception_ptr(ql::base::FormatException("bad frame")));
    EXPECT_EQ(recorder.Messages(LogType::Exception),
              std::vector<std::string>{"ql::base::FormatException: bad frame"});
    EXPECT_TRUE(heard.empty());
}

TEST_F(LogTest, StudioWritesOneMarkedLineWithoutPrefixOrEvent) {
    Log::SetLevel(LogLevel::None);
    Log::SetPrefix("p:");
    ::testing::internal::CaptureStdout();
    Log::Studio("ready");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "QL_STUDIO: ready\n");
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(recorder.Entries().empty());
}

TEST_F(LogTest, EventHandlersRunInOrderAndAThrowingOneStopsTheRest) {
    std::vector<std::string> calls;
    Log::LogAddedHandler first([&](LogLevel, const std::string&) { calls.push_back("first"); });
    Log::LogAddedHandler thrower([&](LogLevel, const std::string&) {
        calls.push_back("thrower");
        throw std::runtime_error("sink down");
    });
    Log::LogAddedHandler last([&](LogLevel, const std::string&) { calls.push_back("last"); });
    Log::LogAdded.Add(first);
    Log::LogAdded.Add(thrower);
    Log::LogAdded.Add(last);

    // The exception from the second handler comes out of the log call itself, so a caller of Log
    // has to expect what a handler throws.
    EXPECT_THROW(Log::Info("x"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "thrower"}));
    // The engine log was written before the event ran.
    EXPECT_TRUE(recorder.Contains(LogType::Log, "x"));

    // With the throwing handler gone, the last one is reached again, so the failure did not damage
    // the list.
    Log::LogAdded.Remove(thrower);
    calls.clear();
    Log::Info("y");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
    Log::LogAdded.Remove(first);
    Log::LogAdded.Remove(last);
}

TEST_F(LogTest, RemovingAHandlerAddedTwiceRemovesOneRegistration) {
    int calls = 0;
    Log::LogAddedHandler counter([&](LogLevel, const std::string&) { ++calls; });
    Log::LogAdded.Add(counter);
    Log::LogAdded.Add(counter);
    Log::Info("a");
    // Registered twice, the handler is called twice for one message. Removing it once leaves one
    // call, which takes the count from 2 to 3.
    EXPECT_EQ(calls, 2);
    Log::LogAdded.Remove(counter);
    Log::Info("b");
    EXPECT_EQ(calls, 3);
    Log::LogAdded.Remove(counter);
    Log::LogAdded.Remove(counter);  // not registered any more: harmless
    Log::Info("c");
    EXPECT_EQ(calls, 3);

    Log::LogAdded.Add(Log::LogAddedHandler());  // an empty handler is no handler
    EXPECT_NO_THROW(Log::Info("d"));
}

// Points standard output (and, when asked, standard error) at a temporary
// file while it lives, with standard output fully buffered as it is on a
// pipe or a file, so that Written() shows what has left the stream's buffer.
class StdoutToFile {
public:
    explicit StdoutToFile(bool alsoStderr = false) : _alsoStderr(alsoStderr) {
        // Text already waiting in the buffer belongs to the real output, so it has to leave before
        // the descriptor is redirected.
        std::fflush(stdout);
        _wasLineBuffered = __flbf(stdout) != 0;
        _file = std::tmpfile();
        // Copies of the original descriptors, kept so that the destructor can put them back.
        _savedOut = ::dup(STDOUT_FILENO);
        _savedErr = ::dup(STDERR_FILENO);
        ::dup2(::fileno(_file), STDOUT_FILENO);
        // Both streams then share one open file and its write position, so the file shows the
        // order in which their bytes really left the process.
        if (_alsoStderr)
            ::dup2(::fileno(_file), STDERR_FILENO);
        // The buffer of 65536 bytes is far larger than what these tests write, so text reaches the
        // file only through a flush.
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }
    ~StdoutToFile() {
        // Flushed while the file is still in place, so that leftover test lines do not end up on
        // the real output.
        std::fflush(stdout);
        ::dup2(_savedOut, STDOUT_FILENO);
        ::dup2(_savedErr, STDERR_FILENO);
        ::close(_savedOut);
        ::close(_savedErr);
        std::setvbuf(stdout, nullptr, _wasLineBuffered ? _IOLBF : _IOFBF, BUFSIZ);
        std::fclose(_file);
    }
    StdoutToFile(const StdoutToFile&) = delete;
    StdoutToFile& operator=(const StdoutToFile&) = delete;

    // What reached the file, without flushing anything.
    std::string Written() const {
        std::string out;
        char buffer[4096];
        off_t at = 0;
        // Reading with pread at an explicit offset leaves the file position alone. The redirected
        // streams share that position, so an ordinary read would move where they write next.
        for (ssize_t n; (n = ::pread(::fileno(_file), buffer, sizeof buffer, at)) > 0; at += n)
            out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

private:
    bool _alsoStderr;
    bool _wasLineBuffered = false;
    std::FILE* _file = nullptr;
    int _savedOut = -1;
    int _savedErr = -1;
};

// The systems of the last phase of a frame, in order.
std::vector<std::string> EndOfFrameSystems() {
    std::vector<std::string> names;
    for (const auto& phase : ql::engine::PlayerLoop::GetCurrentPlayerLoop().subSystemList)
        if (phase.type.Name() == "PostLateUpdate")
            for (const auto& system : phase.subSystemList)
                names.push_back(system.type.Name());
    return names;
}

// Unlike LogTest, this fixture adds no listener, so a message filtered by the level has no
// receiver until a test adds one.
class LogFlushTest : public ::testing::Test {
protected:
    void SetUp() override { _level = Log::Level(); }
    void TearDown() override {
        Log::SetLevel(_level);
        Log::SetShouldWriteToConsole(false);
    }

private:
    LogLevel _level{};
};

TEST_F(LogFlushTest, ConsoleLinesWaitForTheFrameEndButWarningsAndErrorsGoAtOnce) {
    ql::engine::Engine engine;
    Log::SetShouldWriteToConsole(true);
    const StdoutToFile out;
    Log::AttachToFrameLoop();
    // Attached twice on purpose: the count below must still be one flush system.
    Log::AttachToFrameLoop();
    const auto systems = EndOfFrameSystems();
    ASSERT_FALSE(systems.empty());
    // Being last in the phase, the flush also takes along lines that earlier systems of the same
    // frame wrote.
    EXPECT_EQ(systems.back(), "LogFlush");
    EXPECT_EQ(std::count(systems.begin(), systems.end(), "LogFlush"), 1);

    Log::Info("first");
    // The line has been written to the stream but not flushed, so the file is still empty.
    EXPECT_EQ(out.Written(), "");
    engine.Step();
    EXPECT_EQ(out.Written(), "first\n");
    engine.Step();  // nothing new: nothing changes

    Log::Info("second");
    // The warning's flush pushes out the waiting "second" as well, which keeps the lines in order.
    Log::Warning("careful");
    EXPECT_EQ(out.Written(), "first\nsecond\ncareful\n");
    Log::Info("third");
    Log::Error("broken");
    EXPECT_EQ(out.Written(), "first\nsecond\ncareful\nthird\nbroken\n");

    Log::Info("last");
    // Detaching flushes what is still waiting, since no frame end will do it afterwards.
    Log::DetachFromFrameLoop();
    EXPECT_EQ(out.Written(), "first\nsecond\ncareful\nthird\nbroken\nlast\n");
    const auto detached = EndOfFrameSystems();
    EXPECT_EQ(std::count(detached.begin(), detached.end(), "LogFlush"), 0);
    Log::Info("unflushed");
    // With the flush system gone, a frame no longer moves the buffered line into the file.
    engine.Step();
    EXPECT_EQ(out.Written(), "first\nsecond\ncareful\nthird\nbroken\nlast\n");
}

TEST_F(LogFlushTest, WhatMustBeSeenAtOnceFollowsTheLinesBeforeIt) {
    // The application's own sink: ordinary lines to buffered standard
    // output, the rest to unbuffered standard error, both into one file.
    const int sink = ql::engine::Debug::AddSink([](LogType type, const std::string& message) {
        // Only standard output is buffered. Were it not flushed before the urgent line goes to
        // standard error, the file would read "w" before "i".
        std::fprintf(type == LogType::Log ? stdout : stderr, "%s\n", message.c_str());
    });
    struct Case {
        const char* name;
        std::function<void()> urgent;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"warning", [] { Log::Warning("w"); }, "i\nw\n"},
        {"error", [] { Log::Error("e"); }, "i\ne\n"},
        {"exception",
         [] { Log::Exception(std::make_exception_ptr(ql::base::FormatException("bad"))); },
         "i\nql::base::FormatException: bad\n"},
        {"crash manager unload",
         [] {
             // Prints nothing of its own; the expected text shows only that the waiting line has
             // been flushed.
             ql::CrashManager::Load();
             ql::CrashManager::Unload();
         },
         "i\n"},
    };
    for (const auto& c : cases) {
        // A new redirection for each case, so the expected text starts from an empty file.
        const StdoutToFile out(true);
        Log::Info("i");
        EXPECT_EQ(out.Written(), "") << c.name;
        c.urgent();
        EXPECT_EQ(out.Written(), c.expected) << c.name;
    }
    ql::engine::Debug::RemoveSink(sink);
}

TEST_F(LogFlushTest, FilteredCallsStillReachHandlersWhateverChangesFirst) {
    const LogRecorder recorder;
    std::vector<Heard> heard;
    const Log::LogAddedHandler listener([&](LogLevel level, const std::string& m) { heard.push_back({level, m}); });

    Log::SetLevel(LogLevel::Info);
    // Below the level and without a handler, so this message goes nowhere. The next one differs
    // only in that a listener has been added.
    Log::Verbose("nobody");
    Log::LogAdded.Add(listener);
    Log::Verbose("heard");
    Log::SetLevel(LogLevel::None);
    Log::Verbose("heard at none");
    Log::Error("error at none");
    Log::LogAdded.Remove(listener);
    // The listener is gone by now, so the last message reaches the engine log alone.
    Log::SetLevel(LogLevel::Verbose);
    Log::Verbose("written");

    EXPECT_EQ(heard, (std::vector<Heard>{{LogLevel::Verbose, "heard"},
                                         {LogLevel::Verbose, "heard at none"},
                                         {LogLevel::Error, "error at none"}}));
    EXPECT_EQ(recorder.Messages(LogType::Log), std::vector<std::string>{"written"});
    EXPECT_TRUE(recorder.Messages(LogType::Error).empty());
}

TEST_F(LogFlushTest, AHandlerAddedWhileTheLevelChangesOnAnotherThreadHearsEverything) {
    // Repeated because each round gives the two threads another chance to interleave differently.
    for (int round = 0; round < 20; ++round) {
        int heard = 0;
        const Log::LogAddedHandler listener([&](LogLevel, const std::string&) { ++heard; });
        std::thread levels([] {
            for (int i = 0; i < 200; ++i)
                Log::SetLevel(static_cast<LogLevel>(i % 5));
            // Ends at None, so that the messages below can reach the listener through the event
            // only.
            Log::SetLevel(LogLevel::None);
        });
        std::thread handlers([&] {
            for (int i = 0; i < 200; ++i) {
                Log::LogAdded.Add(listener);
                Log::LogAdded.Remove(listener);
            }
            // The adds and removes in the loop cancel out; this last one leaves exactly one
            // registration, whichever thread finishes first.
            Log::LogAdded.Add(listener);
        });
        levels.join();
        handlers.join();
        heard = 0;
        // Logged after both threads have ended, so the plain int counter is not shared between
        // threads here. One call for each message makes 2: fewer means a change was lost, more
        // means an extra registration stayed.
        Log::Verbose("v");
        Log::Error("e");
        Log::LogAdded.Remove(listener);
        ASSERT_EQ(heard, 2) << round;
    }
}

}  // namespace
