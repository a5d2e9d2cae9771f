/*
 * Tests the built client from outside, as real processes, on how deep links reach it. A link can
 * come from the client's own command line or from a later start, which passes it over a Unix
 * socket in the shared runtime folder. The fixture gives each start a home and an output folder,
 * and tests judge the result by exit codes, captured output and the state of the socket and its
 * folder. Helper functions play the other side of the socket: a raw sender, and a listener that is
 * stale or alive.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/apps/ClientProcess.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::ClientProcess;

constexpr const char* kInbox = "quillmar://go.quillmar.example/inbox";

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A socket connected to the path, or -1.
int ConnectTo(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the final zero. A longer path would be cut
    // short, so the test folder's path must stay brief.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A listening socket bound at the path; closing it leaves the file behind.
int ListenAt(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

// Sends the text as a later start would and tells whether it was taken.
bool SendRaw(const fs::path& socket, const std::string& text) {
    const int fd = ConnectTo(socket);
    if (fd < 0)
        return false;
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // With the sending side shut down, the receiver sees the end of the link and can answer.
    // MSG_NOSIGNAL above keeps a peer that closes early from ending the test through SIGPIPE.
    pollfd entry{fd, POLLIN, 0};
    char ack = 0;
    // poll also reports a closed connection as ready, so only one byte actually received counts as
    // taken. A refusal reads 0 bytes or fails.
    const bool taken = ::poll(&entry, 1, 10000) == 1 && ::recv(fd, &ack, 1, 0) == 1;
    ::close(fd);
    return taken;
}

// Two starts of the built client sharing a runtime folder, each with its own
// home unless a test says otherwise.
class LinkIntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mode is set explicitly in the next step because the one given by create_directories
        // depends on the umask.
        fs::create_directories(RuntimeFolder());
        ::chmod(RuntimeFolder().c_str(), 0700);
    }
    std::map<std::string, std::string> Environment(const std::string& home) const {
        return {{"HOME", (dir.Path() / home).string()},
                {"XDG_DATA_HOME", (dir.Path() / home / "data").string()},
                {"XDG_CACHE_HOME", (dir.Path() / home / "cache").string()},
                {"XDG_RUNTIME_DIR", RuntimeFolder().string()}};
    }
    std::unique_ptr<ClientProcess> Start(std::vector<std::string> arguments,
                                         const std::string& home = "first") {
        ClientProcess::Options options;
        options.arguments = std::move(arguments);
        options.environment = Environment(home);
        // The folder must exist before the process opens its output files in it. The counter is
        // raised here once and only read below, so both uses name the same folder.
        fs::create_directories(dir.Path() / ("out-" + std::to_string(++started)));
        return std::make_unique<ClientProcess>(
            QL_QUILLMAR_EXE, dir.Path() / ("out-" + std::to_string(started)), std::move(options));
    }
    std::unique_ptr<ClientProcess> StartRunning() {
        auto client = Start({});
        // Sending to the socket or stopping the client makes sense only after startup, and this
        // text marks that point.
        EXPECT_TRUE(client->WaitForOutput("modules loaded")) << client->Stderr();
        return client;
    }
    void Stop(ClientProcess& client) {
        client.Signal(SIGTERM);
        // 128 + 15 = 143 is what Wait returns for a process ended by SIGTERM.
        EXPECT_EQ(client.Wait(std::chrono::seconds(30)), 128 + SIGTERM) << client.Stderr();
    }
    fs::path RuntimeFolder() const { return dir.Path() / "run"; }
    fs::path Channel() const { return RuntimeFolder() / "quillmar"; }
    fs::path Socket() const { return Channel() / "links.sock"; }

    test::TempDirectory dir;
    int started = 0;
};

TEST_F(LinkIntakeTest, ADeepLinkIsLoggedAndItsCommandScheduled) {
    struct Case {
        std::vector<std::string> arguments;
        // The link as it should appear in the log, without its query.
        std::string activated;  // empty: no link
        std::string command;
    };
    // Of two links on one command line the first is used, and a --deep-link without a value is
    // ignored without an error. The frame limit lets each client end by itself with code 0.
    const Case cases[] = {
        {{"--frames", "30", "--deep-link", kInbox}, kInbox, "Command.Schedule.RouteToInbox"},
        {{"--frames", "30", "--deep-link", "quillmar://go.quillmar.example/feed", "--deep-link", kInbox},
         "quillmar://go.quillmar.example/feed",
         "Command.Schedule.RouteToFeed"},
        {{"--frames", "30", "--deep-link", "https://go.quillmar.example/promo?code=CODE42"},
         "https://go.quillmar.example/promo",
         "Command.Schedule.RedeemPromoCode"},
        {{"--frames", "30", "--deep-link"}, "", ""},
    };
    for (const Case& c : cases) {
        auto client = Start(c.arguments);
        ASSERT_EQ(client->Wait(), 0) << client->Stderr();
        const std::string out = client->Stdout();
        if (c.activated.empty()) {
            EXPECT_EQ(out.find("Activated deep link"), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(Count(out, "Activated deep link: "), 1) << out;
        EXPECT_NE(out.find("INFO  Activated deep link: " + c.activated + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.command), std::string::npos) << out;
        EXPECT_EQ((out + client->Stderr()).find("CODE42"), std::string::npos)
            << "a link's query is never logged";
    }
}

TEST_F(LinkIntakeTest, ALaterStartHandsItsLinkToTheRunningClientAndExits) {
    auto first = StartRunning();
    struct stat info {};
    ASSERT_EQ(::stat(Channel().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(Socket().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    // "first" is the home of the running client. Handing over a link has to work there as well,
    // although a start without a link on the same data is refused below.
    for (const std::string home : {"second", "first"}) {
        auto second = Start({"--deep-link", "https://go.quillmar.example/promo?code=CODE42"}, home);
        EXPECT_EQ(second->Wait(), 0) << second->Stderr();
        EXPECT_NE(second->Stdout().find("the link went to the client already running"), std::string::npos);
    }
    ASSERT_TRUE(first->WaitForOutput("Command.Schedule.RedeemPromoCode"));
    auto without = Start({"--frames", "1"});
    EXPECT_EQ(without->Wait(), 1) << "without a link a second start on the same data is still refused";
    Stop(*first);
    // Read only after the client has ended, so its output is complete. The count of 2 stands for
    // one link from each home.
    const std::string out = first->Stdout();
    EXPECT_EQ(Count(out, "Activated deep link: https://go.quillmar.example/promo\n"), 2) << out;
    EXPECT_EQ(out.find("CODE42"), std::string::npos);
    EXPECT_FALSE(fs::exists(Socket())) << "the socket goes with its client";

    // Home "first" can be used again because the client that held it has stopped.
    auto alone = Start({"--frames", "20", "--deep-link", kInbox});
    EXPECT_EQ(alone->Wait(), 0) << alone->Stderr();
    EXPECT_NE(alone->Stdout().find("Command.Schedule.RouteToInbox"), std::string::npos)
        << "with nobody to take it, the start opens the link itself";
}

TEST_F(LinkIntakeTest, AStaleSocketIsReplacedButALiveOneIsLeftAlone) {
    // Prepares what a crashed run could leave: a folder with too wide a mode and a socket file
    // nobody listens on. The client must narrow the folder to 0700 and put its own socket in
    // place.
    fs::create_directories(Channel());
    ::chmod(Channel().c_str(), 0755);  // an earlier run left it open
    ::close(ListenAt(Socket()));       // and its socket behind
    {
        auto client = StartRunning();
        struct stat info {};
        ASSERT_EQ(::stat(Channel().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(SendRaw(Socket(), kInbox));
        ASSERT_TRUE(client->WaitForOutput("Command.Schedule.RouteToInbox")) << client->Stdout();
        Stop(*client);
    }
    // Binding works only because the stopped client removed its socket file. The listener never
    // accepts, but a connection still succeeds through its backlog, which is enough to make it
    // look alive.
    const int live = ListenAt(Socket());
    auto client = StartRunning();
    EXPECT_NE(client->Stderr().find("links from later starts are not taken: something answers on " +
                                    Socket().string()),
              std::string::npos)
        << client->Stderr();
    Stop(*client);
    EXPECT_TRUE(fs::exists(Socket())) << "the other listener keeps its socket";
    ::close(live);
}

TEST_F(LinkIntakeTest, OverlongLinksAndOtherUsersAreRefusedAndTheChannelGoesOn) {
    auto client = StartRunning();
    // The 9000 letters alone exceed 8 KiB, which is 8192 bytes, so the link is refused and no
    // answer byte comes back.
    EXPECT_FALSE(SendRaw(Socket(), "quillmar://go.quillmar.example/post?hashtag=" + std::string(9000, 'a')));

    if (::geteuid() == 0) {
        // Opened up for the test, as a careless user might: the peer check
        // still turns a stranger away.
        ::chmod(dir.Path().c_str(), 0755);
        ::chmod(RuntimeFolder().c_str(), 0755);
        ::chmod(Channel().c_str(), 0755);
        ::chmod(Socket().c_str(), 0777);
        // The sender has to be a separate process, since giving up root can't be undone. It exits
        // with 0 when refused, 1 when taken and 2 when it could not change user, and _exit skips
        // the cleanup that belongs to the parent.
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(SendRaw(Socket(), kInbox) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a stranger's link was taken";
        ::chmod(Channel().c_str(), 0700);
    }
    // A valid link after the refusals shows that the client goes on listening.
    auto later = Start({"--deep-link", "quillmar://go.quillmar.example/feed"}, "second");
    EXPECT_EQ(later->Wait(), 0) << later->Stderr();
    ASSERT_TRUE(client->WaitForOutput("Command.Schedule.RouteToFeed"));
    Stop(*client);
    const std::string err = client->Stderr();
    EXPECT_NE(err.find("LinkIntake: refused a link longer than 8 KiB"), std::string::npos) << err;
    // The child also reports 0 if it never connects, so the message is needed to prove that the
    // client itself turned the link away.
    if (::geteuid() == 0) {
        EXPECT_NE(err.find("LinkIntake: refused a link from user 65534"), std::string::npos) << err;
    }
    // Only the other user sent the inbox link, so its command must not appear; the single
    // activated link is the feed one.
    EXPECT_EQ(client->Stdout().find("RouteToInbox"), std::string::npos);
    EXPECT_EQ(Count(client->Stdout(), "Activated deep link"), 1);
}

TEST_F(LinkIntakeTest, AChannelFolderOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    fs::create_directories(Channel());
    ASSERT_EQ(::chown(Channel().c_str(), 65534, 65534), 0);
    auto client = StartRunning();
    EXPECT_NE(client->Stderr().find(Channel().string() + " belongs to another user"), std::string::npos)
        << client->Stderr();
    // A home of its own lets this start run beside the first client. It runs its 10 frames and
    // opens the link itself.
    auto later = Start({"--frames", "10", "--deep-link", kInbox}, "second");
    EXPECT_EQ(later->Wait(), 0) << later->Stderr();
    EXPECT_NE(later->Stdout().find("Command.Schedule.RouteToInbox"), std::string::npos)
        << "the link is not sent into a folder someone else controls";
    Stop(*client);
    // The client keeps running without the channel and creates no socket in that folder.
    EXPECT_FALSE(fs::exists(Socket()));
}

}  // namespace
}  // namespace ql
