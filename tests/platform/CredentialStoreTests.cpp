/*
 * Checks credential storage from the plain JSON file up to the choice between keyring and file.
 * The file tests lay out a state on disk, act through one or more store instances, then look at
 * contents, modes and neighbouring files. The keyring tests put a mute bus or a failing store in
 * the keyring's place and expect the file to take over with a single warning. Some of them change
 * process-wide state, the bus address variable and the current store, and must put it back before
 * they end.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fstream>
#include <memory>
#include <sstream>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "platform/SecretServiceCredentialStore.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

// Follows symlinks, so a link reports the mode of its target. The mask drops the file type bits,
// which lets the result be compared with values such as 0600.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// A file that cannot be opened gives an empty string, not an error.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// rfind with position 0 is a prefix test: for credentials.json and the mark ".tmp" it finds
// credentials.json.tmp-1-0 but not credentials.json itself. The parent folder must exist, or the
// iterator throws.
std::vector<std::filesystem::path> FilesBeside(const std::filesystem::path& path, const std::string& mark) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(path.filename().string() + mark, 0) == 0)
            found.push_back(entry.path());
    return found;
}

// A process id that ran and is gone.
pid_t DeadProcess() {
    // The child leaves through _exit, so it runs none of the exit handlers it shares with the test
    // program. The parent has to wait for it: until it is reaped, the id still belongs to a zombie
    // process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class FileCredentialStoreTest : public ::testing::Test {
protected:
    test::TempDirectory dir;
    // The "secrets" folder is not made here, so a test either creates it or leaves that to the
    // store's first write.
    std::filesystem::path path = dir.Path() / "secrets" / "credentials.json";
};

TEST_F(FileCredentialStoreTest, WritesReadsAndDeletesAcrossInstances) {
    FileCredentialStore first(path);
    EXPECT_FALSE(first.Read("a").has_value());
    first.Write("a", "token-1");
    first.Write("b", "token-2");
    first.Write("a", "token-3");

    FileCredentialStore second(path);
    EXPECT_EQ(second.Read("a"), "token-3");
    EXPECT_EQ(second.Read("b"), "token-2");
    second.Delete("a");
    second.Delete("never-there");
    // The first instance has already worked with "a", so it sees this deletion only by going back
    // to the file and not to a copy of its own.
    EXPECT_FALSE(first.Read("a").has_value());
    EXPECT_EQ(first.Read("b"), "token-2");
}

TEST_F(FileCredentialStoreTest, FileAndFolderAreTheUsersOnly) {
    FileCredentialStore store(path);
    store.Write("k", "v");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(path.parent_path()), 0700u);
    EXPECT_TRUE(FilesBeside(path, ".tmp").empty());
}

TEST_F(FileCredentialStoreTest, WiderFileIsTightenedWhenRead) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << R"({"k":"v"})";
    ::chmod(path.c_str(), 0644);
    FileCredentialStore store(path);
    EXPECT_EQ(store.Read("k"), "v");
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(FileCredentialStoreTest, DamagedFileIsKeptAsideBeforeAnythingIsWritten) {
    std::filesystem::create_directories(path.parent_path());
    // Cut off in the middle, so it does not parse as JSON, yet it holds a token that must neither
    // be lost nor reach the log.
    std::ofstream(path) << "{\"other\":\"secret-token\", truncated";
    engine::LogRecorder log;
    FileCredentialStore store(path);
    EXPECT_FALSE(store.Read("k").has_value());
    store.Write("k", "v");
    EXPECT_EQ(store.Read("k"), "v");
    // Only the new key is there: nothing from the damaged text is carried over.
    EXPECT_EQ(Contents(path), R"({"k":"v"})");
    const auto aside = FilesBeside(path, ".corrupt-");
    // One copy, although the store was used three times: once the write has put a good file in
    // place, nothing more is set aside.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Contents(aside[0]), "{\"other\":\"secret-token\", truncated");
    // The log names the copy and never the content.
    const auto errors = log.Messages(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("secret-token"), std::string::npos) << errors[0];
}

TEST_F(FileCredentialStoreTest, TemporariesOfDeadWritersAreRemovedAndLiveOnesKept) {
    // What a kill between writing and renaming leaves behind.
    std::filesystem::create_directories(path.parent_path());
    // The process id follows ".tmp-" in the name, which is what tells a leftover of a dead writer
    // from a file still being written.
    const auto dead = std::filesystem::path(path.string() + ".tmp-" + std::to_string(DeadProcess()) + "-0");
    const auto live = std::filesystem::path(path.string() + ".tmp-1-0");  // init never goes
    std::ofstream(dead) << "half";
    std::ofstream(live) << "busy";
    FileCredentialStore store(path);
    store.Write("k", "v");
    EXPECT_EQ(store.Read("k"), "v");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
}

TEST_F(FileCredentialStoreTest, ConcurrentWritersOnOneFileLoseNoToken) {
    // Each store stands for a process: flock locks conflict between open
    // file descriptions, also within one process.
    constexpr int kWriters = 4;
    constexpr int kRounds = 25;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    // The writer number is captured by value because the loop changes it while threads run; the
    // rest may be captured by reference since the threads are joined before it goes away.
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            FileCredentialStore store(path);
            for (int r = 0; r < kRounds; ++r) {
                // An exception leaving a thread function would end the whole test program, so it
                // is counted instead.
                try {
                    store.Write("writer" + std::to_string(w) + "." + std::to_string(r), "t");
                    // The key from round 0 is looked up again in each round: a writer that saved a
                    // stale view of the file would drop it.
                    if (!store.Read("writer" + std::to_string(w) + ".0"))
                        ++failures;
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(failures.load(), 0);
    FileCredentialStore reader(path);
    // All 4 times 25, so 100 tokens, must be found by an instance that wrote none of them.
    for (int w = 0; w < kWriters; ++w)
        for (int r = 0; r < kRounds; ++r)
            EXPECT_EQ(reader.Read("writer" + std::to_string(w) + "." + std::to_string(r)), "t")
                << w << " " << r;
    EXPECT_TRUE(FilesBeside(path, ".tmp-").empty());
    // A copy set aside here would mean that some store had read a half-written file.
    EXPECT_TRUE(FilesBeside(path, ".corrupt-").empty());
}

TEST_F(FileCredentialStoreTest, SymlinkedFileIsReadButItsTargetKeepsItsMode) {
    std::filesystem::create_directories(path.parent_path());
    const auto target = dir.Path() / "elsewhere.json";
    std::ofstream(target) << R"({"k":"v"})";
    ::chmod(target.c_str(), 0644);
    std::filesystem::create_symlink(target, path);
    FileCredentialStore store(path);
    EXPECT_EQ(store.Read("k"), "v");
    EXPECT_EQ(ModeOf(target), 0644u);
}

TEST_F(FileCredentialStoreTest, UnreadableFileIsReportedAndLeftAlone) {
    // A folder in the file's place: no user, root included, can read it.
    std::filesystem::create_directories(path);
    FileCredentialStore store(path);
    EXPECT_THROW(store.Read("k"), base::IOException);
    // Writing has to fail as well: replacing content that could not be read would lose whatever it
    // held.
    EXPECT_THROW(store.Write("k", "v"), base::IOException);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // Unreadable is not the same as damaged, so nothing is moved aside.
    EXPECT_TRUE(FilesBeside(path, ".corrupt-").empty());
}

TEST(SecretServiceCredentialStore, WithoutSessionBusNoStoreIsMade) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before the variable is removed, because the pointer from getenv need not stay valid
    // after that.
    const std::string keep = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(SecretServiceCredentialStore::TryCreate(), nullptr);
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
}

// A session bus that takes connections and never says a word, as a hung
// desktop bus does.
class SilentBus {
public:
    // Listens but does not accept. The kernel completes connections into the queue on its own, so
    // a client connects without error and then waits for an answer that does not come.
    explicit SilentBus(const std::filesystem::path& path) {
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_fd, 8) != 0)
            throw std::runtime_error("cannot listen on " + path.string());
        _address = "unix:path=" + path.string();
    }
    ~SilentBus() { ::close(_fd); }
    const std::string& Address() const { return _address; }

private:
    int _fd = -1;
    std::string _address;
};

// Sets a variable for the length of a scope. An empty _old means the variable was not set before,
// so the destructor removes it; a variable that was set to an empty string gets that string back.
// The name is kept as a bare pointer and must outlive the object, as a literal does.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name))
            _old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (_old)
            ::setenv(_name, _old->c_str(), 1);
        else
            ::unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

TEST(CredentialStorage, ASilentKeyringIsGivenUpAfterItsTimeLimitAndTheFileServes) {
    test::TempDirectory dir;
    SilentBus bus(dir.Path() / "bus");
    EnvironmentVariable address("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    engine::Engine engine({dir.Path() / "cache", dir.Path() / "data", dir.Path() / "assets"});
    engine::LogRecorder log;
    // Drops any store chosen earlier, so that Current has to choose again with the silent bus in
    // place.
    CredentialStorage::SetCurrent(nullptr);
    const auto began = std::chrono::steady_clock::now();
    const auto store = CredentialStorage::Current();
    // Bounded by the limit; the margin only absorbs a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - began, CredentialStorage::KeyringTimeLimit * 4);
    store->Write("k", "token");
    EXPECT_EQ(store->Read("k"), "token");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / "credentials.json"));
    // One warning for the switch to the file; the write and the read that follow add none.
    EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), 1u);
    // The store in use keeps its file in this test's temporary folder, so later tests must not be
    // handed it.
    CredentialStorage::SetCurrent(nullptr);
}

// A keyring that hangs or fails in the middle of a run.
class BrokenKeyring final : public ICredentialStore {
public:
    explicit BrokenKeyring(bool hang) : _hang(hang) {}
    ~BrokenKeyring() override { Release(); }
    // The flag is set under the mutex, so a caller between testing it and going to sleep cannot
    // miss the wake-up. It is not reset: later calls go straight on to the throw.
    void Release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _wake.notify_all();
    }
    std::optional<std::string> Read(const std::string&) override {
        return Fail<std::optional<std::string>>();
    }
    void Write(const std::string&, const std::string&) override { Fail<int>(); }
    void Delete(const std::string&) override { Fail<int>(); }
    std::atomic<int> calls{0};

private:
    // Does not return a value: T only gives the caller's return statement its type. The call is
    // counted before the wait, so one that hangs shows in the count too.
    template <class T>
    T Fail() {
        ++calls;
        if (_hang) {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _released; });
        }
        throw base::IOException("the keyring is locked");
    }
    const bool _hang;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _released = false;
};

TEST(CredentialStorage, AKeyringThatFailsOrHangsMidRunFallsBackOnceAndNoCallFails) {
    for (const bool hang : {false, true}) {
        test::TempDirectory dir;
        auto keyring = std::make_shared<BrokenKeyring>(hang);
        auto file = std::make_shared<FileCredentialStore>(dir.Path() / "credentials.json");
        // Written straight to the file store, so reading "from-file" later proves that the answer
        // came from there.
        file->Write("k", "from-file");
        engine::LogRecorder log;
        const auto store = CredentialStorage::KeyringOrFile(keyring, file);
        // In the hanging round nothing has released the keyring yet, so this returns only if the
        // wait for it is cut short.
        EXPECT_EQ(store->Read("k"), "from-file") << hang;
        store->Write("j", "kept");
        store->Delete("k");
        EXPECT_EQ(file->Read("j"), "kept") << hang;
        EXPECT_FALSE(file->Read("k").has_value()) << hang;
        // Three operations went through the store, but only the first reached the keyring.
        EXPECT_EQ(keyring->calls.load(), 1) << "the keyring is not asked again after it failed";
        EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), 1u) << hang;
        // Lets a call that is still waiting run on to its throw before the next round begins.
        keyring->Release();
    }
}

}  // namespace
}  // namespace ql
