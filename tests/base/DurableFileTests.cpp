/*
 * Runs the reads, replacing writes, moves aside and cleanup of DurableFile against real files.
 * Each test gets a new temporary directory from the fixture, which removes it afterwards, so tests
 * do not see each other's files. What the changing calls leave behind is checked with plain
 * streams, stat and directory listings, not through DurableFile itself.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "base/DurableFile.h"
#include "base/Exceptions.h"

namespace ql::base {
namespace {

namespace fs = std::filesystem;
using Status = DurableFile::ReadStatus;

class DurableFileTest : public ::testing::Test {
protected:
    DurableFileTest() {
        std::string pattern = (fs::temp_directory_path() / "ql-durable-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so pattern must be writable and holds the
        // real name afterwards. If this throws, the destructor does not run, and there is no
        // directory to remove.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~DurableFileTest() override {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, as an exception
        // leaving a destructor would end the test program.
        fs::remove_all(dir, ignored);
    }
    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteText(const fs::path& path, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the caller goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts entries directly in dir whose name starts with the file name followed by mark. For
    // store.json and ".tmp-" it counts store.json.tmp-12-0 but not other.json.tmp-12-0.
    std::size_t CountBeside(const fs::path& path, const std::string& mark) const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(path.filename().string() + mark, 0) == 0)
                ++count;
        return count;
    }
    fs::path dir;
};

TEST_F(DurableFileTest, ReadRefusesWhatIsNotASmallRegularFile) {
    WriteText(dir / "small", "hello");
    WriteText(dir / "exact", std::string(64, 'x'));
    // One byte over the limit of 64 used below; the file of exactly 64 bytes must still be read.
    WriteText(dir / "large", std::string(65, 'x'));
    WriteText(dir / "empty", "");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "small", dir / "link");
    struct Case {
        fs::path path;
        Status status;
        std::string data;
    };
    // The path small/below treats a regular file as a folder, which has to come back as Failed and
    // not as Missing. The link is followed to its target and read like it.
    const Case cases[] = {
        {dir / "small", Status::Ok, "hello"},
        {dir / "exact", Status::Ok, std::string(64, 'x')},
        {dir / "empty", Status::Ok, ""},
        {dir / "link", Status::Ok, "hello"},
        {dir / "large", Status::TooLarge, ""},
        {dir / "missing", Status::Missing, ""},
        {dir / "folder", Status::NotRegular, ""},
        // Neither may block or run on: a FIFO without a writer, an endless device.
        {dir / "fifo", Status::NotRegular, ""},
        {"/dev/zero", Status::NotRegular, ""},
        {dir / "small" / "below", Status::Failed, ""},
    };
    for (const auto& c : cases) {
        const auto result = DurableFile::Read(c.path, 64);
        EXPECT_EQ(result.Status, c.status) << c.path;
        // A refused read hands back no data: large gives an empty string, not its first 64 bytes.
        EXPECT_EQ(result.Data, c.data) << c.path;
        EXPECT_EQ(result.Error.empty(), c.status == Status::Ok) << c.path << ": " << result.Error;
    }
    EXPECT_EQ(DurableFile::Read(dir / "folder", 64).Error, "is a directory");
}

TEST_F(DurableFileTest, WriteReplacesWithTheModeAndLeavesNoTemporary) {
    const auto path = dir / "store.json";
    WriteText(path, "old");
    ::chmod(path.c_str(), 0644);
    DurableFile::Write(path, "new", 0600);
    EXPECT_EQ(Contents(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The old file was set to 0644, so finding 0600 shows that the mode comes from the argument
    // and not from the file replaced. The mask drops the file type bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(CountBeside(path, ".tmp-"), 0u);
}

TEST_F(DurableFileTest, FailedWriteKeepsTheOldFileAndNamesThePath) {
    // A folder where the file should go: the rename cannot replace it.
    const auto path = dir / "taken";
    fs::create_directory(path);
    WriteText(path / "inside", "kept");
    try {
        DurableFile::Write(path, "new", 0600);
        FAIL() << "the write should fail";
    } catch (const IOException& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(Contents(path / "inside"), "kept");
    EXPECT_EQ(CountBeside(path, ".tmp-"), 0u);
}

TEST_F(DurableFileTest, MoveAsideNeverReplacesAnEarlierCopy) {
    const auto path = dir / "settings.json";
    WriteText(path, "first");
    const auto one = DurableFile::MoveAside(path);
    WriteText(path, "second");
    // This follows the first move at once, so the chosen name must differ even when two copies are
    // made within the same moment.
    const auto two = DurableFile::MoveAside(path);
    EXPECT_NE(one, two);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Contents(one), "first");
    EXPECT_EQ(Contents(two), "second");
    EXPECT_EQ(one.filename().string().rfind("settings.json.corrupt-", 0), 0u) << one;
}

TEST_F(DurableFileTest, OnlyTemporariesOfProcessesThatAreGoneAreRemoved) {
    const auto path = dir / "store.json";
    // The child exits at once and is then waited for. A finished child keeps its process id until
    // it is reaped, so the wait is what turns the id into one without a process.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream flushes that the child inherited from the test
    // program.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const auto dead = fs::path(path.string() + ".tmp-" + std::to_string(child) + "-3");
    // Process 1 exists as long as the system runs, so its temporary counts as in use.
    const auto live = fs::path(path.string() + ".tmp-1-0");
    const auto mine = fs::path(path.string() + ".tmp-" + std::to_string(::getpid()) + "-9");
    // The number is above any process id Linux gives out, so this file is kept only because it
    // belongs to another base name.
    const auto other = dir / "other.json.tmp-999999999-0";
    // No process id can be read from abc, so the owner is unknown and the file stays.
    const auto odd = fs::path(path.string() + ".tmp-abc-0");
    for (const auto& p : {dead, live, mine, other, odd})
        WriteText(p, "x");
    DurableFile::RemoveStaleTemporaries(path);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(odd));
}

}  // namespace
}  // namespace ql::base
