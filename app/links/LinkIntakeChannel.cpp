/*
 * Passes a link from a newly started process to the one already running, which confirms it with a
 * single byte. Open claims the folder by a file lock, clears a dead socket and starts a thread;
 * HandOver connects, sends the link, closes its sending side and waits for the byte. Listen
 * accepts one connection at a time, and Serve reads it to its end before calling the handler. The
 * destructor wakes that thread through a pipe and joins it before closing the descriptors.
 */
#include "app/links/LinkIntakeChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/Log.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSocketName = "links.sock";
constexpr const char* kLockName = "links.lock";

class Fd {
public:
    explicit Fd(int fd = -1) : _fd(fd) {}
    ~Fd() {
        if (_fd >= 0)
            ::close(_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return _fd; }
    int Release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

std::string Reason(int error) {
    return std::strerror(error);
}

bool MakeAddress(const fs::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero must fit too: with Linux's 108-byte sun_path a path of 107 bytes passes
    // and one of 108 is refused.
    if (text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// The folder must be a real folder of this user that nobody else may enter;
// one of the user's own that is open to others is closed first.
bool CheckFolder(const fs::path& folder, bool create, std::string& reason) {
    // EEXIST is no failure here, as the checks below judge whatever already stands there. Only the
    // last folder is made; its parent must exist.
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = "cannot create " + folder.string() + ": " + Reason(errno);
        return false;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        reason = folder.string() + ": " + Reason(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = folder.string() + " is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        reason = folder.string() + " belongs to another user";
        return false;
    }
    // 077 covers the group and other bits: mode 0755 leaves 055 and is tightened to 0700, while
    // 0700 leaves 0.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        reason = folder.string() + " is open to other users and cannot be closed: " + Reason(errno);
        return false;
    }
    return true;
}

// Asks the kernel who is at the other end, so nothing the peer sends can influence the answer; a
// failed query counts as a different user.
bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

// Waits for the descriptor to become readable; false at the deadline.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The time left is worked out afresh each round, so signals do not extend the wait. The
        // cast drops fractions, so less than 1 ms left counts as the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

int Connect(const fs::path& path, int& error) {
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        error = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

fs::path LinkIntakeChannel::DefaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return {};
    return fs::path(runtime) / "quillmar";
}

LinkIntakeChannel::HandOverResult LinkIntakeChannel::HandOver(const fs::path& folder, const std::string& link,
                                                              std::string& reason) {
    // A folder that is not ours alone is no channel of ours: sending a link
    // there could hand it to someone else.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return HandOverResult::NoClient;
    int error = 0;
    Fd socket(Connect(folder / kSocketName, error));
    if (socket.Get() < 0) {
        // ENOENT means no socket file, ECONNREFUSED a file whose listener is gone; in both cases
        // the caller may become the running client.
        if (error == ENOENT || error == ECONNREFUSED)
            return HandOverResult::NoClient;
        reason = "cannot reach the running client: " + Reason(error);
        return HandOverResult::Refused;
    }
    if (!PeerIsThisUser(socket.Get())) {
        reason = "the client listening on " + (folder / kSocketName).string() + " runs as another user";
        return HandOverResult::Refused;
    }
    if (link.size() > MaxLinkBytes) {
        reason = "the link is longer than " + std::to_string(MaxLinkBytes / 1024) + " KiB";
        return HandOverResult::Refused;
    }
    std::size_t sent = 0;
    // send may take only part of the link, so sent marks where the next round goes on.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
    while (sent < link.size()) {
        const ssize_t n = ::send(socket.Get(), link.data() + sent, link.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = "the running client stopped reading: " + Reason(errno);
            return HandOverResult::Refused;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(socket.Get(), SHUT_WR);
    // With the sending side shut, the reader gets its end of input and can answer. The 5 s allowed
    // here exceed the 2 s Serve grants a link, which leaves time for a connection ahead in the
    // queue.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(AcknowledgeTimeoutMilliseconds);
    char ack = 0;
    if (WaitReadable(socket.Get(), deadline) && ::recv(socket.Get(), &ack, 1, 0) == 1)
        return HandOverResult::Delivered;
    reason = "the running client did not take the link";
    return HandOverResult::Refused;
}

std::unique_ptr<LinkIntakeChannel> LinkIntakeChannel::Open(const fs::path& folder, Handler handler,
                                                           std::string& reason) {
    if (folder.empty()) {
        reason = "XDG_RUNTIME_DIR is not set";
        return nullptr;
    }
    if (!CheckFolder(folder, true, reason))
        return nullptr;
    const fs::path lockPath = folder / kLockName;
    Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.Get() < 0) {
        reason = "cannot open " + lockPath.string() + ": " + Reason(errno);
        return nullptr;
    }
    // The lock belongs to the open descriptor and goes when the process ends, so a lock file left
    // behind blocks nobody. It is taken before the socket is touched, so that two starting clients
    // cannot both replace it.
    while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        reason = errno == EWOULDBLOCK ? "another client takes the links" : "cannot lock " + lockPath.string();
        return nullptr;
    }
    const fs::path socketPath = folder / kSocketName;
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address)) {
        reason = socketPath.string() + " is too long for a socket";
        return nullptr;
    }
    struct stat info {};
    if (::lstat(socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            reason = socketPath.string() + " is not a socket";
            return nullptr;
        }
        int error = 0;
        // Holding the lock does not rule out a listener that never took it, so the old socket is
        // tried before it is unlinked.
        if (const int probe = Connect(socketPath, error); probe >= 0) {
            ::close(probe);
            reason = "something answers on " + socketPath.string();
            return nullptr;
        }
        ::unlink(socketPath.c_str());
    }
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // bind fails while the name exists, hence the unlink above. The mode is narrowed before
    // listen, and until listen no connection is accepted.
    if (listener.Get() < 0 ||
        ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listener.Get(), 8) != 0) {
        reason = "cannot listen on " + socketPath.string() + ": " + Reason(errno);
        return nullptr;
    }
    int wake[2];
    // From here a failure must also unlink the socket file, since Fd closes descriptors but leaves
    // names alone.
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        reason = "cannot make a pipe: " + Reason(errno);
        ::unlink(socketPath.c_str());
        return nullptr;
    }
    return std::unique_ptr<LinkIntakeChannel>(new LinkIntakeChannel(
        socketPath, lock.Release(), listener.Release(), wake[0], wake[1], std::move(handler)));
}

LinkIntakeChannel::LinkIntakeChannel(fs::path socketPath, int lockFd, int listenFd, int wakeRead,
                                     int wakeWrite, Handler handler)
    : _socketPath(std::move(socketPath)),
      _lockFd(lockFd),
      _listenFd(listenFd),
      _wakeRead(wakeRead),
      _wakeWrite(wakeWrite),
      _handler(std::move(handler)) {
    // Started last, when every field the thread reads is set.
    _thread = std::thread([this] { Listen(); });
}

LinkIntakeChannel::~LinkIntakeChannel() {
    const char stop = 1;
    while (::write(_wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    // Serve may be busy, so this can wait for its read deadline and for the handler to return. A
    // handler must not destroy the channel, as it would be joining its own thread.
    _thread.join();
    // Unlinked while the lock is held, so a client starting now finds either
    // this socket answering or no socket at all.
    ::unlink(_socketPath.c_str());
    ::close(_listenFd);
    ::close(_wakeRead);
    ::close(_wakeWrite);
    ::close(_lockFd);
}

void LinkIntakeChannel::Listen() {
    for (;;) {
        pollfd entries[2] = {{_listenFd, POLLIN, 0}, {_wakeRead, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Log::Error("LinkIntake: the channel stopped: " + Reason(errno));
            return;
        }
        // The stop signal is looked at first, so links still queued at shutdown are not served.
        if (entries[1].revents != 0)
            return;
        if ((entries[0].revents & POLLIN) == 0)
            continue;
        // Non-blocking, so that recv cannot hang past the deadline if a wake-up proves empty;
        // Serve then sees EAGAIN and waits again.
        Fd connection(::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.Get() >= 0)
            Serve(connection.Get());
    }
}

void LinkIntakeChannel::Serve(int connection) {
    if (!PeerIsThisUser(connection)) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size);
        Log::Warning("LinkIntake: refused a link from user " + std::to_string(credentials.uid));
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadTimeoutMilliseconds);
    std::string link;
    char buffer[1024];
    for (;;) {
        if (!WaitReadable(connection, deadline)) {
            Log::Warning("LinkIntake: a link was not finished in time and is dropped");
            return;
        }
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            Log::Warning("LinkIntake: a link could not be read: " + Reason(errno));
            return;
        }
        if (n == 0)
            break;
        link.append(buffer, static_cast<std::size_t>(n));
        // Tested after each chunk, so link never grows beyond 8192 + 1024 = 9216 bytes; exactly
        // 8192 is accepted. Returning without the byte tells the sender it was refused.
        if (link.size() > MaxLinkBytes) {
            Log::Warning("LinkIntake: refused a link longer than " + std::to_string(MaxLinkBytes / 1024) +
                         " KiB");
            return;
        }
    }
    // Sent before the handler runs, so Delivered means the link was read whole, not that it was
    // acted on. An empty link is acknowledged too but never reaches the handler.
    const char ack = 1;
    ::send(connection, &ack, 1, MSG_NOSIGNAL);
    if (!link.empty())
        _handler(std::move(link));
}

}  // namespace ql
