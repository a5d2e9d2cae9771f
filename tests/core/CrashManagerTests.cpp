/*
 * Drives the static CrashManager through its life: Load, AddHandler, then log messages, metadata
 * and the end of startup, then Unload. Recording handlers write each call into one journal, and
 * the tests compare that journal with the exact sequence expected, which pins down both the text
 * and the order across handlers. Messages enter through Log, not through the manager. The
 * manager's state is shared by the whole process, so the fixture unloads it after each test. The
 * last test swaps the journal for atomic counters because several threads log at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/CrashManager.h"
#include "core/Log.h"
#include "engine/Debug.h"

namespace {

using ql::CrashManager;
using ql::ICrashReportHandler;
using ql::Log;
using ql::LogLevel;

// Writes what it is told into a journal shared by all handlers of a test,
// so the order across handlers shows.
class RecordingHandler : public ICrashReportHandler {
public:
    // The journal is held by reference, so it has to outlive the handler.
    RecordingHandler(std::string name, std::vector<std::string>& journal)
        : _name(std::move(name)), _journal(journal) {}

    void Log(LogLevel level, const std::string& message) override {
        // Sampled during the call, since the flag is expected to be down again once the message
        // has been handed out.
        sawLoggingFlag = CrashManager::IsLoggingMessage();
        // The entry is written before the throw below, so a failing handler still shows up in the
        // journal. The level appears as its number: 4 for Verbose, 2 for Warning.
        _journal.push_back(_name + " log " + std::to_string(static_cast<int>(level)) + " " + message);
        if (throwOnLog)
            throw std::runtime_error("handler failed");
    }
    void SetMetaData(const std::string& key, const std::string& value) override {
        _journal.push_back(_name + " meta " + key + "=" + value);
    }
    void EndAppStartup() override { _journal.push_back(_name + " end"); }
    void Dispose() override {
        _journal.push_back(_name + " dispose");
        if (throwOnDispose)
            throw std::runtime_error("dispose failed");
    }

    bool throwOnLog = false;
    bool throwOnDispose = false;
    bool sawLoggingFlag = false;

private:
    std::string _name;
    std::vector<std::string>& _journal;
};

class CrashManagerTest : public ::testing::Test {
protected:
    // Unload passes on what a handler throws from Dispose, and an exception leaving TearDown would
    // fail the test, so it is swallowed here. Unloading now also lets go of the handlers before
    // the journal they refer to is destroyed.
    void TearDown() override {
        try {
            CrashManager::Unload();
        } catch (...) {
        }
    }

    std::shared_ptr<RecordingHandler> Make(const std::string& name) {
        return std::make_shared<RecordingHandler>(name, journal);
    }

    std::vector<std::string> journal;
};

TEST_F(CrashManagerTest, ForwardsEverythingToEveryHandlerInRegistrationOrder) {
    CrashManager::Load();
    auto a = Make("a"), b = Make("b");
    CrashManager::AddHandler(a);
    CrashManager::AddHandler(b);

    Log::Verbose("quiet");  // filtered out of the log at the default level, still reported
    CrashManager::SetMetaData("ui_view", "RoomView");
    CrashManager::EndAppStartup();
    CrashManager::Unload();
    // Neither this message nor the metadata after it may show up: the journal has to end with the
    // two disposals.
    Log::Info("after unload");
    CrashManager::SetMetaData("ui_view", "Other");

    EXPECT_EQ(journal, (std::vector<std::string>{"a log 4 quiet", "b log 4 quiet", "a meta ui_view=RoomView",
                                                 "b meta ui_view=RoomView", "a end", "b end", "a dispose",
                                                 "b dispose"}));
}

TEST_F(CrashManagerTest, MetadataValuesAreInvariantText) {
    CrashManager::Load();
    auto h = Make("h");
    CrashManager::AddHandler(h);

    const std::string name = "some_name";
    CrashManager::SetMetaData("voice_muted", true);
    CrashManager::SetMetaData("voice_speaker", false);
    CrashManager::SetMetaData("api_version", 42);
    CrashManager::SetMetaData("tier", -7);
    // The magnitude of this value does not fit in 32 bits, so formatting by negating first would
    // overflow.
    CrashManager::SetMetaData("big", std::numeric_limits<std::int32_t>::min());
    CrashManager::SetMetaData("userId", name);
    // A literal is a const char*, which C++ converts to bool in preference to std::string. Without
    // an overload for const char*, this call would pick the bool one and record True.
    CrashManager::SetMetaData("empty", "");
    // A null pointer is recorded as empty text. The cast gives it the same type as a literal, so
    // it takes the same overload.
    CrashManager::SetMetaData("null", static_cast<const char*>(nullptr));

    EXPECT_EQ(journal,
              (std::vector<std::string>{"h meta voice_muted=True", "h meta voice_speaker=False",
                                        "h meta api_version=42", "h meta tier=-7", "h meta big=-2147483648",
                                        "h meta userId=some_name", "h meta empty=", "h meta null="}));
}

TEST_F(CrashManagerTest, FloatMetadataUsesTheShortestRoundTripGeneralFormat) {
    CrashManager::Load();
    auto h = Make("h");
    CrashManager::AddHandler(h);

    struct Case {
        float value;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The table covers both ends of plain notation: 0.0001 is still written out while 0.00001
    // becomes 1E-05, and 123456789 is written out while 1e9 becomes 1E+09. The nearest float to
    // 123456789 is 123456792; the digits 12345679 are enough to read it back, and a zero fills the
    // last place, giving 123456790.
    const Case cases[] = {
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {1.1f, "1.1"},
        {1.0f / 3.0f, "0.33333334"},
        {100.0f, "100"},
        {-60.0f, "-60"},
        {12345.678f, "12345.678"},
        {16777216.0f, "16777216"},
        {123456789.0f, "123456790"},
        {1e9f, "1E+09"},
        {1e20f, "1E+20"},
        {3.4028235e38f, "3.4028235E+38"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1.5e-7f, "1.5E-07"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {std::nanf(""), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty journal, so entry 0 belongs to this value.
        journal.clear();
        CrashManager::SetMetaData("display_scale", c.value);
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0], std::string("h meta display_scale=") + c.text) << c.text;
    }
}

// A German-style number format for iostreams, made in the test so that it
// does not depend on which locales the machine has generated.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, not the digit: digits are grouped in threes.
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(CrashManagerTest, FloatMetadataIgnoresADecimalCommaLocale) {
    // The new locale takes ownership of the facet and deletes it with its last user, so the bare
    // new does not leak.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string because the buffer setlocale returns may be overwritten by the next
    // call.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // C formatting functions follow the C locale, so that one is switched too where possible.
    // setlocale returns null and changes nothing for a name the machine lacks; if none exists,
    // only the iostream locale is tested.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;

    std::ostringstream proof;
    proof << 1.5;
    EXPECT_EQ(proof.str(), "1,5");  // the comma locale really is in force

    CrashManager::Load();
    CrashManager::AddHandler(Make("h"));
    CrashManager::SetMetaData("display_scale", 1.5f);
    // Large enough to show grouping as well: with this locale a stream would write 1.234.567.
    CrashManager::SetMetaData("render_scale", 1234567.0f);

    // Both locales apply to the whole process, so they are put back before the test ends.
    std::locale::global(previous);
    std::setlocale(LC_ALL, previousC.c_str());
    EXPECT_EQ(journal, (std::vector<std::string>{"h meta display_scale=1.5", "h meta render_scale=1234567"}));
}

TEST_F(CrashManagerTest, MetadataSetBeforeAHandlerIsNotReplayedToIt) {
    CrashManager::Load();
    auto early = Make("early");
    CrashManager::AddHandler(early);
    CrashManager::SetMetaData("environment", "Production");
    auto late = Make("late");
    CrashManager::AddHandler(late);
    CrashManager::SetMetaData("language", "de");

    EXPECT_EQ(journal, (std::vector<std::string>{"early meta environment=Production",
                                                 "early meta language=de", "late meta language=de"}));
}

TEST_F(CrashManagerTest, CallsBeforeLoadAndAfterUnloadDoNothing) {
    auto h = Make("h");
    CrashManager::AddHandler(h);
    CrashManager::SetMetaData("k", "v");
    CrashManager::EndAppStartup();
    CrashManager::Unload();  // nothing loaded: no dispose
    CrashManager::Load();
    Log::Info("loaded");  // the handler offered before Load was not kept
    EXPECT_TRUE(journal.empty());

    CrashManager::AddHandler(h);
    CrashManager::Unload();
    ASSERT_EQ(journal, std::vector<std::string>{"h dispose"});

    // After Unload the manager ignores the handler again, so none of these calls, the second
    // Unload included, adds to the single disposal.
    CrashManager::AddHandler(h);
    CrashManager::SetMetaData("k", true);
    CrashManager::EndAppStartup();
    Log::Error("unloaded");
    CrashManager::Unload();
    EXPECT_EQ(journal, std::vector<std::string>{"h dispose"});
}

TEST_F(CrashManagerTest, RemovedHandlerHearsNothingMore) {
    CrashManager::Load();
    auto a = Make("a"), b = Make("b");
    CrashManager::AddHandler(a);
    CrashManager::AddHandler(b);
    CrashManager::RemoveHandler(a);
    // This handler was not registered, so removing it must leave the list as it is.
    CrashManager::RemoveHandler(Make("stranger"));
    CrashManager::SetMetaData("k", "v");
    CrashManager::Unload();
    // There is no disposal of a: removing a handler takes it off the list without calling Dispose.
    EXPECT_EQ(journal, (std::vector<std::string>{"b meta k=v", "b dispose"}));
}

TEST_F(CrashManagerTest, FailingHandlerPropagatesAndTheLoggingFlagIsCleared) {
    CrashManager::Load();
    auto a = Make("a"), failing = Make("failing"), c = Make("c");
    failing->throwOnLog = true;
    CrashManager::AddHandler(a);
    CrashManager::AddHandler(failing);
    CrashManager::AddHandler(c);

    EXPECT_FALSE(CrashManager::IsLoggingMessage());
    // Handlers run in the order a, failing, c. The exception leaves through the log call before c
    // is reached, which is why c has no entry below.
    EXPECT_THROW(Log::Warning("w"), std::runtime_error);
    EXPECT_TRUE(a->sawLoggingFlag);
    EXPECT_FALSE(CrashManager::IsLoggingMessage());
    EXPECT_EQ(journal, (std::vector<std::string>{"a log 2 w", "failing log 2 w"}));
}

TEST_F(CrashManagerTest, UnloadDisposesEveryHandlerEvenWhenOneFails) {
    CrashManager::Load();
    auto a = Make("a"), b = Make("b");
    a->throwOnDispose = true;
    CrashManager::AddHandler(a);
    CrashManager::AddHandler(b);
    // The failure of a is reported only after b has been disposed of, and the manager counts as
    // unloaded even so: the message that follows reaches nobody.
    EXPECT_THROW(CrashManager::Unload(), std::runtime_error);
    Log::Info("gone");
    EXPECT_EQ(journal, (std::vector<std::string>{"a dispose", "b dispose"}));
}

TEST_F(CrashManagerTest, DisablingCloudDiagnosticsLogsAndSwitchesTheEngineOff) {
    ql::engine::LogRecorder recorder;
    // Switched on first, so that reading false afterwards proves the call did it.
    ql::engine::Debug::SetCloudDiagnosticsEnabled(true);
    CrashManager::DisableCloudDiagnosticsOnMobile();
    EXPECT_FALSE(ql::engine::Debug::CloudDiagnosticsEnabled());
    EXPECT_TRUE(recorder.Contains(ql::engine::LogType::Log,
                                  "CrashManager.DisableCloudDiagnosticsOnMobile: diagnostics disabled"));
    ql::engine::Debug::SetCloudDiagnosticsEnabled(true);
}

// Messages from several threads while the main thread changes the list:
// every message reaches the handlers of a list that existed at some moment,
// none is torn, and no handler is used after the list dropped it and it was
// destroyed.
class CountingHandler : public ICrashReportHandler {
public:
    explicit CountingHandler(std::atomic<int>& count) : _count(count) {}
    // Runs on several threads at once, hence the atomic counter. Only the test's own message
    // counts, so other log lines cannot disturb the totals.
    void Log(LogLevel, const std::string& message) override {
        if (message == "tick")
            _count.fetch_add(1);
    }
    void SetMetaData(const std::string&, const std::string&) override {}
    void Dispose() override {}

private:
    std::atomic<int>& _count;
};

TEST_F(CrashManagerTest, MessagesFromOtherThreadsSurviveListChanges) {
    ql::engine::LogRecorder quiet;  // keeps the ticks off standard error
    CrashManager::Load();
    std::atomic<int> stable{0}, churn{0};
    CrashManager::AddHandler(std::make_shared<CountingHandler>(stable));

    constexpr int kThreads = 4, kMessages = 500;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // The threads wait here so that their messages overlap with the list changes below.
            while (!go.load()) {
            }
            for (int i = 0; i < kMessages; ++i)
                Log::Verbose("tick");
        });
    }
    go.store(true);
    // Each round ends by dropping the test's own reference to h while other threads may still be
    // calling it, so a message under way needs a reference of its own.
    for (int i = 0; i < 200; ++i) {
        auto h = std::make_shared<CountingHandler>(churn);
        CrashManager::AddHandler(h);
        CrashManager::RemoveHandler(h);
    }
    for (auto& t : threads)
        t.join();

    // The stable handler was added before the threads started and is not removed, so it must count
    // exactly 4 * 500 = 2000. At most one churn handler is registered at a time, so 2000 is only
    // an upper limit for those.
    EXPECT_EQ(stable.load(), kThreads * kMessages);
    EXPECT_LE(churn.load(), kThreads * kMessages);
    EXPECT_FALSE(CrashManager::IsLoggingMessage());
}

}  // namespace
