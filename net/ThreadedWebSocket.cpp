/*
 * Gives callers a thread-neutral front for a connection whose stream work runs as handlers on its
 * io context. ConnectAsync awaits Start, which builds a link and posts its first step, then turns
 * a failure into an exception with diagnostics. Write and TryRead touch just the queues, and
 * IsConnected reads one flag. Close and the destructor both raise stopping, clear open and post a
 * shutdown, but the destructor alone waits for the thread.
 */
#include "net/ThreadedWebSocket.h"

#include "net/detail/WebSocketConnection.h"

namespace ql {

std::shared_ptr<ThreadedWebSocket::Connection::Link> ThreadedWebSocket::Connection::MakePlainLink(
    Connection& connection) {
    return std::make_shared<LinkOf<beast::tcp_stream>>(connection);
}

base::Task<> ThreadedWebSocket::Connection::Start(base::CancellationToken token) {
    // The exchange lets one caller through, and the flag is not reset here, so a retry after a
    // failed connect needs a new socket.
    if (connectStarted.exchange(true))
        return base::Task<>::FromException(
            std::make_exception_ptr(WebSocketException("The socket was already connected once.")));
    std::shared_ptr<Link> created;
    if (owner->Uri().IsSecure())
        created = MakeTlsLink(*this);
    else
        created = MakePlainLink(*this);
    // The task comes from the local pointer because link belongs to the io thread and is first
    // assigned in the handler below.
    auto task = created->connected.GetTask();
    asio::post(io, [this, created, token] {
        link = created;
        if (token.CanBeCanceled()) {
            std::weak_ptr<Link> weak = created;
            // Cancellation can fire on another thread, so the callback posts the abort to io. It
            // holds weak pointers to both objects: a long-lived token keeps neither the link nor
            // the connection alive, and a late cancel does nothing.
            created->cancellation = token.Register([weak, connection = weak_from_this()] {
                if (auto self = connection.lock())
                    asio::post(self->io, [weak] {
                        if (auto l = weak.lock())
                            l->Abort("The operation was canceled.");
                    });
            });
        }
        created->Connect();
    });
    return task;
}

void ThreadedWebSocket::Connection::ShutDown() {
    asio::post(io, [this] {
        // Empty when no connect has been started, in which case there is nothing to shut.
        if (link)
            link->ShutDown();
    });
}

ThreadedWebSocket::ThreadedWebSocket(const std::string& url, bool enableGzipCompression) : WebSocket(url) {
    _connection = std::make_shared<Connection>(this, enableGzipCompression);
}

// The flags go up before the shutdown is posted, and the join comes before ownerGone. Taking
// ownerMutex last makes a failing ConnectAsync either finish its use of the socket first or see
// ownerGone and leave the socket alone.
ThreadedWebSocket::~ThreadedWebSocket() {
    _connection->stopping = true;
    _connection->open = false;
    _connection->ShutDown();
    _connection->Join();
    std::lock_guard lock(_connection->ownerMutex);
    _connection->ownerGone = true;
}

void ThreadedWebSocket::SetConnectTimeout(std::chrono::milliseconds timeout) {
    _connection->connectTimeout = timeout;
}

void ThreadedWebSocket::SetWritePass(std::chrono::milliseconds pass) {
    _connection->writePass = pass;
}

void ThreadedWebSocket::SetTrustedCaFile(std::string path) {
    _connection->trustedCaFile = std::move(path);
}

void ThreadedWebSocket::SetMaxMessageSize(std::size_t bytes) {
    _connection->maxMessageSize = bytes;
}

void ThreadedWebSocket::SetMaxInflatedSize(std::size_t bytes) {
    _connection->maxInflatedSize = bytes;
}

bool ThreadedWebSocket::IsConnected() const {
    return _connection->open.load();
}

base::Task<> ThreadedWebSocket::ConnectAsync() {
    // Back to NotSet, so that the first reason given to SetCloseCodeIfNotSet afterwards is the one
    // that stays.
    SetCloseCode(WebSocketCloseCode::NotSet);
    const auto context = AsyncContext::Current();
    const auto token = context ? context->CancellationToken() : base::CancellationToken::None();
    // The frame keeps the connection: the socket itself may be gone by the
    // time the connect ends.
    const std::shared_ptr<Connection> connection = _connection;
    std::exception_ptr failure;
    try {
        co_await connection->Start(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    SocketDiagnostics diagnostics;
    {
        std::lock_guard lock(connection->ownerMutex);
        // From here on the members of the socket may not be touched, so the bare failure goes out
        // without diagnostics.
        if (connection->ownerGone)
            std::rethrow_exception(failure);
        // Code and time are set before Diagnostics reads them back. The code is set
        // unconditionally: a failed connect reads Abnormal even when another code was recorded
        // meanwhile.
        SetCloseCode(WebSocketCloseCode::Abnormal);
        SetDisconnectedAt(std::chrono::system_clock::now());
        diagnostics = Diagnostics(this);
    }
    if (diagnostics.IsNetworkReachable)
        throw ConnectionErrorException(failure, diagnostics);
    throw ConnectionNotFoundException(diagnostics);
}

void ThreadedWebSocket::Write(std::vector<std::uint8_t> bytes) {
    if (bytes.empty() || !IsConnected())
        return;
    _connection->writeQueue.Push(std::move(bytes));
}

bool ThreadedWebSocket::TryRead(std::vector<std::uint8_t>& bytes) {
    if (_connection->readQueue.TryTake(bytes))
        return true;
    // Emptied so that a caller reusing one buffer cannot take the previous message for a new one.
    bytes.clear();
    return false;
}

void ThreadedWebSocket::Close(WebSocketCloseCode code) {
    SetCloseCodeIfNotSet(code);
    // With open cleared here, Write drops messages and IsConnected is false at once, before the
    // posted shutdown has run.
    _connection->stopping = true;
    _connection->open = false;
    SetDisconnectedAt(std::chrono::system_clock::now());
    _connection->ShutDown();
}

}  // namespace ql
