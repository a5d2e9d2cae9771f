#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "core/Log.h"
#include "engine/Debug.h"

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
    Log::LogAddedHandler _listener{[this](LogLevel level, const std::string& m) {
        heard.push_back({level, m});
    }};
};

TEST_F(LogTest, LevelFiltersTheEngineLogButNeverTheEvent) {
    struct Case {
        LogLevel level;
        std::vector<LogRecorder::Entry> written;
    };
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
        SCOPED_TRACE(static_cast<int>(c.level));
        recorder.Clear();
        heard.clear();
        Log::SetLevel(c.level);
        WriteEveryLevel();

        const auto entries = recorder.Entries();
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
    Log::SetLevel(LogLevel::None);
    Log::Error("silenced");
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "p:e\np:w\np:i\n");
    EXPECT_TRUE(recorder.Entries().empty());
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(LogTest, ExceptionGoesToTheEngineAtOnceWithoutLevelPrefixOrEvent) {
    Log::SetLevel(LogLevel::None);
    Log::SetPrefix("p:");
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

    EXPECT_THROW(Log::Info("x"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "thrower"}));
    // The engine log was written before the event ran.
    EXPECT_TRUE(recorder.Contains(LogType::Log, "x"));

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

}  // namespace
