/*
 * Checks how scheme paths turn into disk paths or archive entries, and what the file operations do
 * with them, above all where a path tries to leave its root. Most tests call WithBuiltIn first,
 * which writes a small archive and then binds the manager; the two load tests at the end bind it
 * themselves, because they need the archive absent or unusable. Files are often prepared or
 * inspected directly on disk, so the manager's own view is not the only evidence. ParsePath is
 * static but resolves against the bound roots, so it too is called after the bind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/content/FileManager.h"
#include "engine/Debug.h"
#include "tests/core/content/ContentFixture.h"
#include "tests/support/ZipWriter.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::TempDirectory;
using test::ZipWriter;

std::string Str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Makes a path fit for failure output by turning control characters, NUL and DEL into '?'. The
// cast matters where char is signed: bytes from 0x80 up would otherwise be negative, count as less
// than 0x20 and be replaced too.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

class FileManagerTest : public test::ContentTest {
protected:
    // Has to run before the first use of Files(). It is a helper rather than part of SetUp because
    // some tests need a different streaming folder. A failed assertion here leaves only the
    // helper, not the calling test.
    void WithBuiltIn() {
        ZipWriter::WriteFile(_streaming / "cdn.qlassets",
                             {{"cdn/avatar/5.zip", "avatar five"}, {"cdn/text.txt", "hello"}});
        ASSERT_TRUE(BindFileManager());
    }
};

TEST_F(FileManagerTest, SchemesResolveInOrder) {
    WithBuiltIn();
    struct Case {
        std::string path;
        FileProtocol protocol;
        std::string resolved;
    };
    const std::vector<Case> cases = {
        {"cache:///cdn/furni/12.zip", FileProtocol::None,
         (fs::path(_cache.Path()) / "cdn/furni/12.zip").string()},
        {"persistent:///x", FileProtocol::None, (fs::path(_persistent.Path()) / "x").string()},
        {"builtin:///cdn/avatar/5.zip", FileProtocol::Builtin, "cdn/avatar/5.zip"},
        {"file:///a/b", FileProtocol::None, "a/b"},
        {"file:////abs/path", FileProtocol::None, "/abs/path"},
        {"/var/data/x.bin", FileProtocol::None, "/var/data/x.bin"},
        {"Cache:///cdn/x", FileProtocol::None, "Cache:///cdn/x"},
    };
    for (const auto& c : cases) {
        auto [protocol, resolved] = FileManager::ParsePath(c.path);
        EXPECT_EQ(protocol, c.protocol) << c.path;
        EXPECT_EQ(resolved, c.resolved) << c.path;
    }
    EXPECT_EQ(Files().GetFullPath("builtin:///cdn/avatar/5.zip"), "cdn/avatar/5.zip");
}

TEST_F(FileManagerTest, KeyDerivedPathsCannotLeaveTheirRoot) {
    WithBuiltIn();
    for (const std::string path : {"cache:////etc/passwd", "cache:///cdn/../../x", "persistent:///../x",
                                   "persistent:////tmp/x", "cache:///a/../../b"}) {
        EXPECT_THROW(FileManager::ParsePath(path), base::ArgumentException) << path;
        EXPECT_THROW(Files().Create(path), base::ArgumentException) << path;
    }
    // Paths with the file scheme have no root to stay under, so the same climb is accepted here.
    EXPECT_EQ(FileManager::ParsePath("file:///../x").second, "../x");
    EXPECT_EQ(FileManager::ParsePath("cache:///a..b/c").second,
              (fs::path(_cache.Path()) / "a..b/c").string());
}

TEST_F(FileManagerTest, ControlCharactersInKeyDerivedPathsAreRefused) {
    WithBuiltIn();
    // "..\0" passes a check of the whole text, but the system cuts the name
    // at the NUL and opens the root's parent.
    TempDirectory::WriteText(_cache.Path().parent_path() / "beside-the-cache", "outside");
    using namespace std::string_literals;
    // The s suffix keeps the bytes after an embedded NUL; a plain literal converted to a string
    // would end there and test a different path.
    for (const std::string& path :
         {"cache:///..\0"s, "cache:///..\0/beside-the-cache"s, "persistent:///..\0"s, "cache:///a\0b"s,
          "cache:///cdn/\n.zip"s, "persistent:///x\x1b[31m"s, "cache:///x\x7f"s, "cache:///\t"s}) {
        EXPECT_THROW(FileManager::ParsePath(path), base::ArgumentException) << Printable(path);
        EXPECT_THROW(Files().ReadAllBytes(path), base::ArgumentException) << Printable(path);
        EXPECT_THROW(Files().OpenRead(path), base::ArgumentException) << Printable(path);
        EXPECT_THROW(Files().Create(path), base::ArgumentException) << Printable(path);
        // Even the existence check throws for such a path rather than answering false.
        EXPECT_THROW(Files().DoesExist(path), base::ArgumentException) << Printable(path);
    }
    try {
        FileManager::ParsePath("cache:///..\0"s);
        FAIL();
    } catch (const base::ArgumentException& e) {
        // The message shows '?' in place of the NUL, so the text is not cut short where it is
        // printed.
        EXPECT_EQ(e.Message(), "Path holds a control character: cache:///..?");
    }
    // Bytes at and above 0x80 are ordinary name bytes (UTF-8).
    EXPECT_EQ(FileManager::ParsePath("cache:///caf\xc3\xa9").second,
              (fs::path(_cache.Path()) / "caf\xc3\xa9").string());
}

TEST_F(FileManagerTest, BuiltinPathsAreReadOnlyArchiveEntries) {
    WithBuiltIn();
    EXPECT_EQ(Str(Files().ReadAllBytes("builtin:///cdn/avatar/5.zip")), "avatar five");
    EXPECT_EQ(Files().ReadAllText("builtin:///cdn/text.txt"), "hello");
    // Offset 1 and count 3 take "ell" out of "hello".
    EXPECT_EQ(Str(Files().ReadBytes("builtin:///cdn/text.txt", 1, 3)), "ell");
    // For builtin paths the check says yes without regard to the archive's contents, so only the
    // read below reveals that the entry is missing.
    EXPECT_TRUE(Files().DoesExist("builtin:///missing"));
    try {
        Files().ReadAllBytes("builtin:///missing");
        FAIL();
    } catch (const base::FileNotFoundException& e) {
        EXPECT_EQ(e.Message(), "missing");
    }
    // Checks the type and, unless the expected message is empty, the exact text. A call that does
    // not throw is reported with that message.
    auto expectNotSupported = [](auto&& f, const std::string& message) {
        try {
            f();
            FAIL() << message;
        } catch (const base::NotSupportedException& e) {
            if (!message.empty()) {
                EXPECT_EQ(e.Message(), message);
            }
        }
    };
    expectNotSupported([&] { Files().Create("builtin:///x"); }, "Cannot create builtin files");
    expectNotSupported([&] { Files().Delete("builtin:///x"); }, "Cannot delete builtin files");
    expectNotSupported([&] { Files().GetFileSize("builtin:///x"); }, "");
}

TEST_F(FileManagerTest, DiskFilesCreateReadSizeAndDelete) {
    WithBuiltIn();
    {
        // Create also makes the missing parent folders. The stream is closed at the end of the
        // block, which flushes the ten bytes before the size is read.
        auto out = Files().Create("cache:///deep/er/file.bin");
        *out << "0123456789";
    }
    EXPECT_TRUE(Files().DoesExist("cache:///deep/er/file.bin"));
    EXPECT_EQ(Files().GetFileSize("cache:///deep/er/file.bin"), 10);
    // An empty path has size 0 and is not an error, while a missing file throws.
    EXPECT_EQ(Files().GetFileSize(""), 0);
    EXPECT_EQ(Files().ReadAllText("cache:///deep/er/file.bin"), "0123456789");
    EXPECT_THROW(Files().GetFileSize("cache:///none"), base::FileNotFoundException);
    EXPECT_THROW(Files().ReadAllBytes("cache:///none"), base::FileNotFoundException);
    // Deleting is idempotent: neither a file already gone nor a missing parent folder raises an
    // error.
    Files().Delete("cache:///deep/er/file.bin");
    Files().Delete("cache:///deep/er/file.bin");
    Files().Delete("cache:///no/such/dir/file");
    EXPECT_FALSE(Files().DoesExist("cache:///deep/er/file.bin"));
}

TEST_F(FileManagerTest, ReadsRefuseAnythingButARegularFile) {
    WithBuiltIn();
    // A directory reports a size of 2^63-1 to seekg/tellg on ext4; a FIFO
    // with no writer would block the open itself.
    fs::create_directories(_cache.Path() / "folder");
    // If a read opened the pipe, the test would hang instead of failing, since no writer ever
    // comes.
    ASSERT_EQ(::mkfifo((_cache.Path() / "pipe").c_str(), 0600), 0);
    // The list also holds the cache root itself, a folder given by its plain disk path and a
    // device, so the rule covers paths without a scheme too.
    const std::vector<std::string> paths = {"cache:///folder", "cache:///", "cache:///pipe",
                                            (_cache.Path() / "folder").string(), "/dev/null"};
    for (const std::string& path : paths) {
        // The error names the resolved disk path rather than the scheme path the caller passed.
        const std::string disk = FileManager::ParsePath(path).second;
        try {
            Files().ReadAllBytes(path);
            ADD_FAILURE() << path;
        } catch (const base::IOException& e) {
            EXPECT_EQ(e.Message(), "'" + disk + "' is not a regular file.") << path;
        }
        EXPECT_THROW(Files().ReadAllText(path), base::IOException) << path;
        EXPECT_THROW(Files().OpenRead(path), base::IOException) << path;
        EXPECT_THROW(Files().ReadBytes(path, 0, 1), base::IOException) << path;
    }
}

TEST_F(FileManagerTest, NamesTheSystemRefusesFailWithTheFileManagersErrors) {
    WithBuiltIn();
    // Found by fuzzing: one name of 256 bytes, one more than a name may
    // have, so every call on it fails with ENAMETOOLONG; GetFileSize asked
    // std::filesystem::exists again and its filesystem_error escaped.
    const std::string name = "\xf7" + std::string(7, '\xff') + std::string(8, 'V') + "%T" +
                             std::string(26, 'V') + "." + std::string(6, 'V') + "N2ql4base15SystemExc" +
                             std::string(185, '\xff');
    // The pieces add up to 1 + 7 + 8 + 2 + 26 + 1 + 6 + 20 + 185 = 256. The check guards against
    // an edit that shortens the name to 255 bytes, which the system would accept.
    ASSERT_EQ(name.size(), 256u);
    // The bytes from 0x80 up pass the control character check, so the name really reaches the
    // system calls. The second path adds a parent folder that does not exist at first.
    for (const std::string& path : {"persistent:///" + name, "cache:///dir/" + name}) {
        EXPECT_THROW(Files().GetFileSize(path), base::IOException) << path;
        EXPECT_THROW(Files().ReadAllBytes(path), base::IOException) << path;
        EXPECT_THROW(Files().ReadBytes(path, 0, 1), base::IOException) << path;
        EXPECT_THROW(Files().OpenRead(path), base::IOException) << path;
        EXPECT_THROW(Files().Create(path), base::IOException) << path;
        // These two calls report no error for such a name: it simply does not exist, and there is
        // nothing to delete.
        EXPECT_FALSE(Files().DoesExist(path)) << path;
        EXPECT_NO_THROW(Files().Delete(path)) << path;
    }
}

TEST_F(FileManagerTest, WholeFileReadsAreCappedBeforeAllocating) {
    WithBuiltIn();
    // Sparse: a file one byte over the cap costs no disk.
    const fs::path big = _cache.Path() / "big.bin";
    // resize_file only works on a file that exists, so an empty one is made first.
    TempDirectory::WriteText(big, "");
    // The size becomes 1073741824 + 1 bytes. The later read of 3 bytes at offset 1073741822
    // therefore ends exactly at the end of the file, beyond the cap for whole reads, and gets
    // zeros from the hole.
    fs::resize_file(big, static_cast<uintmax_t>(FileManager::MaxReadAllBytes) + 1);
    try {
        Files().ReadAllBytes("cache:///big.bin");
        FAIL();
    } catch (const base::IOException& e) {
        // The message states the limit, not the actual size of the file.
        EXPECT_EQ(e.Message(), "File '" + big.string() + "' is larger than 1073741824 bytes.");
    }
    // Streams are not held in memory, so they open it.
    EXPECT_EQ(Files().ReadBytes("cache:///big.bin", static_cast<int>(FileManager::MaxReadAllBytes - 2), 3),
              (std::vector<uint8_t>{0, 0, 0}));

    TempDirectory::WriteText(_cache.Path() / "empty.bin", "");
    // An empty file is a valid result with no bytes, not a failed read.
    EXPECT_TRUE(Files().ReadAllBytes("cache:///empty.bin").empty());
}

TEST_F(FileManagerTest, SymbolicLinksBeneathARootAreNotFollowed) {
    WithBuiltIn();
    TempDirectory outside;
    TempDirectory::WriteText(outside.Path() / "secret", "do not read");
    fs::create_directory_symlink(outside.Path(), _cache.Path() / "link");
    fs::create_symlink(outside.Path() / "secret", _cache.Path() / "file-link");
    // The target of this link does not exist, so a Create that followed the link would make a new
    // file outside the root.
    fs::create_symlink(outside.Path() / "planted", _persistent.Path() / "dangling");
    fs::create_directories(_persistent.Path() / "deep/er");
    // This link sits two real folders deep, so checking only the first or the last part of a path
    // would miss it.
    fs::create_directory_symlink(outside.Path(), _persistent.Path() / "deep/er/up");
    // Even a link that stays inside is refused: what it names can change
    // between the check and the open.
    TempDirectory::WriteText(_cache.Path() / "inside.txt", "inside");
    fs::create_symlink(_cache.Path() / "inside.txt", _cache.Path() / "inside-link");

    // Looks for "symbolic link" in the message as well as the type, because an ordinary lack of
    // permission could raise the same exception.
    const auto expectRefused = [](auto&& call, const std::string& path) {
        try {
            call();
            ADD_FAILURE() << path << " was opened";
        } catch (const base::UnauthorizedAccessException& e) {
            EXPECT_NE(e.Message().find("symbolic link"), std::string::npos) << e.Message();
        }
    };
    for (const std::string path :
         {"cache:///link/secret", "cache:///file-link", "persistent:///deep/er/up/secret",
          "cache:///inside-link", "persistent:///dangling"}) {
        expectRefused([&] { Files().ReadAllBytes(path); }, path);
        expectRefused([&] { Files().ReadAllText(path); }, path);
        expectRefused([&] { Files().OpenRead(path); }, path);
        expectRefused([&] { Files().ReadBytes(path, 0, 1); }, path);
    }
    // Two of these need something made behind the link, a file or a chain of new folders, so the
    // refusal has to come before any folder is created.
    for (const std::string path :
         {"cache:///link/written", "cache:///link/new/dir/written", "cache:///file-link",
          "persistent:///dangling", "persistent:///deep/er/up/written"}) {
        expectRefused([&] { Files().Create(path); }, path);
    }
    // Opening a file for writing usually empties it, so the content is checked as well as the
    // exception.
    EXPECT_EQ(TempDirectory::ReadText(outside.Path() / "secret"), "do not read")
        << "truncated through a link";
    EXPECT_FALSE(fs::exists(outside.Path() / "written"));
    EXPECT_FALSE(fs::exists(outside.Path() / "new"));
    EXPECT_FALSE(fs::exists(outside.Path() / "planted"));

    // Plain names beside the links still work.
    {
        // The block closes the stream, so the text is on disk before it is read back.
        auto out = Files().Create("cache:///real/dir/file.txt");
        *out << "kept";
    }
    EXPECT_EQ(Files().ReadAllText("cache:///real/dir/file.txt"), "kept");
    EXPECT_EQ(Files().ReadAllText("cache:///inside.txt"), "inside");
    // Paths outside the roots are the caller's to choose, links and all.
    EXPECT_EQ(Files().ReadAllText("file:///" + (_cache.Path() / "link/secret").string()), "do not read");
}

TEST_F(FileManagerTest, CopyAndDeleteBeneathARootDoNotFollowLinks) {
    WithBuiltIn();
    TempDirectory outside;
    TempDirectory::WriteText(outside.Path() / "secret", "do not touch");
    fs::create_directory_symlink(outside.Path(), _cache.Path() / "link");
    fs::create_symlink(outside.Path() / "secret", _cache.Path() / "file-link");
    TempDirectory::WriteText(_cache.Path() / "a.txt", "copied");

    // Overwriting is allowed in these calls, so the refusal cannot be put down to a target that
    // already exists.
    EXPECT_THROW(Files().Copy("cache:///a.txt", "cache:///link/copied", true),
                 base::UnauthorizedAccessException);
    EXPECT_THROW(Files().Copy("cache:///a.txt", "cache:///file-link", true),
                 base::UnauthorizedAccessException);
    // The source is an archive entry this time, and the target is held to the same rule.
    EXPECT_THROW(Files().Copy("builtin:///cdn/text.txt", "cache:///link/entry", true),
                 base::UnauthorizedAccessException);
    // Here the link is on the source side, and the target must not be created either.
    EXPECT_THROW(Files().Copy("cache:///link/secret", "cache:///stolen", false),
                 base::UnauthorizedAccessException);
    EXPECT_FALSE(fs::exists(outside.Path() / "copied"));
    EXPECT_FALSE(fs::exists(outside.Path() / "entry"));
    EXPECT_FALSE(fs::exists(_cache.Path() / "stolen"));

    // Deleting through a linked folder is passed over without an exception, and the file behind
    // the link stays.
    Files().Delete("cache:///link/secret");
    EXPECT_TRUE(fs::exists(outside.Path() / "secret")) << "deleted through a link";
    // When the link is the last part of the path, the link itself is removed and its target is
    // left alone.
    Files().Delete("cache:///file-link");
    // symlink_status looks at the link rather than at what it points to, so a link left behind
    // would be noticed even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(_cache.Path() / "file-link"))) << "the link itself goes";
    EXPECT_EQ(TempDirectory::ReadText(outside.Path() / "secret"), "do not touch");

    // A copy onto itself keeps the file rather than emptying it first.
    EXPECT_THROW(Files().Copy("cache:///a.txt", "cache:///a.txt", true), base::IOException);
    EXPECT_EQ(TempDirectory::ReadText(_cache.Path() / "a.txt"), "copied");
    // A folder is not a source.
    fs::create_directories(_cache.Path() / "folder");
    // Copy reports a folder as a missing source, whereas the read calls say that it is not a
    // regular file.
    EXPECT_THROW(Files().Copy("cache:///folder", "cache:///b.txt", true), base::FileNotFoundException);
}

TEST_F(FileManagerTest, ShortReadNamesCountPathAndBytesRead) {
    WithBuiltIn();
    TempDirectory::WriteText(_cache / "f.bin", std::string(50, 'a'));
    try {
        // The file has 50 bytes, so from offset 40 only 10 of the 100 requested remain. The
        // message names the path as the caller gave it, not the disk path.
        Files().ReadBytes("cache:///f.bin", 40, 100);
        FAIL();
    } catch (const base::InvalidDataException& e) {
        EXPECT_EQ(e.Message(), "Could not read 100 from file at cache:///f.bin, read 10 instead.");
    }
}

TEST_F(FileManagerTest, CopyFromBuiltinReadsTheArchiveEntry) {
    WithBuiltIn();
    // A disk file that carries the entry's name must not be what is copied.
    TempDirectory::WriteText("cdn/text.txt", "decoy");
    // The entry name "cdn/text.txt" is also a valid path relative to the working directory, where
    // the decoy lies; opening it as a disk file would copy the wrong text.
    Files().Copy("builtin:///cdn/text.txt", "cache:///copies/text.txt", false);
    std::error_code ec;
    // The decoy is removed before the checks, so a failing one does not leave it behind. The error
    // code keeps the cleanup itself from throwing.
    fs::remove_all("cdn", ec);
    EXPECT_EQ(Files().ReadAllText("cache:///copies/text.txt"), "hello");
    // The target now exists, so a copy that may not overwrite fails for an archive source just as
    // it does between disk paths.
    EXPECT_THROW(Files().Copy("builtin:///cdn/text.txt", "cache:///copies/text.txt", false),
                 base::IOException);
    Files().Copy("builtin:///cdn/avatar/5.zip", "cache:///copies/text.txt", true);
    EXPECT_EQ(Files().ReadAllText("cache:///copies/text.txt"), "avatar five");
}

TEST_F(FileManagerTest, CopyBetweenDiskPaths) {
    WithBuiltIn();
    try {
        Files().Copy("cache:///nothing", "cache:///b", false);
        FAIL();
    } catch (const base::FileNotFoundException& e) {
        EXPECT_EQ(e.Message(), "File at the source path has to exist");
    }
    TempDirectory::WriteText(_cache / "a.txt", "one");
    // The folder "sub" does not exist yet and is made by the copy.
    Files().Copy("cache:///a.txt", "persistent:///sub/b.txt", false);
    EXPECT_EQ(TempDirectory::ReadText(_persistent / "sub/b.txt"), "one");
    // The source changes in between, so the final read can tell a real overwrite from the first
    // copy left in place.
    TempDirectory::WriteText(_cache / "a.txt", "two");
    EXPECT_THROW(Files().Copy("cache:///a.txt", "persistent:///sub/b.txt", false), base::IOException);
    Files().Copy("cache:///a.txt", "persistent:///sub/b.txt", true);
    EXPECT_EQ(TempDirectory::ReadText(_persistent / "sub/b.txt"), "two");
}

TEST_F(FileManagerTest, ClearCacheRemovesSubdirectoriesAndKeepsFiles) {
    WithBuiltIn();
    // This file lies two levels down, so the clearing has to remove folders with all that is in
    // them.
    TempDirectory::WriteText(_cache / "cdn/a/1.zip", "1");
    TempDirectory::WriteText(_cache / "http/x", "2");
    TempDirectory::WriteText(_cache / "keep.txt", "3");
    Files().ClearCache();
    EXPECT_FALSE(fs::exists(_cache / "cdn"));
    EXPECT_FALSE(fs::exists(_cache / "http"));
    EXPECT_TRUE(fs::exists(_cache / "keep.txt"));
}

TEST_F(FileManagerTest, MatchFilesWithWildcard) {
    WithBuiltIn();
    for (const char* name : {"a1.zip", "a22.zip", "b.zip", "a.txt"})
        TempDirectory::WriteText(_cache.Path() / "m" / name, "x");
    // The pattern is matched on both sides of the star: "b.zip" fails at the start and "a.txt" at
    // the end. Results come in no promised order, so they are sorted before the comparison.
    auto matches = Files().MatchFiles("cache:///m/a*.zip");
    std::sort(matches.begin(), matches.end());
    // The matches are resolved disk paths and no longer carry the scheme.
    EXPECT_EQ(matches, (std::vector<std::string>{_cache / "m/a1.zip", _cache / "m/a22.zip"}));
    // A folder that does not exist gives no matches rather than an error.
    EXPECT_TRUE(Files().MatchFiles("cache:///none/*").empty());
}

TEST_F(FileManagerTest, AbsentBuiltInArchiveIsOneWarningAndTheLoadSucceeds) {
    // Has to exist before the bind, or the messages logged during the load would be missed.
    engine::LogRecorder log;
    EXPECT_TRUE(BindFileManager());
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());
    const auto warnings = log.Messages(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no built-in content archive at " + std::string(_streaming / "cdn.qlassets")),
              std::string::npos);
    // No archive path is recorded although the load succeeded, so a builtin read fails on the
    // missing path before any entry is looked up.
    EXPECT_FALSE(Files().BuiltInPath());
    EXPECT_THROW(Files().ReadAllBytes("builtin:///cdn/text.txt"), base::ArgumentNullException);
}

TEST_F(FileManagerTest, BuiltInArchiveIsCopiedWhenNotAPlainFileInStreamingAssets) {
    // Something that cannot be opened as a plain file: the load step copies
    // from there, fails three times and fails the load with its own text.
    fs::create_directories(_streaming / "cdn.qlassets");
    engine::LogRecorder log;
    EXPECT_FALSE(BindFileManager());
    // Three errors come from the failed copy attempts and the fourth from the load step that gives
    // up.
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 4u);
    // The final text wraps the error of the copy step inside that of the load step, so both are
    // visible in one message.
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "FileManager.BuiltIn: Failed to load built-in assets: FileNotFoundException:\n"
                             "FileManager.CopyBuiltInAsync: Failed to copy built-in assets"));
    // A failed load leaves the same state as an absent archive: no path, and builtin reads that
    // throw.
    EXPECT_FALSE(Files().BuiltInPath());
    EXPECT_THROW(Files().ReadAllBytes("builtin:///cdn/text.txt"), base::ArgumentNullException);
    // Disk paths still work after a failed built-in step.
    EXPECT_FALSE(Files().DoesExist("cache:///x"));
}

}  // namespace
}  // namespace ql
