#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/FileCredentialStore.h"
#include "platform/SecretServiceCredentialStore.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileCredentialStoreTest : public ::testing::Test {
protected:
    test::TempDirectory dir;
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
    EXPECT_FALSE(first.Read("a").has_value());
    EXPECT_EQ(first.Read("b"), "token-2");
}

TEST_F(FileCredentialStoreTest, FileAndFolderAreTheUsersOnly) {
    FileCredentialStore store(path);
    store.Write("k", "v");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(path.parent_path()), 0700u);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST_F(FileCredentialStoreTest, WiderFileIsTightenedWhenRead) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << R"({"k":"v"})";
    ::chmod(path.c_str(), 0644);
    FileCredentialStore store(path);
    EXPECT_EQ(store.Read("k"), "v");
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(FileCredentialStoreTest, DamagedFileReadsAsEmptyAndIsReplacedOnWrite) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "{not json";
    FileCredentialStore store(path);
    EXPECT_FALSE(store.Read("k").has_value());
    store.Write("k", "v");
    EXPECT_EQ(store.Read("k"), "v");
    EXPECT_EQ(Contents(path), R"({"k":"v"})");
}

TEST_F(FileCredentialStoreTest, StaleTemporaryFileNeitherLeaksNorBlocks) {
    // What a crash between writing and renaming leaves behind.
    std::filesystem::create_directories(path.parent_path());
    const auto temporary = std::filesystem::path(path.string() + ".tmp");
    std::ofstream(temporary) << "half";
    ::chmod(temporary.c_str(), 0666);
    FileCredentialStore store(path);
    store.Write("k", "v");
    EXPECT_EQ(store.Read("k"), "v");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(SecretServiceCredentialStore, WithoutSessionBusNoStoreIsMade) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string keep = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(SecretServiceCredentialStore::TryCreate(), nullptr);
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
}

}  // namespace
}  // namespace ql
