#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ql {

// The single-instance channel through which a second start of the client
// hands its link to the client already running, over a UNIX socket in a
// folder of the user's runtime directory ($XDG_RUNTIME_DIR/quillmar).
//
// Only the user's own processes take part: the folder must be the user's
// and closed to everyone else (a folder of the user's that is open is
// closed first), and each side checks the other's user id on the socket.
// One connection carries one link of at most MaxLinkBytes, which the
// running client acknowledges with one byte; a connection that says more,
// or nothing for ReadTimeout, is dropped. The socket of a client that is
// gone is replaced, but only when nothing answers on it: a live listener is
// never displaced.
//
// Threading: Open and the destructor on one thread; the channel reads on
// its own thread and calls the handler there, one link after another.
class LinkIntakeChannel {
public:
    static constexpr std::size_t MaxLinkBytes = 8 * 1024;
    static constexpr int ReadTimeoutMilliseconds = 2000;
    static constexpr int AcknowledgeTimeoutMilliseconds = 5000;

    enum class HandOverResult {
        // The running client took the link.
        Delivered,
        // No client listens; the caller starts as the running client.
        NoClient,
        // A client listens but did not take the link (see the reason).
        Refused,
    };

    using Handler = std::function<void(std::string link)>;

    // $XDG_RUNTIME_DIR/quillmar; empty when the variable is not an absolute
    // path.
    static std::filesystem::path DefaultFolder();

    // Hands the link to the client listening in the folder.
    static HandOverResult HandOver(const std::filesystem::path& folder, const std::string& link,
                                   std::string& reason);

    // Starts listening in the folder, made when missing. Null, with the
    // reason, when the folder is not the user's alone, another client holds
    // the channel, or something else answers on its socket.
    static std::unique_ptr<LinkIntakeChannel> Open(const std::filesystem::path& folder, Handler handler,
                                                   std::string& reason);

    ~LinkIntakeChannel();
    LinkIntakeChannel(const LinkIntakeChannel&) = delete;
    LinkIntakeChannel& operator=(const LinkIntakeChannel&) = delete;

    const std::filesystem::path& SocketPath() const { return _socketPath; }

private:
    LinkIntakeChannel(std::filesystem::path socketPath, int lockFd, int listenFd, int wakeRead, int wakeWrite,
                      Handler handler);
    void Listen();
    void Serve(int connection);

    std::filesystem::path _socketPath;
    int _lockFd;
    int _listenFd;
    int _wakeRead;
    int _wakeWrite;
    Handler _handler;
    std::thread _thread;
};

}  // namespace ql
