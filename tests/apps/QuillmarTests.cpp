/*
 * Runs the built client as a child process and checks what a user can observe: its exit code, its
 * two output streams and the files it leaves behind. The fixture gives each test its own temporary
 * folders and passes them through environment variables, so clients started one after another in a
 * test share settings and stored logins. Most tests bound a run with --frames and read the files
 * after Wait; those that signal a client or start a rival first wait for "modules loaded". The
 * last tests add a loopback main server that outlives both runs, so its request counts show what
 * the second run reused.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/apps/ClientProcess.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::ClientProcess;

// A file that cannot be opened gives an empty string rather than an error. A check that some text
// is present then fails as it should, but a check that text is absent would pass, so pair the
// latter with one that proves the file was read.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The error code makes a missing folder yield an empty result instead of an exception. The paths
// come in no particular order, so callers check the size before they use an index.
std::vector<fs::path> Matching(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    std::error_code ec;
    // rfind with position 0 can match only at the start of the name, which makes it a prefix test.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(e.path());
    return found;
}

// The built client, run as a user would from a terminal, with its folders
// in a temporary home.
class QuillmarTest : public ::testing::Test {
protected:
    // HOME lies in the temporary folder as well, so even the fallback folders below ~ would not
    // touch the real home of whoever runs the tests.
    std::map<std::string, std::string> Environment() const {
        return {{"HOME", (dir.Path() / "home").string()},
                {"XDG_DATA_HOME", (dir.Path() / "data").string()},
                {"XDG_CACHE_HOME", (dir.Path() / "cache").string()}};
    }
    // Leaving out the environment selects Environment(), while an empty map is passed on as it is.
    // The optional keeps these two apart, and the test without a home depends on that.
    std::unique_ptr<ClientProcess> Start(std::vector<std::string> arguments,
                                         std::optional<std::map<std::string, std::string>> environment = {}) {
        ClientProcess::Options options;
        options.arguments = std::move(arguments);
        options.environment = environment ? *environment : Environment();
        return std::make_unique<ClientProcess>(QL_QUILLMAR_EXE, dir.Path(), std::move(options));
    }
    // The client appends "quillmar" to XDG_DATA_HOME by itself, so this path has to stay in step
    // with Environment().
    fs::path DataFolder() const { return dir.Path() / "data" / "quillmar"; }
    fs::path SettingsFile() const { return DataFolder() / "PlayerPrefs.json"; }
    // The folder is created first because an ofstream does not create parents. The unnamed stream
    // is closed at the end of its statement, so the text is in the file before a client starts.
    void WriteSettings(const std::string& text) {
        fs::create_directories(DataFolder());
        std::ofstream(SettingsFile(), std::ios::binary) << text;
    }

    test::TempDirectory dir;
};

TEST_F(QuillmarTest, HelpListsTheOptionsTheFoldersAndHowToStop) {
    auto client = Start({"--help"});
    EXPECT_EQ(client->Wait(), 0);
    const std::string out = client->Stdout();
    for (const char* expected :
         {"--frames N", "--frames=N", "--environments FILE", "--deep-link URL", "--screenshot FILE",
          "XDG_RUNTIME_DIR", "until it is interrupted", "XDG_DATA_HOME", "XDG_CACHE_HOME",
          "~/.local/share/quillmar", "~/.cache/quillmar"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected;
}

// Exit code 2 stands for a usage error, as opposed to 1 for a failure at start-up.
TEST_F(QuillmarTest, AWrongCommandLineSaysWhatIsWrongAndExitsTwo) {
    // Both spellings, "--frames abc" and "--frames=abc", must give the same message. An empty
    // value counts as a bad number, whereas an absent one is reported as missing. The 23-digit
    // number is beyond 64 bits and must be refused, not wrapped round.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--frames", "abc"}, "--frames: 'abc' is not a whole number of frames"},
        {{"--frames=abc"}, "--frames: 'abc' is not a whole number of frames"},
        {{"--frames", ""}, "--frames: '' is not a whole number of frames"},
        {{"--frames", "-1"}, "--frames: '-1' is not a whole number of frames"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "99999999999999999999999"}, "--frames: '99999999999999999999999' is too large"},
        {{"--environments"}, "--environments needs a value"},
        {{"--bogus"}, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        auto client = Start(c.arguments);
        EXPECT_EQ(client->Wait(), 2) << c.message;
        EXPECT_NE(client->Stderr().find(std::string("quillmar: ") + c.message), std::string::npos)
            << client->Stderr();
    }
}

TEST_F(QuillmarTest, RunsTheFramesAskedAndKeepsItsFoldersPrivateAndLogsOneLinePerEvent) {
    // A data folder an earlier version left open to everyone.
    fs::create_directories(DataFolder());
    ::chmod(DataFolder().c_str(), 0755);
    auto client = Start({"--frames=40"});
    ASSERT_EQ(client->Wait(), 0) << client->Stderr();
    struct stat info {};
    ASSERT_EQ(::stat(DataFolder().c_str(), &info), 0);
    // The mask drops the file type bits of st_mode. The folder began as 0755, set by chmod because
    // the umask affects what create_directories gives, so 0700 proves that the client tightened an
    // existing folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "cache" / "quillmar"));
    EXPECT_TRUE(fs::is_regular_file(SettingsFile()));
    EXPECT_NE(client->Stdout().find("stopping after 40 frames"), std::string::npos);
    // INFO and WARN carry a trailing space to fill the five columns of ERROR, so two spaces follow
    // them in a log line. regex_match must cover the whole line, so stray text before the
    // timestamp fails too.
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (INFO |WARN |ERROR) .*)");
    std::istringstream lines(client->Stdout() + client->Stderr());
    int count = 0;
    for (std::string text; std::getline(lines, text); ++count)
        EXPECT_TRUE(std::regex_match(text, line)) << text;
    // Without this the loop above would pass on empty output.
    EXPECT_GT(count, 5);
    // Nothing complains, and the built-in archive beside the executable
    // answers with both descriptor tables.
    EXPECT_EQ(client->Stderr().find("ERROR"), std::string::npos) << client->Stderr();
    EXPECT_EQ(client->Stderr().find("no built-in content archive"), std::string::npos) << client->Stderr();
    const std::string all = client->Stdout() + client->Stderr();
    EXPECT_NE(
        all.find("RegistrationDescriptorManager.LoadBuiltInTable.avatar_items: Loaded Builtin  (count=34)"),
        std::string::npos)
        << all;
    EXPECT_NE(all.find("RegistrationDescriptorManager.LoadBuiltInTable.emotes: Loaded Builtin  (count=12)"),
              std::string::npos);
}

TEST_F(QuillmarTest, StoppingWhileTheStartUpStillRunsIsNoError) {
    // One frame has to end before the start-up does; the message expected below appears only in
    // that case.
    auto client = Start({"--frames", "1"});
    ASSERT_EQ(client->Wait(), 0) << client->Stderr();
    EXPECT_NE(client->Stdout().find("(start-up still running)"), std::string::npos) << client->Stdout();
    EXPECT_EQ(client->Stderr().find("ERROR"), std::string::npos) << client->Stderr();
}

TEST_F(QuillmarTest, StartUpErrorsNameThePathAndTheReasonAndExitOne) {
    fs::create_directories(dir.Path() / "inputs");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // client that opened it without looking at its type first could hang.
    const auto fifo = dir.Path() / "inputs" / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto large = dir.Path() / "inputs" / "large.json";
    // 2 MiB of spaces is 2048 KiB, twice the 1024 KiB limit named in the expected message.
    std::ofstream(large) << std::string(2 * 1024 * 1024, ' ');
    const auto file = dir.Path() / "inputs" / "plain-file";
    std::ofstream(file) << "x";
    auto underFile = Environment();
    // A folder below a plain file cannot be created by anyone, root included, so this case does
    // not depend on which user runs the tests.
    underFile["XDG_DATA_HOME"] = (file / "below").string();
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string message;
    } cases[] = {
        {{"--environments", fifo.string()}, Environment(), fifo.string() + ": is not a regular file"},
        {{"--environments", "/dev/zero"}, Environment(), "/dev/zero: is not a regular file"},
        {{"--environments", large.string()}, Environment(), large.string() + ": it is larger than 1024 KiB"},
        {{"--environments", (dir.Path() / "none.json").string()},
         Environment(),
         (dir.Path() / "none.json").string() + ": no such file or folder"},
        {{"--frames", "1"},
         underFile,
         "cannot create the data folder " + (file / "below" / "quillmar").string() +
             ": a part of the path is not a directory"},
    };
    for (const auto& c : cases) {
        auto client = Start(c.arguments, c.environment);
        // The limit turns a client stuck on the FIFO or on the endless /dev/zero into a failure
        // instead of a hung test run.
        EXPECT_EQ(client->Wait(std::chrono::seconds(30)), 1) << c.message;
        const std::string err = client->Stderr();
        // The prefix and the message are looked for separately, so other text may stand between
        // them.
        EXPECT_NE(err.find("quillmar: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(QuillmarTest, StopSignalsSaveTheSettingsAndExitWithTheSignalsCode) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Settings left by the previous signal would satisfy the check below even if this client
        // saved nothing.
        fs::remove_all(dir.Path() / "data");
        auto client = Start({});
        ASSERT_TRUE(client->WaitForOutput("modules loaded")) << client->Stdout() << client->Stderr();
        client->Signal(signal);
        // SIGINT is 2, so 130 is expected; SIGTERM (15) gives 143 and SIGHUP (1) gives 129. Wait
        // also reports 128 plus the number for a process killed outright, as the save loop test
        // shows with SIGKILL. The code alone therefore does not prove an orderly stop; the saved
        // settings and the log text below do.
        EXPECT_EQ(client->Wait(std::chrono::seconds(30)), 128 + signal) << signal;
        EXPECT_NE(ReadFile(SettingsFile()).find("Quillmar.RemoteEnvironment"), std::string::npos) << signal;
        EXPECT_NE(client->Stdout().find(std::string(" on SIG")), std::string::npos) << client->Stdout();
    }
}

TEST_F(QuillmarTest, ASecondClientOnTheSameDataFolderIsRefused) {
    auto first = Start({});
    ASSERT_TRUE(first->WaitForOutput("modules loaded")) << first->Stderr();
    // The frame limit lets this client end by itself should it wrongly be let in.
    auto second = Start({"--frames", "1"});
    EXPECT_EQ(second->Wait(), 1);
    EXPECT_NE(second->Stderr().find("quillmar: another client is running on " + DataFolder().string()),
              std::string::npos)
        << second->Stderr();
    first->Signal(SIGTERM);
    EXPECT_EQ(first->Wait(), 128 + SIGTERM);
    // Once the first client has ended, the folder must be free again without any cleaning up by
    // hand.
    auto third = Start({"--frames", "1"});
    EXPECT_EQ(third->Wait(), 0) << third->Stderr();
}

TEST_F(QuillmarTest, AClosedStandardOutputDoesNotKillTheClient) {
    // The options are filled in here because Start has no parameter for closedStdout.
    ClientProcess::Options options;
    options.arguments = {"--frames", "5"};
    options.environment = Environment();
    options.closedStdout = true;
    ClientProcess client(QL_QUILLMAR_EXE, dir.Path(), options);
    EXPECT_EQ(client.Wait(), 0) << client.Stderr();
}

TEST_F(QuillmarTest, DamagedSettingsAreKeptAsideAndTheRunStartsFresh) {
    // The JSON breaks off inside its first entry, so it cannot be parsed. The key doubles as a
    // marker that is searched for in the output.
    WriteSettings("{\"format\": 1, \"entries\": [{\"key\": \"old-plain-token\"");
    auto client = Start({"--frames", "2"});
    EXPECT_EQ(client->Wait(), 0) << client->Stderr();
    const auto copies = Matching(DataFolder(), "PlayerPrefs.json.corrupt-");
    ASSERT_EQ(copies.size(), 1u);
    // The copy must hold the damaged text byte for byte, so that nothing the user had is lost.
    EXPECT_EQ(ReadFile(copies[0]), "{\"format\": 1, \"entries\": [{\"key\": \"old-plain-token\"");
    EXPECT_NE(client->Stderr().find(copies[0].string()), std::string::npos) << client->Stderr();
    // A parse error that quoted the offending text would put a stored value into the log.
    EXPECT_EQ((client->Stdout() + client->Stderr()).find("old-plain-token"), std::string::npos);
    EXPECT_NE(ReadFile(SettingsFile()).find("Quillmar.RemoteEnvironment"), std::string::npos);
}

TEST_F(QuillmarTest, SettingsTheUserMayNotReadAreLeftUntouched) {
    const std::string text = R"({"format": 1, "entries": []})";
    WriteSettings(text);
    ::chmod(SettingsFile().c_str(), 0);
    ClientProcess::Options options;
    options.arguments = {"--frames", "2"};
    options.environment = Environment();
    // Root ignores permission bits, so mode 0 alone would not make the file unreadable. For other
    // users the chmod above is enough.
    if (::geteuid() == 0) {
        // Root reads any file: run as an ordinary user who owns the folders.
        constexpr uid_t kNobody = 65534;
        ::chmod(dir.Path().c_str(), 0755);
        // The other user has to own the folders to work in them, and the file so that its mode 0
        // is what denies the read. The temporary folder itself is only opened for passing through.
        for (const auto& folder : {dir.Path() / "data", DataFolder()})
            ::chown(folder.c_str(), kNobody, kNobody);
        ::chown(SettingsFile().c_str(), kNobody, kNobody);
        options.user = kNobody;
        options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
        // The temporary folder still belongs to root, so this user could not create "cache" in it;
        // the data folder is one it can write to.
        options.environment["XDG_CACHE_HOME"] = (dir.Path() / "data").string();
    }
    ClientProcess client(QL_QUILLMAR_EXE, dir.Path(), options);
    EXPECT_EQ(client.Wait(), 0) << client.Stderr();
    EXPECT_NE(client.Stderr().find("cannot read " + SettingsFile().string() + ": permission denied"),
              std::string::npos)
        << client.Stderr();
    EXPECT_NE(client.Stderr().find("in memory only"), std::string::npos);
    ::chmod(SettingsFile().c_str(), 0600);
    // The mode is restored first, because for an ordinary user ReadFile would otherwise return an
    // empty string and the comparison would fail.
    EXPECT_EQ(ReadFile(SettingsFile()), text);
    // Unreadable is not the same as damaged: no copy may be set aside.
    EXPECT_TRUE(Matching(DataFolder(), "PlayerPrefs.json.corrupt-").empty());
}

TEST_F(QuillmarTest, WithoutAHomeItWarnsThatNothingPersists) {
    // With neither HOME nor the XDG variables the client has no place for its folders, yet the run
    // must still succeed.
    auto client = Start({"--frames", "2"}, std::map<std::string, std::string>{});
    EXPECT_EQ(client->Wait(), 0) << client->Stderr();
    EXPECT_NE(client->Stderr().find("will not persist"), std::string::npos) << client->Stderr();
}

TEST_F(QuillmarTest, ScreenshotWritesTheScreenAsAPngAtTheEnd) {
    const auto file = dir.Path() / "screen.png";
    auto client = Start({"--frames", "2", "--screenshot", file.string()});
    ASSERT_EQ(client->Wait(), 0) << client->Stderr();
    std::ifstream in(file, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type.
    // The width is therefore at offset 16 and the height at 20, and 24 bytes cover both. The
    // letters PNG follow the signature's first byte.
    std::vector<unsigned char> header(24);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header.data()), 24));
    EXPECT_EQ(std::string(header.begin() + 1, header.begin() + 4), "PNG");
    // Width and height, big-endian, in the IHDR chunk.
    auto be = [&](int at) {
        // For the width 1170 the bytes are 00 00 04 92 in hex: 4 * 256 + 146.
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(be(16), 1170);
    EXPECT_EQ(be(20), 2532);

    // A picture that cannot be written is only reported and the run still exits 0, while an empty
    // file name is a usage error found on the command line.
    auto bad = Start({"--frames", "1", "--screenshot", (dir.Path() / "missing" / "x.png").string()});
    EXPECT_EQ(bad->Wait(), 0);
    EXPECT_NE(bad->Stderr().find("the screen could not be written to"), std::string::npos) << bad->Stderr();
    auto empty = Start({"--screenshot="});
    EXPECT_EQ(empty->Wait(), 2);
    EXPECT_NE(empty->Stderr().find("--screenshot needs a file name"), std::string::npos);
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// --server against the loopback main server: a device login and a session
// on the first run, the stored token on the second, the environment's name
// written back, and the token in no output and no plain setting.
TEST_F(QuillmarTest, TheServerOptionSignsInOnceAndThenUsesTheStoredToken) {
    test::MainServer server;
    server.AnswerLoginsWith("5f0000000000000000000007");
    auto first = Start({"--server", server.Url(), "--frames", "120"});
    ASSERT_EQ(first->Wait(), 0) << first->Stderr();
    const std::string out1 = first->Stdout() + first->Stderr();
    for (const char* line : {"Session.Login.LoginDeviceId", "Session.Connecting", "Session.Connected",
                             "Application: signed in as @user-5f0000000000000000000007 (guest account); server "
                             "features: none"})
        EXPECT_NE(out1.find(line), std::string::npos) << line << "\n" << out1;
    // The size is asserted before the index is used, and it shows that the first run logged in
    // exactly once.
    ASSERT_EQ(server.IssuedTokens().size(), 1u);
    const std::string token = server.IssuedTokens()[0];
    const std::string settings = ReadFile(SettingsFile());
    EXPECT_NE(settings.find("\"Loopback\""), std::string::npos) << "the session's environment is written back";
    EXPECT_EQ(settings.find(token), std::string::npos);

    auto second = Start({"--server", server.Url(), "--frames", "120"});
    ASSERT_EQ(second->Wait(), 0) << second->Stderr();
    const std::string out2 = second->Stdout() + second->Stderr();
    EXPECT_NE(out2.find("Session.Connected"), std::string::npos) << out2;
    // The trailing dot makes this cover every kind of login, not just the device login seen in the
    // first run.
    EXPECT_EQ(out2.find("Session.Login."), std::string::npos);
    // The server counts over both runs, so 1 is the first run's login.
    EXPECT_EQ(server.Requests().size(), 1u) << "the second run sends no HTTP request";
    ASSERT_EQ(server.Upgrades().size(), 2u);
    // There is one upgrade per run, so index 1 is the second run's; its token must have come from
    // what the first run stored.
    EXPECT_EQ(server.Upgrades()[1].Parameter("udid"), token);
    for (const auto& out : {out1, out2}) {
        EXPECT_EQ(out.find(token), std::string::npos);
        // Even the parameter's name must be absent, which catches a logged socket address whose
        // token was masked.
        EXPECT_EQ(out.find("udid="), std::string::npos);
    }
}

TEST_F(QuillmarTest, AStoredEnvironmentIsKeptAtStart) {
    // The session's environment is written back; a later start with the
    // configured environments picks it again instead of storing Production.
    test::MainServer server;
    server.AnswerLoginsWith("5f0000000000000000000007");
    auto first = Start({"--server", server.Url(), "--frames", "120"});
    ASSERT_EQ(first->Wait(), 0) << first->Stderr();
    const auto file = dir.Path() / "environments.json";
    // Production comes first and points at port 1, not at the test server. Choosing it by position
    // or by name would therefore leave the session unconnected.
    std::ofstream(file) << R"({"environments": [)"
                        << R"({"name": "Production", "httpUrl": "http://127.0.0.1:1/api", "webSocketUrl": "ws://127.0.0.1:1/socket?"},)"
                        << R"({"name": "Loopback", "httpUrl": ")" << server.HttpUrl() << R"(", "webSocketUrl": ")"
                        << server.SocketUrl() << R"("}]})";
    auto second = Start({"--environments", file.string(), "--frames", "120"});
    ASSERT_EQ(second->Wait(), 0) << second->Stderr();
    const std::string out = second->Stdout() + second->Stderr();
    EXPECT_NE(out.find("remote environment Loopback"), std::string::npos) << out;
    EXPECT_NE(out.find("Session.Connected"), std::string::npos) << out;
    // Still the single request of the first run: the login stored under --server also serves the
    // same environment when it comes from a file.
    EXPECT_EQ(server.Requests().size(), 1u) << "the stored login of that environment";
}

TEST_F(QuillmarTest, AServerOptionThatIsNoHttpUrlIsAUsageError) {
    auto client = Start({"--server", "ftp://127.0.0.1:1"});
    EXPECT_EQ(client->Wait(), 2);
    EXPECT_NE(client->Stderr().find("--server"), std::string::npos);
}

}  // namespace
}  // namespace ql
