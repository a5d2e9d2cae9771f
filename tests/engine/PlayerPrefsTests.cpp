/*
 * Checks the key-value store that PlayerPrefs keeps in a JSON file, from exact round trips to
 * damaged files and leftovers of dead processes. Each Engine built with Options() acts as one run
 * of the app over the fixture's folder: the store is loaded while the Engine is constructed and
 * saved when it is destroyed. Blocks therefore end one run before the next begins, and a test that
 * prepares the file does so before building the Engine. Results are checked both through
 * PlayerPrefs and directly on disk.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "tests/engine/TempFolder.h"

namespace ql::engine {
namespace {

namespace fs = std::filesystem;

// Engines over one persistent folder, as successive runs of the app.
class PlayerPrefsTest : public ::testing::Test {
protected:
    // Must stay declared before _root: members are initialised in declaration order, and _root is
    // taken from this folder's path.
    test::TempFolder _temp;
    const fs::path _root = _temp.Path();

    // The second path is the data folder and has to agree with the one StoreFile() builds on.
    Engine::Options Options() const { return {_root / "cache", _root / "data", _root / "assets"}; }
    fs::path StoreFile() const { return _root / "data" / "PlayerPrefs.json"; }

    // Creates the folder because no engine may have run yet. Binary mode keeps the bytes as given,
    // and the temporary stream closes at the end of the statement, so the file is complete before
    // an engine reads it.
    void WriteStore(const std::string& text) {
        fs::create_directories(_root / "data");
        std::ofstream(StoreFile(), std::ios::binary) << text;
    }
};

TEST_F(PlayerPrefsTest, ValuesRoundTripExactlyAcrossRuns) {
    std::string bytes = "line one\nline \"two\"\t\\ end";
    // Appended by itself because a C string literal would end at an embedded zero byte.
    bytes.push_back('\0');
    bytes += "\xff\xfe not utf-8 \xc3";
    // The length is given so the zero byte inside is kept: 3 + 1 + 4 + 1 = 9 bytes.
    const std::string binaryKey = std::string("key\0with\xff", 9);
    const float floats[] = {0.1f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            1.0f / 3.0f};
    {
        Engine engine(Options());
        PlayerPrefs::SetString("text", bytes);
        PlayerPrefs::SetString(binaryKey, "value of a binary key");
        PlayerPrefs::SetString("unicode", "\xe2\x9c\x93 \xf0\x9f\x98\x80");
        PlayerPrefs::SetInt("min", std::numeric_limits<int>::min());
        PlayerPrefs::SetInt("max", std::numeric_limits<int>::max());
        for (int i = 0; i < 6; ++i)
            PlayerPrefs::SetFloat("f" + std::to_string(i), floats[i]);
        PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        PlayerPrefs::Save();
    }
    // The first engine is gone by now, so these values can only have come through the file.
    Engine engine(Options());
    EXPECT_EQ(PlayerPrefs::GetString("text"), bytes);
    EXPECT_EQ(PlayerPrefs::GetString(binaryKey), "value of a binary key");
    EXPECT_EQ(PlayerPrefs::GetString("unicode"), "\xe2\x9c\x93 \xf0\x9f\x98\x80");
    EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<int>::max());
    for (int i = 0; i < 6; ++i) {
        const float back = PlayerPrefs::GetFloat("f" + std::to_string(i));
        // Compares bits, since == would accept 0.0f in place of -0.0f. NaN has its own check below
        // because it never equals itself.
        EXPECT_EQ(std::memcmp(&back, &floats[i], sizeof(float)), 0) << i;
    }
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
}

TEST_F(PlayerPrefsTest, KindsDefaultsAndDeletion) {
    Engine engine(Options());
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("a", 5), 5);
    PlayerPrefs::SetInt("a", 1);
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));
    // Asking for another kind than the stored one acts like a missing key: the caller's default
    // comes back and the integer is not converted.
    EXPECT_EQ(PlayerPrefs::GetString("a", "other kind"), "other kind");
    EXPECT_EQ(PlayerPrefs::GetFloat("a", 2.5f), 2.5f);
    PlayerPrefs::SetString("a", "now text");
    EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9) << "a key holds one value of one kind";
    EXPECT_EQ(PlayerPrefs::GetString("a"), "now text");
    PlayerPrefs::SetString("", "empty key");
    EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");

    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    // Deleting an unknown key must pass without an exception.
    PlayerPrefs::DeleteKey("never there");
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey(""));
}

TEST_F(PlayerPrefsTest, ShutdownSavesAndDeletionsPersist) {
    {
        Engine engine(Options());
        // Save is not called in this test; the end of each block has to write the changes. The
        // second run only deletes, so the third shows that a deletion alone reaches the file as
        // well.
        PlayerPrefs::SetInt("kept", 1);
        PlayerPrefs::SetInt("dropped", 2);
    }
    {
        Engine engine(Options());
        EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
        PlayerPrefs::DeleteKey("dropped");
    }
    Engine engine(Options());
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("dropped"));
    EXPECT_EQ(PlayerPrefs::FilePath(), StoreFile().string());
}

// Saving replaces the file by renaming a complete new one over it: a second
// link to the old file keeps the old content whole, which an in-place
// rewrite would have torn.
TEST_F(PlayerPrefsTest, SaveReplacesTheFileByRenamingANewOne) {
    Engine engine(Options());
    PlayerPrefs::SetString("k", "first");
    PlayerPrefs::Save();
    const fs::path oldLink = _root / "old-store";
    // Gives the current file a second name, outside the data folder so that the entry count below
    // stays at 1. After a rename the store is a new file with one link; an in-place rewrite would
    // leave two links and show "second" under both names.
    fs::create_hard_link(StoreFile(), oldLink);
    PlayerPrefs::SetString("k", "second");
    PlayerPrefs::Save();

    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_NE(read(oldLink).find("\"first\""), std::string::npos);
    EXPECT_EQ(read(oldLink).find("second"), std::string::npos);
    EXPECT_NE(read(StoreFile()).find("\"second\""), std::string::npos);
    EXPECT_EQ(fs::hard_link_count(StoreFile()), 1u);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(_root / "data")) {
        ++entries;
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

// A failed save (here: the store's path is a folder) leaves the old store
// untouched and is reported.
TEST_F(PlayerPrefsTest, AFailedSaveIsLoggedAndKeepsTheChangesPending) {
    Engine engine(Options());
    LogRecorder log;
    PlayerPrefs::SetInt("k", 1);
    // A folder with something in it now sits at the store's path, so a file cannot be renamed over
    // it.
    fs::create_directories(StoreFile() / "blocker");
    PlayerPrefs::Save();
    EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
    EXPECT_TRUE(fs::is_directory(StoreFile()));
    fs::remove_all(StoreFile());
    // Nothing was set since the failed save, so the file written here comes from the change that
    // save could not store.
    PlayerPrefs::Save();
    EXPECT_TRUE(fs::is_regular_file(StoreFile()));
}

TEST_F(PlayerPrefsTest, AnUnreadableStoreIsLoggedAndStartsEmpty) {
    // The texts fail at different depths: broken syntax, JSON of the wrong shape, format number
    // 99, an unknown entry type, a bad hex value, an entry without a key, and raw bytes that are
    // not UTF-8.
    const char* broken[] = {
        "{ not json",
        "",
        "[]",
        R"({"format": 99, "entries": []})",
        R"({"format": 1, "entries": [{"key": "a", "type": "double", "value": 1}]})",
        R"({"format": 1, "entries": [{"key": "a", "type": "string", "valueHex": "zz"}]})",
        R"({"format": 1, "entries": [{"type": "int", "value": 1}]})",
        "\x01\x02garbage\xff",
        "{\"format\": 1, \"entries\": [{\"key\": \"\xff\", \"type\": \"int\", \"value\": 1}]}",
    };
    for (const char* text : broken) {
        WriteStore(text);
        // Created before the engine so that it hears what is logged during loading.
        LogRecorder log;
        Engine engine(Options());
        EXPECT_EQ(log.Messages(LogType::Error).size(), 1u) << text;
        // Several texts carry an entry for "a", so a store that was read only in part would show
        // here.
        EXPECT_FALSE(PlayerPrefs::HasKey("a")) << text;
        PlayerPrefs::SetInt("a", 3);
        PlayerPrefs::Save();
        PlayerPrefs::DeleteAll();
        PlayerPrefs::Save();
    }
    // The same shape without a defect loads, which shows that the texts above are refused for
    // their content and not for how they are written.
    WriteStore(R"({"format": 1, "entries": [{"key": "a", "type": "int", "value": 4}]})");
    Engine engine(Options());
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 4);
}

// rfind with position 0 tests only the start of the name, so it works as a prefix check. The
// folder must exist, and the order of the result is unspecified, so callers check the count before
// using an element.
std::vector<fs::path> CorruptCopies(const fs::path& folder) {
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("PlayerPrefs.json.corrupt-", 0) == 0)
            copies.push_back(e.path());
    return copies;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PlayerPrefsTest, AStoreThatCannotBeParsedIsKeptAsideAndNeverQuoted) {
    // The first text is cut off in the middle and the next three are well formed with one bad
    // field each. The last is 9 MiB of spaces and "{}", 9,437,186 bytes, all of which the copy has
    // to hold.
    const std::string damaged[] = {
        R"({"format": 1, "entries": [{"key": "Login.SessionToken", "type": "string", "value": "plain-token-123")",
        R"({"format": 2, "entries": [{"key": "plain-token-123", "type": "int", "value": 1}]})",
        R"({"format": 1, "entries": [{"key": "plain-token-123", "type": "blob", "value": 1}]})",
        R"({"format": 1, "entries": [{"key": "plain-token-123", "type": "int", "value": "x"}]})",
        std::string(9 * 1024 * 1024, ' ') + "{}",
    };
    for (const auto& text : damaged) {
        // Clears the copy left by the previous turn, so that exactly one copy can be expected in
        // each.
        fs::remove_all(_root / "data");
        WriteStore(text);
        {
            LogRecorder log;
            Engine engine(Options());
            const auto copies = CorruptCopies(_root / "data");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(ReadFile(copies[0]), text) << "the copy holds the file as it was";
            const auto errors = log.Messages(LogType::Error);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];
            // The message names the copy but must not repeat any of the file's content, since
            // stored values may be secrets.
            EXPECT_EQ(errors[0].find("plain-token"), std::string::npos) << errors[0];
            PlayerPrefs::SetInt("after", 5);
        }
        Engine engine(Options());
        EXPECT_EQ(PlayerPrefs::GetInt("after"), 5);
        // The second run found a readable store and set nothing aside, so the first copy is still
        // the only one.
        EXPECT_EQ(CorruptCopies(_root / "data").size(), 1u);
    }
}

// What the user must mend (a folder in the store's place; a file the user
// may not open behaves alike) is left untouched: nothing is written over it.
TEST_F(PlayerPrefsTest, AStoreThatCannotBeOpenedIsLeftAloneAndTheRunKeepsItsSettingsInMemory) {
    fs::create_directories(StoreFile() / "inside");
    // Outlives the engine, so errors logged during shutdown are counted too.
    LogRecorder log;
    {
        Engine engine(Options());
        const auto errors = log.Messages(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("is a directory"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("in memory only"), std::string::npos) << errors[0];
        PlayerPrefs::SetInt("k", 7);
        PlayerPrefs::Save();
        EXPECT_EQ(PlayerPrefs::GetInt("k"), 7);
    }
    // Neither the save nor the shutdown wrote or complained again.
    EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
    EXPECT_TRUE(fs::is_directory(StoreFile() / "inside"));
    // Unlike a store that cannot be parsed, one that cannot be opened is not set aside as a copy.
    EXPECT_TRUE(CorruptCopies(_root / "data").empty());
}

TEST_F(PlayerPrefsTest, LeftoversOfKilledRunsAreRemovedAtStart) {
    // Yields a process number that belonged to a real process which has ended and been waited for.
    // The child leaves through _exit so that it does not run the exit handlers it inherited from
    // the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const auto dead = std::to_string(child);
    fs::create_directories(_root / "data");
    const fs::path staleTemp = StoreFile().string() + ".tmp-" + dead + "-0";
    std::ofstream(staleTemp) << "half";
    const fs::path staleScratch = fs::temp_directory_path() / ("ql-engine-run-" + dead + "-abcdef");
    // Process 1 exists on a running Unix system, so a folder bearing its number has to survive the
    // cleanup.
    const fs::path liveScratch = fs::temp_directory_path() / "ql-engine-run-1-abcdef";
    // The subfolder means that the removal has to be recursive.
    fs::create_directories(staleScratch / "TemporaryCache");
    fs::create_directories(liveScratch);
    {
        Engine engine(Options());
        EXPECT_FALSE(fs::exists(staleTemp));
    }
    {
        // Only an engine that needs a scratch folder of its own looks at them.
        Engine engine;
        EXPECT_FALSE(fs::exists(staleScratch));
        EXPECT_TRUE(fs::exists(liveScratch));
        EXPECT_NE(Application::TemporaryCachePath().find("ql-engine-run-" + std::to_string(::getpid()) + "-"),
                  std::string::npos);
    }
    // The engine leaves this folder alone and it lies outside the fixture's folder, so the test
    // removes it itself.
    fs::remove_all(liveScratch);
}

TEST(PlayerPrefsWithoutEngineTest, NeedsARunningEngine) {
    EXPECT_THROW(PlayerPrefs::SetInt("a", 1), base::InvalidOperationException);
    // Even a read, which could have answered with a default, throws when no engine is alive.
    EXPECT_THROW(PlayerPrefs::GetInt("a"), base::InvalidOperationException);
}

}  // namespace
}  // namespace ql::engine
