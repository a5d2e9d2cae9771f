// The websocket frame path of net/: the bytes a server sends after the
// upgrade (frames of any opcode, fragmented, masked or not, close and ping
// frames, gzip payloads of any size) reach a real ThreadedWebSocket over
// loopback, with gzip on and small caps. Once the peer has sent them and
// reset the connection, the socket must end within seconds, and every
// message it handed over must fit the inflater's cap; each is then read as
// the dispatcher reads it.

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "fuzz/FuzzSupport.h"
#include "net/ServerMessageDispatcher.h"
#include "net/ThreadedWebSocket.h"
#include "protocol/ServerFrame.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxMessage = 64 * 1024;
constexpr size_t kMaxInflated = 256 * 1024;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "websocket fuzzer: %s\n", what);
    std::abort();
}

bool WaitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// The server half of the upgrade, by hand: the request up to its blank
// line, and the 101 answer with the key's accept value.
bool Upgrade(int fd) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (!WaitReadable(fd, 5000))
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.append(buffer, static_cast<size_t>(n));
    }
    const std::string header = "Sec-WebSocket-Key: ";
    auto at = request.find(header);
    if (at == std::string::npos)
        return false;
    at += header.size();
    const std::string key =
        request.substr(at, request.find("\r\n", at) - at) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    unsigned char accept[64];
    EVP_EncodeBlock(accept, digest, SHA_DIGEST_LENGTH);
    const std::string answer =
        std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n") +
        "Connection: Upgrade\r\nSec-WebSocket-Accept: " + reinterpret_cast<const char*>(accept) + "\r\n\r\n";
    return ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answer.size());
}

void SendAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;  // the client already closed: it refused what it read
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Ends the connection once the client has every byte: a reset, not a
// FIN. The side that closes first keeps the connection in TIME-WAIT, and
// thousands of those on the listener's port would stall new connects that
// happen to pick the same client port.
void EndAbortively(int fd) {
    for (int i = 0; i < 1000; ++i) {
        int unsent = 0;
        if (::ioctl(fd, SIOCOUTQ, &unsent) != 0 || unsent == 0)
            break;
        std::this_thread::sleep_for(1ms);
    }
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

// A listener of its own for each input, on a fresh port: a connection the
// previous socket left behind can never be taken for this one's.
int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("no loopback listener");
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ql::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int port = 0;
    const int listener = Listen(port);
    ql::ThreadedWebSocket socket("ws://127.0.0.1:" + std::to_string(port) + "/", true);
    socket.SetMaxMessageSize(kMaxMessage);
    socket.SetMaxInflatedSize(kMaxInflated);
    auto connected = socket.ConnectAsync();
    if (!WaitReadable(listener, 8000)) {
        // Only a machine loaded past reason delays a loopback connect this
        // long; the input is not to blame, so it is skipped.
        std::fprintf(stderr, "websocket fuzzer: no connection within 8 s; input skipped\n");
        ::close(listener);
        return 0;
    }
    const int peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    if (peer < 0 || !Upgrade(peer))
        Fail("the upgrade failed");
    SendAll(peer, data, size);
    EndAbortively(peer);
    if (!connected.Wait(5s))
        Fail("the upgrade never ended");
    if (!connected.IsCompletedSuccessfully()) {
        std::fprintf(stderr, "websocket fuzzer: the upgrade failed: %s\n",
                     ql::base::ExceptionMessage(connected.Exception()).c_str());
        std::abort();
    }

    // The peer has said all it will: the socket must take every message
    // and then see the end, well inside the fuzzer's own timeout.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::vector<uint8_t> message;
    for (;;) {
        while (socket.TryRead(message)) {
            if (message.size() > kMaxInflated)
                __builtin_trap();
            try {
                (void)ql::ServerMessageDispatcher::Read(ql::ServerFrame::FromInflated(std::move(message)));
            } catch (const ql::base::Exception&) {
            }
            message.clear();
        }
        if (!socket.IsConnected())
            break;
        if (std::chrono::steady_clock::now() > deadline)
            Fail("the socket did not see the peer's end");
        std::this_thread::sleep_for(1ms);
    }
    while (socket.TryRead(message))
        message.clear();
    return 0;
}
