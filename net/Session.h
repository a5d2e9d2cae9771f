#pragma once

#include <flatbuffers/flatbuffers.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/networking/ISession.h"
#include "app/networking/LoginCredentials.h"
#include "app/networking/LostConnection.h"
#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "net/ReceivedServerMessage.h"
#include "protocol/ClientRequest.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/ServerMessage.h"
#include "protocol/Socket_generated.h"

namespace fbs::networking {
struct ErrorResponse;
}
namespace fbs::networking::socket::system {
struct SessionMetadataEvent;
struct ConnectionInfoEvent;
}  // namespace fbs::networking::socket::system

namespace ql {

class AsyncContext;
class RemoteEnvironment;
class ThreadedWebSocket;
class ServerFrame;
struct AppPauseChanged;

enum class SessionState : std::int32_t {
    Connecting = 0,
    Connected = 1,
    Disconnected = 2,
};

const char* SessionStateName(SessionState state);

// The client's one connection to the main server. Connect signs in over
// HTTP (or takes the stored session credentials), opens the websocket with
// the user id and session token, and reaches Connected when the server's
// session metadata (or, after a short loss, its restoration) arrives. Two
// loops carry the open socket: a reader on a worker thread that parses
// frames, answers the keep-alive rhythm and sorts messages into the message
// and room-event queues, and a handler on the main thread that dispatches
// them once per frame. A connection lost for less than five seconds is
// suspended for Reconnect, which resumes with the last handled sequence;
// what the lost connection left unhandled after that sequence is dropped, as
// a restoring server sends it again.
//
// Requests: SendAsync<TIn, TOut> wraps a request table in its envelope,
// waits until the session is connected, writes it and awaits the answer of
// the same message id. Every request ends exactly once: with its answer, a
// request-only server error, or AsyncCancelException on timeout,
// cancellation or the end of the session; whatever the outcome, nothing of
// it stays subscribed. The request timeout runs from the call, so it also
// bounds the wait for a connection: a request made while no session comes
// back cannot hold its listeners for good (see net/SessionSend.h).
//
// Secrets: the session token and the socket URL that carries it appear in no
// log line and no exception text; the session never stores the token.
//
// Threading: Connect, Reconnect, Logout, the signals and every listener run
// on the main thread. Disconnect may be called from any thread and moves
// itself to the main thread. The reader shares the state, the flags, the
// socket and the queues with the main thread; each flag is one atomic value,
// the socket and the state-change source sit behind a small lock.
class Session final : public Module<Session>, public IModule, public ISession {
public:
    using Interfaces = ModuleInterfaces<ISession>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using ErrorHandler = std::function<bool(std::optional<std::string_view>, const fbs::networking::ErrorResponse&)>;
    using ErrorHandlerId = std::uint64_t;

    static constexpr std::chrono::milliseconds DefaultKeepAliveInterval{15000};
    static constexpr std::chrono::milliseconds DefaultKeepAliveTimeout{20000};
    static constexpr std::chrono::milliseconds DefaultRequestTimeout{30000};
    static constexpr std::chrono::milliseconds DefaultReadPass{20};
    // How long after the first loss a connection may still be restored.
    static constexpr std::chrono::seconds RestoreWindow{5};

    Session();
    ~Session() override;

    // --- Configuration: take effect at the next pass or request. ---------
    std::chrono::milliseconds KeepAliveInterval() const { return _keepAliveInterval.load(); }
    void SetKeepAliveInterval(std::chrono::milliseconds value) { _keepAliveInterval = value; }
    std::chrono::milliseconds KeepAliveTimeout() const { return _keepAliveTimeout.load(); }
    void SetKeepAliveTimeout(std::chrono::milliseconds value) { _keepAliveTimeout = value; }
    int KeepAliveTimeoutInSeconds() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(KeepAliveTimeout()).count());
    }
    std::chrono::milliseconds RequestTimeout() const { return _requestTimeout.load(); }
    void SetRequestTimeout(std::chrono::milliseconds value) { _requestTimeout = value; }
    // The reader's pause between passes; 0 runs it without pause.
    std::chrono::milliseconds ReadPass() const { return _readPass.load(); }
    void SetReadPass(std::chrono::milliseconds value) { _readPass = value; }
    // The socket writer's pause between passes, for the next socket.
    std::chrono::milliseconds SocketWritePass() const { return _socketWritePass.load(); }
    void SetSocketWritePass(std::chrono::milliseconds value) { _socketWritePass = value; }
    // The clock of the restoration window (UTC); the system clock by default.
    void SetClock(Clock clock);
    std::chrono::system_clock::time_point Now() const;

    // --- Lifecycle (main thread). ---------------------------------------
    // Starts login and connection; returns at once. A running attempt and
    // an open socket are torn down first. Without an environment the
    // current one is taken.
    void Connect(LoginCredentials credentials, std::shared_ptr<RemoteEnvironment> environment = nullptr);
    // Signs in over HTTP: the user id and session token, both none on a
    // failure (which has disconnected the session with its cause).
    base::Task<std::pair<std::optional<std::string>, std::optional<std::string>>> LoginAsync(
        LoginCredentials credentials, std::shared_ptr<RemoteEnvironment> environment);
    // Opens the socket and waits for the next state change.
    base::Task<> ConnectAsync(std::string userId, std::string sessionToken);
    // Connects again with the session credentials while disconnected.
    void Reconnect();
    void Logout();
    // Ends the session, or suspends it for restoration when the cause is a
    // recent connection failure. Any thread.
    void Disconnect();
    void Disconnect(std::exception_ptr cause);
    // Disconnects with an exception that ends the session (connection
    // failures, maintenance, logout, suspension, forced update, deleted
    // account) and answers true; false for any other.
    bool HandleException(const std::exception_ptr& exception);
    bool CheckReachability();

    // The socket URL: the environment's socket URL with the query values in
    // their fixed order, each value percent-encoded. Carries the token: never
    // log it.
    std::string BuildSocketUrl(const std::string& userId, const std::string& sessionToken) const;

    SessionState State() const { return _state.load(); }
    bool IsConnected() const override;
    bool IsSocketConnected() const override;
    const std::string& UserId() const { return _userId; }
    const std::string& SessionToken() const { return _sessionToken; }
    std::shared_ptr<ThreadedWebSocket> Socket() const;
    std::shared_ptr<RemoteEnvironment> Environment() const { return _environment; }
    std::optional<std::uint32_t> LastKnownSequence() const;

    // When set and answering true, keep-alives go out in the background too.
    // Called on the reader's thread.
    void SetShouldForceKeepAlive(std::function<bool()> predicate);

    // --- Room events (main thread). -------------------------------------
    void PauseRoomEvents() { _roomEventQueuePaused = true; }
    void ResumeRoomEvents() { _roomEventQueuePaused = false; }
    bool RoomEventsPaused() const { return _roomEventQueuePaused.load(); }

    // --- Error responses. ------------------------------------------------
    // Handlers are offered each error response newest first; the first that
    // answers true claims it. Main thread.
    ErrorHandlerId AddErrorHandler(ErrorHandler handler);
    void RemoveErrorHandler(ErrorHandlerId id);
    std::size_t ErrorHandlerCount() const;

    // --- Requests (net/SessionSend.h has the bodies). --------------------
    // Fire and forget: sent from a worker when the session is connecting or
    // connected and has a socket, dropped otherwise.
    template <class TIn>
    void Send(PooledBuilder fbb, flatbuffers::Offset<TIn> offset,
              std::optional<fbs::networking::socket::ClientServiceType> envelope = std::nullopt);
    // Ends when the bytes are queued on the socket.
    template <class TIn>
    base::Task<> SendAsync(PooledBuilder fbb, flatbuffers::Offset<TIn> offset,
                           std::optional<fbs::networking::socket::ClientServiceType> envelope = std::nullopt);
    // The answer of type TOut with the request's message id.
    template <class TIn, class TOut>
    base::Task<TableView<TOut>> SendAsync(std::shared_ptr<AsyncContext> ctx, PooledBuilder fbb,
                                          flatbuffers::Offset<TIn> offset,
                                          std::optional<fbs::networking::socket::ClientServiceType> envelope =
                                              std::nullopt);

    // Ends when the session is connected and its socket usable; fails with
    // ConnectionErrorException "ERR_DISCONNECTED" once a closed socket has
    // been drained.
    base::Task<> CheckConnectionAsync();
    // Ends when the state is Connected.
    base::Task<> WaitForConnection();

    // One request awaiting its answer: what its three callbacks share. The
    // first of answer, error response, failure decides; later ones do
    // nothing. Any thread.
    class PendingRequest;

    // The non-template part of an awaited request: everything but the
    // subscription to the answer's signal.
    base::Task<> AwaitRequestAsync(std::shared_ptr<AsyncContext> ctx, std::shared_ptr<PendingRequest> pending,
                                   ClientRequest request);
    // Writes a converted request once the connection is usable; fails with
    // AsyncCancelException, writing nothing, when the session it was made
    // in ends first or the request timeout passes.
    base::Task<> WriteRequestAsync(ClientRequest request) override;

    // Writes a keep-alive now when the socket is connected. Any thread.
    void DoSendKeepAlive();

private:
    // A parsed message waiting for the main thread. An error response keeps
    // its frame, which the error path reads.
    struct QueuedMessage {
        ReceivedServerMessage Message;
        std::shared_ptr<const ServerFrame> Frame;
    };

    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void SetState(SessionState state);
    base::Task<> NextStateChange() const;
    base::Task<> WaitForConnectionAsync(std::shared_ptr<AsyncContext> ctx, std::optional<base::Task<>> giveUp);
    base::Task<> CheckConnectionAsync(std::shared_ptr<AsyncContext> ctx, std::optional<base::Task<>> giveUp);
    void DisconnectOnMain(std::exception_ptr cause);
    void TearDownConnection();
    void ClearFlags();

    base::Task<> StartAsync(std::shared_ptr<AsyncContext> ctx, LoginCredentials credentials);
    base::Task<> EnqueueMessages(std::shared_ptr<AsyncContext> ctx, std::shared_ptr<ThreadedWebSocket> socket);
    base::Task<> DequeueMessages(std::shared_ptr<AsyncContext> ctx);
    void HandleServerMessage(const QueuedMessage& message);
    void TryHandleServerMessage(const QueuedMessage& message);
    void HandleErrorMessage(const QueuedMessage& message);
    void CheckSocketConnection();
    bool TryPop(bool roomEvents, QueuedMessage& message);

    void OnSessionMetadataEvent(const ServerMessage<fbs::networking::socket::system::SessionMetadataEvent>& message);
    void OnConnectionInfoEvent(const ServerMessage<fbs::networking::socket::system::ConnectionInfoEvent>& message);
    void OnAppPaused(const AppPauseChanged& signal);

    // Clears a context field only while it still holds this context.
    void ClearContextIf(std::shared_ptr<AsyncContext>& field, const std::shared_ptr<AsyncContext>& ctx);

    std::atomic<std::chrono::milliseconds> _keepAliveInterval{DefaultKeepAliveInterval};
    std::atomic<std::chrono::milliseconds> _keepAliveTimeout{DefaultKeepAliveTimeout};
    std::atomic<std::chrono::milliseconds> _requestTimeout{DefaultRequestTimeout};
    std::atomic<std::chrono::milliseconds> _readPass{DefaultReadPass};
    std::atomic<std::chrono::milliseconds> _socketWritePass{std::chrono::milliseconds(10)};

    // Guards the context fields, the socket, the state source, the queues,
    // the sequence and the error handlers; never held while calling out.
    mutable std::mutex _mutex;
    std::shared_ptr<AsyncContext> _enqueueContext;
    std::shared_ptr<AsyncContext> _dequeueContext;
    std::shared_ptr<AsyncContext> _startContext;
    std::shared_ptr<ThreadedWebSocket> _socket;
    std::deque<QueuedMessage> _messageQueue;
    std::deque<QueuedMessage> _roomEventQueue;
    std::shared_ptr<base::TaskCompletionSource<>> _stateCompletion;
    std::optional<std::uint32_t> _lastKnownSequence;
    std::vector<std::pair<ErrorHandlerId, ErrorHandler>> _errorHandlers;
    ErrorHandlerId _nextErrorHandlerId = 1;
    std::function<bool()> _shouldForceKeepAlive;
    Clock _clock;

    std::atomic<SessionState> _state{SessionState::Disconnected};
    std::shared_ptr<RemoteEnvironment> _environment;
    std::atomic<bool> _roomEventQueuePaused{false};
    std::atomic<bool> _lostConnectionInBackground{false};
    std::atomic<bool> _appPausedDuringDequeue{false};
    std::atomic<bool> _isDisconnecting{false};
    std::atomic<bool> _disconnectReadFinalized{false};
    std::optional<LostConnection> _lostConnection;  // main thread
    std::string _userId;
    std::string _sessionToken;
    bool _subscribed = false;
};

}  // namespace ql
