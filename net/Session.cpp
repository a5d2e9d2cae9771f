/*
 * Runs the client's session with the server: an HTTP login yields a user id and token, a WebSocket
 * is opened with them, and two loops carry what the socket receives to signal listeners. Connect
 * starts StartAsync, which runs LoginAsync and then ConnectAsync; that one starts EnqueueMessages,
 * which reads frames into two queues, and DequeueMessages, which drains and dispatches them. The
 * state becomes Connected when a metadata or restored-connection event is handled, and requests
 * wait for that. Failures end in Disconnect, which either keeps queues and sequence for a restore
 * or ends the session. Shared fields are copied or swapped under _mutex and acted on after it is
 * released.
 */
#include "net/Session.h"

#include <cstdio>
#include <utility>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/application/ApplicationState.h"
#include "app/build/BuildManifest.h"
#include "app/networking/ConnectionErrorException.h"
#include "app/networking/ConnectionNotFoundException.h"
#include "app/networking/DeviceNotFoundException.h"
#include "app/networking/ErrorResponseMapping.h"
#include "app/networking/ForcedUpdateException.h"
#include "app/networking/InvalidPasswordException.h"
#include "app/networking/InvalidTokenException.h"
#include "app/networking/LoginException.h"
#include "app/networking/LogoutException.h"
#include "app/networking/LostConnectionException.h"
#include "app/networking/MaintenanceException.h"
#include "app/networking/PhoneNumberInvalidCodeException.h"
#include "app/networking/PhoneNumberNotConnectedException.h"
#include "app/networking/PinAuthException.h"
#include "app/networking/Presence.h"
#include "app/networking/Requires18PlusException.h"
#include "app/networking/RequiresAdminOverrideException.h"
#include "app/networking/ServerErrorException.h"
#include "app/networking/SocialAccountNotConnectedException.h"
#include "app/networking/UserDeletedException.h"
#include "app/networking/UserSuspendedException.h"
#include "app/networking/VerifyAgeException.h"
#include "app/signals/AppPauseChanged.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionConnectionLost.h"
#include "app/signals/SessionConnectionRestored.h"
#include "app/signals/SessionEnd.h"
#include "app/signals/SessionMetadata.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "base/Tasks.h"
#include "core/CrashManager.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "core/async/UncaughtExceptions.h"
#include "net/HttpException.h"
#include "net/HttpManager.h"
#include "net/NetworkReachabilityProvider.h"
#include "net/RemoteEnvironment.h"
#include "net/ServerMessageDispatcher.h"
#include "net/SessionSend.h"
#include "net/ThreadedWebSocket.h"
#include "protocol/ClientEnvelope.h"
#include "protocol/Http_generated.h"
#include "protocol/Networking_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/SessionSnapshot.h"
#include "protocol/System_generated.h"

namespace ql {

namespace socket = fbs::networking::socket;
namespace http = fbs::networking::http;
using std::chrono::steady_clock;

namespace {

const char* Bool(bool value) {
    return value ? "True" : "False";
}

// The short name of the exception's dynamic type ("AsyncCancelException").
std::string ShortTypeName(const std::exception_ptr& e) {
    // A null pointer gets the name of the cancellation that DisconnectOnMain puts in place of a
    // null cause.
    std::string name = e ? base::ExceptionTypeName(e) : std::string("AsyncCancelException");
    // Cuts after the last scope separator: in "ql::LoginException" it is found at 2, so the name
    // starts at 4 and "LoginException" is left. A name without a scope is returned whole.
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Server text in a log line: control characters are escaped, so a message
// can never pose as another log entry or move the terminal.
std::string EscapeControl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Read as unsigned, because a signed char would make the bytes of multi-byte UTF-8 characters
    // negative; they would then pass the test below 0x20 and be escaped as control characters.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            // Needs five bytes: byte 0x1b becomes the four characters \x1b plus the terminator.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

template <class E>
bool Is(const std::exception_ptr& e) {
    if (!e)
        return false;
    // Rethrowing leaves the match to the language's own handler rules, so a class derived from E
    // counts as E too.
    try {
        std::rethrow_exception(e);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool IsCancellation(const std::exception_ptr& e) {
    return Is<base::OperationCanceledException>(e);
}

// The failures of a request that concern only the request: they reach the
// caller and the session goes on.
bool IsRequestOnly(const std::exception_ptr& e) {
    return Is<AsyncCancelException>(e) || Is<ServerErrorException>(e) || Is<PinAuthException>(e) ||
           Is<VerifyAgeException>(e) || Is<Requires18PlusException>(e) || Is<RequiresAdminOverrideException>(e);
}

std::exception_ptr NewCancel() {
    return std::make_exception_ptr(AsyncCancelException());
}

std::string LanguageCode() {
    return CoreModule::LanguageCode();
}

std::string ClientVersion() {
    // An empty version in the module counts as not set and gives way to the build's own, as does a
    // module that is not loaded.
    if (auto core = CoreModule::Instance(); core && !core->ClientVersion().empty())
        return core->ClientVersion();
    return CoreModule::BuildVersion();
}

std::uint32_t ApiVersion() {
    // Zero counts as not set here, so the schema's version is used for it.
    if (auto core = CoreModule::Instance(); core && core->APIVersion() != 0)
        return core->APIVersion();
    return CoreModule::SchemaAPIVersion();
}

}  // namespace

const char* SessionStateName(SessionState state) {
    switch (state) {
        case SessionState::Connecting:
            return "Connecting";
        case SessionState::Connected:
            return "Connected";
        case SessionState::Disconnected:
            return "Disconnected";
    }
    // Reached for a value outside the enumerators; without a default label the compiler can still
    // warn when a new state is missing above.
    return "Unknown";
}

// --- PendingRequest -----------------------------------------------------

Session::PendingRequest::PendingRequest(std::string id, std::type_index requestType)
    : _id(std::move(id)), _requestType(requestType), _completion(std::make_shared<base::TaskCompletionSource<>>()) {}

// Takes no claim itself, unlike the two methods below; the Try form tolerates a completion that is
// already finished.
void Session::PendingRequest::Complete() {
    _completion->TrySetResult();
}

// A server error finishes the task as a success and is kept beside it; AwaitRequestAsync looks at
// ErrorResponse after its await and throws it from there. Returns false when something else has
// already decided the request.
bool Session::PendingRequest::TryCompleteWithError(std::exception_ptr mapped) {
    if (!TryClaim())
        return false;
    // Stored before the completion is set, because the waiter may resume at once and read it.
    _errorResponse = std::move(mapped);
    _completion->TrySetResult();
    return true;
}

// Timeout, session end and cancellation can all arrive for one request. The claim lets the first
// of them decide, and the others get false and change nothing.
bool Session::PendingRequest::TryFail(std::exception_ptr failure) {
    if (!TryClaim())
        return false;
    _completion->TrySetException(std::move(failure));
    return true;
}

base::Task<> Session::PendingRequest::Task() const {
    return _completion->GetTask();
}

// --- Construction and module steps --------------------------------------

Session::Session() : _stateCompletion(std::make_shared<base::TaskCompletionSource<>>()) {}

Session::~Session() = default;

void Session::SetClock(Clock clock) {
    std::lock_guard lock(_mutex);
    // An empty function brings the system clock back, since Now falls back to it.
    _clock = std::move(clock);
}

std::chrono::system_clock::time_point Session::Now() const {
    Clock clock;
    {
        std::lock_guard lock(_mutex);
        // Copied out so that the clock runs without _mutex held and may itself call into the
        // session.
        clock = _clock;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

base::Task<> Session::LoadAsync(std::shared_ptr<AsyncContext>) {
    // Guards against a second load adding the same listeners again, which would handle each event
    // twice. The reset below runs on every load.
    if (!_subscribed) {
        Signal<ServerMessage<socket::system::SessionMetadataEvent>>::AddListener(
            {this, &Session::OnSessionMetadataEvent});
        Signal<ServerMessage<socket::system::ConnectionInfoEvent>>::AddListener(
            {this, &Session::OnConnectionInfoEvent});
        Signal<AppPauseChanged>::AddListener({this, &Session::OnAppPaused});
        _subscribed = true;
    }
    {
        std::lock_guard lock(_mutex);
        _socket.reset();
        _errorHandlers.clear();
        _messageQueue.clear();
        _roomEventQueue.clear();
        _stateCompletion = std::make_shared<base::TaskCompletionSource<>>();
        _lastKnownSequence.reset();
    }
    _roomEventQueuePaused = false;
    ClearFlags();
    // Assigned directly rather than through SetState, so loading writes no state line and leaves
    // the new completion pending.
    _state = SessionState::Disconnected;
    _lostConnection.reset();
    return base::Task<>::CompletedTask();
}

void Session::Unload() {
    // The listeners go before the Disconnect below, so no pause or server event reaches the
    // session while it is being taken down.
    if (_subscribed) {
        Signal<ServerMessage<socket::system::SessionMetadataEvent>>::RemoveListener(
            {this, &Session::OnSessionMetadataEvent});
        Signal<ServerMessage<socket::system::ConnectionInfoEvent>>::RemoveListener(
            {this, &Session::OnConnectionInfoEvent});
        Signal<AppPauseChanged>::RemoveListener({this, &Session::OnAppPaused});
        _subscribed = false;
    }
    Disconnect();
    std::lock_guard lock(_mutex);
    // Dropping the predicate and the handlers also releases whatever they captured.
    _shouldForceKeepAlive = nullptr;
    _errorHandlers.clear();
}

// --- State ---------------------------------------------------------------

void Session::SetState(SessionState state) {
    // Setting the current state again is no change: nothing is logged and nobody waiting on
    // NextStateChange wakes.
    if (_state.load() == state)
        return;
    std::shared_ptr<base::TaskCompletionSource<>> completed;
    {
        std::lock_guard lock(_mutex);
        _state = state;
        // State and completion change under one lock, so a caller of NextStateChange gets either
        // the completion that is about to finish or the one for the following change.
        completed = std::exchange(_stateCompletion, std::make_shared<base::TaskCompletionSource<>>());
    }
    // Finished after the lock is released, since a continuation that runs right here may call back
    // into the session and take _mutex. ConnectAsync's error handler may have failed this
    // completion before; the Try form allows for that.
    completed->TrySetResult();
    Log::Info(std::string("Session.") + SessionStateName(state));
}

base::Task<> Session::NextStateChange() const {
    // The task stands for the next change from this moment, so take it before starting the work
    // that may cause the change, as ConnectAsync does.
    std::lock_guard lock(_mutex);
    return _stateCompletion->GetTask();
}

bool Session::IsConnected() const {
    // Counts an attempt that is still under way as connected. IsSocketConnected asks the socket
    // itself.
    const auto state = _state.load();
    return state == SessionState::Connecting || state == SessionState::Connected;
}

bool Session::IsSocketConnected() const {
    const auto socket = Socket();
    return socket && socket->IsConnected();
}

std::shared_ptr<ThreadedWebSocket> Session::Socket() const {
    // The caller gets its own reference, which keeps the socket alive even if TearDownConnection
    // drops the session's one meanwhile.
    std::lock_guard lock(_mutex);
    return _socket;
}

std::optional<std::uint32_t> Session::LastKnownSequence() const {
    std::lock_guard lock(_mutex);
    return _lastKnownSequence;
}

void Session::SetShouldForceKeepAlive(std::function<bool()> predicate) {
    std::lock_guard lock(_mutex);
    _shouldForceKeepAlive = std::move(predicate);
}

void Session::ClearFlags() {
    // These flags describe a single connection. DisconnectOnMain reads the background flag before
    // it calls this.
    _lostConnectionInBackground = false;
    _appPausedDuringDequeue = false;
    _isDisconnecting = false;
    _disconnectReadFinalized = false;
}

void Session::ClearContextIf(std::shared_ptr<AsyncContext>& field, const std::shared_ptr<AsyncContext>& ctx) {
    std::lock_guard lock(_mutex);
    // A task that ends late must not clear the context of its successor, so the field is emptied
    // only while it still holds the caller's own context.
    if (field == ctx)
        field.reset();
}

// --- Error handlers -----------------------------------------------------

Session::ErrorHandlerId Session::AddErrorHandler(ErrorHandler handler) {
    std::lock_guard lock(_mutex);
    // Ids grow and handlers are appended, so the order in the list is the order of registration;
    // HandleErrorMessage relies on it to ask the newest first.
    const ErrorHandlerId id = _nextErrorHandlerId++;
    _errorHandlers.emplace_back(id, std::move(handler));
    return id;
}

// An unknown id is ignored. A dispatch already under way works on its own copy of the list and may
// still call the removed handler once, so a handler must own or weakly hold what it uses.
void Session::RemoveErrorHandler(ErrorHandlerId id) {
    std::lock_guard lock(_mutex);
    for (auto it = _errorHandlers.begin(); it != _errorHandlers.end(); ++it) {
        if (it->first == id) {
            _errorHandlers.erase(it);
            return;
        }
    }
}

std::size_t Session::ErrorHandlerCount() const {
    std::lock_guard lock(_mutex);
    return _errorHandlers.size();
}

// --- Connect, login --------------------------------------------------------

void Session::TearDownConnection() {
    std::shared_ptr<AsyncContext> start, enqueue, dequeue;
    std::shared_ptr<ThreadedWebSocket> socket;
    {
        // Moving the pointers out leaves the fields null in one step. EnqueueMessages compares
        // _socket with its own socket and so notices that it has been replaced; cancelling and
        // closing happen outside the lock because they may run other code.
        std::lock_guard lock(_mutex);
        start = std::move(_startContext);
        enqueue = std::move(_enqueueContext);
        dequeue = std::move(_dequeueContext);
        socket = std::move(_socket);
    }
    for (auto* ctx : {&start, &enqueue, &dequeue})
        if (*ctx)
            (*ctx)->Cancel();
    if (socket) {
        // A failure to close is swallowed: the session has already let go of this socket, and the
        // rest of the teardown must go on.
        try {
            socket->Close(WebSocketCloseCode::Normal);
        } catch (...) {
        }
    }
}

void Session::Connect(LoginCredentials credentials, std::shared_ptr<RemoteEnvironment> environment) {
    // A second attempt replaces the first: its task and socket go, so no two
    // sockets ever feed the same queues.
    TearDownConnection();
    // Must come before the reachability check: Disconnect returns at once in the Disconnected
    // state, so a missing network would otherwise be reported to nobody.
    SetState(SessionState::Connecting);
    CheckReachability();
    // Kept for BuildSocketUrl and for Reconnect, which passes it in again. A null environment
    // means the current one.
    _environment = environment ? std::move(environment) : RemoteEnvironment::Current();
    // The running task owns a reference, so the session outlives its own login and connection
    // attempt.
    auto self = std::static_pointer_cast<Session>(shared_from_this());
    auto ctx = Async::Run([self, credentials = std::move(credentials)](AsyncContext::Ptr ctx) mutable {
        return self->StartAsync(std::move(ctx), std::move(credentials));
    });
    std::lock_guard lock(_mutex);
    // Stored so that TearDownConnection can cancel the attempt, be it for a Disconnect or for a
    // newer Connect.
    _startContext = std::move(ctx);
}

base::Task<> Session::StartAsync(std::shared_ptr<AsyncContext> ctx, LoginCredentials credentials) {
    std::exception_ptr failure;
    try {
        auto [userId, token] = co_await LoginAsync(std::move(credentials), _environment);
        // A refused login has already called Disconnect, which cancels this context on the main
        // thread, and a newer Connect cancels it as well. The check keeps such an attempt from
        // opening a socket.
        ctx->ThrowIfCancelled();
        co_await ConnectAsync(userId.value_or(std::string()), token.value_or(std::string()));
    } catch (...) {
        // Held back rather than left to propagate, so the context is cleared for both outcomes
        // before the caller sees the failure.
        failure = std::current_exception();
    }
    ClearContextIf(_startContext, ctx);
    if (failure)
        std::rethrow_exception(failure);
}

base::Task<std::pair<std::optional<std::string>, std::optional<std::string>>> Session::LoginAsync(
    LoginCredentials credentials, std::shared_ptr<RemoteEnvironment> environment) {
    using Result = std::pair<std::optional<std::string>, std::optional<std::string>>;
    if (!environment)
        environment = RemoteEnvironment::Current();
    // Without a login type the id and token in the credentials are taken as they are, and no HTTP
    // request is made.
    if (credentials.LoginType == AnyLoginType::NONE)
        co_return Result{credentials.UserId, credentials.AccessToken};

    CrashManager::SetMetaData("environment", environment ? environment->Name() : std::string());
    CrashManager::SetMetaData("api_version", static_cast<std::int32_t>(ApiVersion()));
    CrashManager::SetMetaData("language", LanguageCode());

    const AnyLoginType kind = credentials.LoginType;
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    Log::Info(std::string("Session.Login.") + http::EnumNameAnyLoginType(kind));

    // A missing value and an empty one are treated alike.
    auto hasText = [](const std::optional<std::string>& value) { return value && !value->empty(); };
    std::exception_ptr invalid;
    // Checks what can be checked before any network traffic. A device login needs no field here;
    // password and social logins with a missing field are reported as an invalid password, the
    // same error a refused password gives.
    switch (kind) {
        case AnyLoginType::LoginPassword:
            if (!hasText(credentials.Username) || !hasText(credentials.Password))
                invalid = std::make_exception_ptr(InvalidPasswordException());
            break;
        case AnyLoginType::LoginDeviceId:
            break;
        case AnyLoginType::LoginFacebook:
        case AnyLoginType::LoginSnapchat:
        case AnyLoginType::LoginApple:
        case AnyLoginType::LoginGoogle:
            if (!hasText(credentials.AccessToken))
                invalid = std::make_exception_ptr(InvalidPasswordException());
            break;
        case AnyLoginType::LoginPhoneNumber:
            // A phone login with a token is complete. Without one it falls into the default case
            // and is reported as "Unsupported login type 'LoginPhoneNumber'
            // (hasAccessToken=False)".
            if (hasText(credentials.AccessToken))
                break;
            [[fallthrough]];
        default:
            invalid = std::make_exception_ptr(base::InvalidOperationException(
                std::string("Unsupported login type '") + http::EnumNameAnyLoginType(kind) +
                "'  (hasAccessToken=" + Bool(hasText(credentials.AccessToken)) + ")"));
            break;
    }
    if (invalid) {
        // On this path the builder is not handed to SendAsync, so it goes back to the pool here.
        FlatBufferBuilderPool::Release(std::move(fbb));
        Disconnect(invalid);
        co_return Result{};
    }

    auto ctx = AsyncContext::Current();
    std::exception_ptr failure;
    try {
        // FlatBuffers cannot nest tables under construction, so content and metadata are finished
        // first and the login request that refers to both is created last, all in the same
        // builder.
        const auto content = credentials.Serialize(*fbb, ApplicationIdentity::VendorId());
        auto core = CoreModule::Instance();
        if (!core)
            throw base::InvalidOperationException("The core module is not loaded");
        const auto metadata = co_await core->AppendMetadata(fbb.get());
        const auto request =
            http::CreateLoginRequest(*fbb, kind, content, metadata);
        auto manager = HttpManager::Instance();
        if (!manager)
            throw base::InvalidOperationException("The HTTP manager is not loaded");
        const HttpResponse response = co_await manager->SendAsync(
            ctx, std::move(fbb), http::HTTPRequestContent::LoginRequest, request.Union());

        // A successful status with an empty body is taken as a refusal, and the login kind decides
        // which: wrong password, unknown device, or a general login failure for the other kinds.
        if (response.ResponseCode() == 200 && response.Payload().empty()) {
            if (kind == AnyLoginType::LoginPassword)
                Disconnect(std::make_exception_ptr(InvalidPasswordException()));
            else if (kind == AnyLoginType::LoginDeviceId)
                Disconnect(std::make_exception_ptr(DeviceNotFoundException()));
            else
                Disconnect(std::make_exception_ptr(LoginException()));
            co_return Result{};
        }
        const auto envelope = response.UnpackFlatBuffer();
        // The root and the tables reached from it are views into the received buffer, so the
        // values needed later are copied out with str().
        const auto* root = envelope.Root();
        if (root->content_type() == http::HTTPResponseContent::networking_ErrorResponse) {
            const auto* error = root->content_as_networking_ErrorResponse();
            if (!error)
                throw base::FormatException("The login answer holds no error response");
            Disconnect(ErrorResponseMapping::ErrorResponseToException(std::type_index(typeid(http::LoginRequest)),
                                                                      *error));
            co_return Result{};
        }
        const auto* login = root->content_as_LoginResponse();
        if (!login)
            throw base::FormatException("The login answer is no login response");
        // Stored before the response code is looked at, so a device id that comes with a refusal
        // is kept too.
        if (login->device_id() && login->device_id()->size() > 0)
            Settings::SetDeviceId(login->device_id()->str());
        // Success returns from inside the switch. The other codes end the session with the
        // matching exception and then return an empty result, which StartAsync's caller never sees
        // as a login.
        switch (login->response_code()) {
            case http::LoginResponseCodeType::Success: {
                std::optional<std::string> userId;
                // A user without an id leaves the value empty; ConnectAsync then turns it down
                // with InvalidTokenException.
                if (login->user() && login->user()->id())
                    userId = login->user()->id()->str();
                std::optional<std::string> token;
                if (login->session_token())
                    token = login->session_token()->str();
                co_return Result{std::move(userId), std::move(token)};
            }
            case http::LoginResponseCodeType::PasswordIncorrect:
                Disconnect(std::make_exception_ptr(InvalidPasswordException()));
                break;
            case http::LoginResponseCodeType::FacebookNotExist:
            case http::LoginResponseCodeType::SnapchatNotExist:
            case http::LoginResponseCodeType::AppleIdNotExist:
            case http::LoginResponseCodeType::GoogleIdNotExist:
                Disconnect(std::make_exception_ptr(SocialAccountNotConnectedException(kind)));
                break;
            case http::LoginResponseCodeType::PhoneNumberNotExist:
                Disconnect(std::make_exception_ptr(PhoneNumberNotConnectedException()));
                break;
            case http::LoginResponseCodeType::PhoneNumberInvalidCode:
                Disconnect(std::make_exception_ptr(PhoneNumberInvalidCodeException()));
                break;
            // Codes not listed above are reported as an unknown device, whatever the login kind
            // was.
            default:
                Disconnect(std::make_exception_ptr(DeviceNotFoundException()));
                break;
        }
        co_return Result{};
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled login belongs to an attempt that was ended or replaced. Calling Disconnect for
    // it would hit the attempt that took its place.
    if (IsCancellation(failure))
        std::rethrow_exception(failure);
    // Failed HTTP exchanges end the attempt with a login failure around
    // them. So does anything unforeseen (an unreadable answer, a module
    // that is not loaded): left alone it would keep the session Connecting
    // with no signal to tell the app.
    Disconnect(std::make_exception_ptr(LoginException(failure)));
    co_return Result{};
}

std::string Session::BuildSocketUrl(const std::string& userId, const std::string& sessionToken) const {
    const auto environment = _environment ? _environment : RemoteEnvironment::Current();
    std::string url = environment ? environment->WebSocketUrl() : std::string();
    // Names are written as given and values are escaped. The first name has no separator of its
    // own, so the environment's URL must already end where a query parameter can follow.
    auto add = [&url](const char* name, const std::string& value) {
        url += name;
        url += HttpManager::EscapeUrl(value);
    };
    add("userId=", userId);
    add("&udid=", sessionToken);
    add("&locale=", LanguageCode());
    add("&version=", ClientVersion());
    add("&apiVersion=", std::to_string(ApiVersion()));
    add("&worldApiVersion=", CoreModule::WorldAPIVersion);
    add("&buildNumber=", BuildManifest::BuildId().value_or(std::string()));
    add("&appId=", ApplicationIdentity::ProductId());
    add("&os=", ApplicationIdentity::OS());
    url += "&installSource=release";
    // Sent when a sequence is left from the last connection: after message 41 the URL carries
    // "&sequence=41". After a full session end there is none, so the server gets no point to
    // resume from.
    if (const auto sequence = LastKnownSequence())
        add("&sequence=", std::to_string(*sequence));
    if (const auto vendorId = ApplicationIdentity::VendorId(); !vendorId.empty())
        add("&vendorId=", vendorId);
    return url;
}

bool Session::CheckReachability() {
    // More than a query: when the network is gone this also ends the session, so callers may
    // ignore the result if they check for cancellation or state afterwards.
    if (NetworkReachabilityProvider::IsNetworkReachable())
        return true;
    const auto socket = Socket();
    // Stays empty when there is no socket yet, as during the login.
    std::optional<SocketDiagnostics> diagnostics;
    if (socket)
        diagnostics = WebSocket::Diagnostics(socket.get());
    Disconnect(std::make_exception_ptr(ConnectionNotFoundException(std::move(diagnostics))));
    return false;
}

base::Task<> Session::ConnectAsync(std::string userId, std::string sessionToken) {
    auto ctx = AsyncContext::Current();
    // Also catches the empty strings that StartAsync passes when a login gave no id or token.
    if (userId.empty() || sessionToken.empty()) {
        Disconnect(std::make_exception_ptr(InvalidTokenException()));
        co_return;
    }
    // Kept because Reconnect starts the next attempt from this pair.
    _userId = std::move(userId);
    _sessionToken = std::move(sessionToken);
    if (!CheckReachability())
        co_return;
    if (ctx)
        ctx->ThrowIfCancelled();

    // The session itself stores the handler made below, so a strong reference in it would be a
    // cycle that keeps the session alive.
    std::weak_ptr<Session> weak = std::static_pointer_cast<Session>(shared_from_this());
    // While the first state change is awaited, every error response ends the
    // attempt, whatever its id.
    const ErrorHandlerId handler =
        AddErrorHandler([weak](std::optional<std::string_view>, const fbs::networking::ErrorResponse& error) {
            if (auto self = weak.lock()) {
                std::shared_ptr<base::TaskCompletionSource<>> completion;
                {
                    std::lock_guard lock(self->_mutex);
                    completion = self->_stateCompletion;
                }
                // The completion is copied under the lock and failed outside it, since
                // ConnectAsync may resume right here. The login request's type is passed so that
                // the error is mapped as it would be for the HTTP login.
                completion->TrySetException(ErrorResponseMapping::ErrorResponseToException(
                    std::type_index(typeid(http::LoginRequest)), error));
            }
            // Claims the error, so neither older handlers nor the general handling in
            // HandleErrorMessage see it.
            return true;
        });
    std::exception_ptr failure;
    try {
        // The server resends what followed this sequence when it restores
        // the connection.
        const auto reported = LastKnownSequence();
        // The URL reads the last known sequence, so it has to be built before that value is reset
        // below.
        auto socket = std::make_shared<ThreadedWebSocket>(BuildSocketUrl(_userId, _sessionToken), true);
        socket->SetWritePass(_socketWritePass.load());
        {
            std::lock_guard lock(_mutex);
            // Published before connecting, so a Disconnect during the handshake finds the socket
            // and closes it.
            _socket = socket;
        }
        co_await socket->ConnectAsync();
        // An attempt replaced while it connected must stop here; going on would prune the queues
        // and reset the sequence of the newer one.
        if (ctx)
            ctx->ThrowIfCancelled();
        {
            std::lock_guard lock(_mutex);
            _lastKnownSequence.reset();
            // What the last connection left unhandled after that sequence
            // comes again from a restoring server, and belongs to an ended
            // session otherwise: handling the copies left here would handle
            // it twice. Room events held during a room join that came
            // before it stay; nothing resends them.
            const auto resent = [&reported](const QueuedMessage& queued) {
                // With 41 reported, queued messages 40 and 41 stay and 42 is removed. With nothing
                // reported all of them are removed.
                return !reported || queued.Message.Sequence() > *reported;
            };
            std::erase_if(_messageQueue, resent);
            std::erase_if(_roomEventQueue, resent);
        }
        // Taken before the loops start. If it were taken later, a quick metadata event could
        // change the state first, and the await below would wait for the change after it.
        auto changed = NextStateChange();
        auto self = std::static_pointer_cast<Session>(shared_from_this());
        auto enqueue = Async::RunInThread(
            [self, socket](AsyncContext::Ptr c) { return self->EnqueueMessages(std::move(c), socket); });
        {
            std::lock_guard lock(_mutex);
            // Has to be set before DequeueMessages starts, because that loop ends as soon as it
            // finds no reading context.
            _enqueueContext = enqueue;
        }
        auto dequeue = Async::Run([self](AsyncContext::Ptr c) { return self->DequeueMessages(std::move(c)); });
        {
            std::lock_guard lock(_mutex);
            _dequeueContext = dequeue;
        }
        // Waiting through the context lets a cancellation end the wait. Otherwise the first state
        // change ends it, or the handler above by failing the completion.
        if (ctx)
            co_await ctx->Wait(std::move(changed));
        else
            co_await changed;
    } catch (...) {
        failure = std::current_exception();
    }
    // Removed whatever the outcome; from here on errors reach the request handlers and the general
    // handling again.
    RemoveErrorHandler(handler);
    if (!failure)
        co_return;
    // A cancelled attempt was ended by Disconnect or replaced by a newer
    // Connect; neither wants this one to disconnect again.
    if (ctx && ctx->IsCancelled())
        std::rethrow_exception(failure);
    Disconnect(failure);
}

// --- Disconnect ------------------------------------------------------------

void Session::Disconnect() {
    Disconnect(NewCancel());
}

void Session::Disconnect(std::exception_ptr cause) {
    // The first cause wins: a failure reported after the session has ended changes nothing and
    // raises no second signal.
    if (_state.load() == SessionState::Disconnected)
        return;
    // Noted before the hop to the main thread, because by the time that runs the app may be in the
    // foreground again.
    if (ApplicationState::IsPaused() || _appPausedDuringDequeue.load())
        _lostConnectionInBackground = true;
    if (!Async::IsMainThread()) {
        auto self = std::static_pointer_cast<Session>(shared_from_this());
        // Goes through Disconnect again instead of straight to DisconnectOnMain, so the state is
        // tested once more and two failures queued from other threads end the session once.
        Async::RunOnMainThread([self, cause]() { self->Disconnect(cause); });
        return;
    }
    DisconnectOnMain(std::move(cause));
}

void Session::DisconnectOnMain(std::exception_ptr cause) {
    if (!cause)
        cause = NewCancel();
    Log::Info("Session.Stop." + ShortTypeName(cause) + ":  background=" + Bool(_lostConnectionInBackground.load()) +
              "  pausedDuringDequeue=" + Bool(_appPausedDuringDequeue.load()));
    // Loops and socket go before any signal, so a listener that connects again is not sharing the
    // queues with the old reader.
    TearDownConnection();

    const bool isConnectionFailure = Is<ConnectionException>(cause);
    // A connection failure in the foreground opens a loss record or updates its exception, but the
    // time of the first loss stays. Repeated failures therefore do not extend the window. Other
    // causes, and losses in the background, are not restorable and drop the record.
    if (isConnectionFailure && !_lostConnectionInBackground.load()) {
        if (_lostConnection)
            _lostConnection->Exception = cause;
        else
            _lostConnection = LostConnection{cause, Now()};
    } else {
        _lostConnection.reset();
    }

    // If the window were 60 seconds, a first loss at second 0 and a failed retry at second 50
    // would both report a lost connection; another failure at second 60 or later ends the session.
    // Queues and sequence are left alone here so the next connection can resume.
    if (_lostConnection && _lostConnection->Time + RestoreWindow > Now()) {
        // State and flags are settled before the signal, because a listener may call Reconnect,
        // which acts only in the Disconnected state.
        SetState(SessionState::Disconnected);
        ClearFlags();
        Signal<>::Dispatch(SessionConnectionLost{
            std::make_exception_ptr(LostConnectionException(_lostConnection->Exception))});
        return;
    }

    _lostConnection.reset();
    {
        // The session is over: queued messages belong to it, and a sequence left behind would make
        // the next connection ask to resume it.
        std::lock_guard lock(_mutex);
        _messageQueue.clear();
        _roomEventQueue.clear();
        _lastKnownSequence.reset();
    }
    _roomEventQueuePaused = false;
    SetState(SessionState::Disconnected);
    // Read before ClearFlags resets it; the signal below still needs the value.
    const bool background = _lostConnectionInBackground.load();
    ClearFlags();
    Signal<>::Dispatch(SessionEnd{background, cause, false});
}

void Session::Logout() {
    if (_state.load() == SessionState::Disconnected)
        return;
    Disconnect(std::make_exception_ptr(LogoutException()));
}

void Session::Reconnect() {
    // An attempt under way or a live connection is left alone.
    if (_state.load() != SessionState::Disconnected)
        return;
    Log::Info("Session.Reconnect");
    Connect(LoginCredentials::Session(_userId, _sessionToken), _environment);
}

bool Session::HandleException(const std::exception_ptr& exception) {
    // These causes end the session. True tells the caller that the exception is dealt with, even
    // if the session had already ended; false leaves it to the caller.
    if (Is<ConnectionErrorException>(exception) || Is<ConnectionNotFoundException>(exception) ||
        Is<MaintenanceException>(exception) || Is<LogoutException>(exception) ||
        Is<UserSuspendedException>(exception) || Is<ForcedUpdateException>(exception) ||
        Is<UserDeletedException>(exception)) {
        Disconnect(exception);
        return true;
    }
    return false;
}

// --- Signals ---------------------------------------------------------------

void Session::OnSessionMetadataEvent(const ServerMessage<socket::system::SessionMetadataEvent>& message) {
    // A metadata event after a loss means the server began a new session instead of restoring the
    // old one, so the end held back in DisconnectOnMain is signalled now. The record is taken out
    // first, so it cannot open a restore window for the new session.
    const auto lost = std::exchange(_lostConnection, std::nullopt);
    if (lost)
        Signal<>::Dispatch(SessionEnd{false, lost->Exception, true});
    std::optional<SessionSnapshot> snapshot;
    try {
        if (!message.Content)
            throw base::FormatException("The session metadata event has no content");
        // Everything is parsed before the first signal, so listeners do not see half of a broken
        // snapshot.
        snapshot.emplace(SessionSnapshot::Parse(*message.Content));
    } catch (...) {
        // Without its starting state the session cannot begin; waiting on
        // would leave it Connecting for good.
        Disconnect(std::current_exception());
        return;
    }
    SessionMetadata metadata;
    // The metadata holds pointers into the message and into the local snapshot. They are valid
    // during the dispatch below; a listener that needs the data later has to copy it.
    metadata.MetaData = message.Content.get();
    metadata.Inventory = snapshot->Inventory;
    metadata.Room = snapshot->Room.Root();
    metadata.Event = snapshot->Event.Root();
    metadata.User = snapshot->User.Root();
    metadata.Inbox = snapshot->Inbox.Root();
    metadata.Crew = snapshot->Crew.Root();
    metadata.Feed = snapshot->Feed.Root();
    Signal<>::Dispatch(metadata);
    // Read before the dispatch and cleared after it, so a listener that asks Settings itself still
    // gets the answer for this login.
    const bool first = Settings::FirstUserLogin();
    Signal<>::Dispatch(SessionBegin{first});
    Settings::SetFirstUserLogin(false);
    // Comes last because it wakes the requests waiting in WaitForConnectionAsync, which should
    // find the listeners already supplied with the session's data.
    SetState(SessionState::Connected);
}

void Session::OnConnectionInfoEvent(const ServerMessage<socket::system::ConnectionInfoEvent>& message) {
    if (!message.Content || !message.Content->is_restored())
        return;
    // Copied before the field is reset. With no recorded loss, listeners get a record with a null
    // exception and the current time.
    LostConnection record = _lostConnection ? *_lostConnection : LostConnection{nullptr, Now()};
    _lostConnection.reset();
    // Sends the presence ahead of the requests that the change to Connected lets through.
    DoSendKeepAlive();
    Signal<>::Dispatch(SessionConnectionRestored{record});
    SetState(SessionState::Connected);
}

void Session::OnAppPaused(const AppPauseChanged& signal) {
    // A resume does not clear the flag; DequeueMessages does so on its next round. A loss noticed
    // right after the app returns thus still counts as one in the background.
    if (signal.IsPaused)
        _appPausedDuringDequeue = true;
}

// --- The loops ---------------------------------------------------------------

bool Session::TryPop(bool roomEvents, QueuedMessage& message) {
    // Locked for a single message, so the reader can go on adding while the caller handles what it
    // took.
    std::lock_guard lock(_mutex);
    auto& queue = roomEvents ? _roomEventQueue : _messageQueue;
    if (queue.empty())
        return false;
    message = std::move(queue.front());
    queue.pop_front();
    return true;
}

base::Task<> Session::EnqueueMessages(std::shared_ptr<AsyncContext> ctx, std::shared_ptr<ThreadedWebSocket> socket) {
    auto sendTimer = steady_clock::now();
    // Both timers start with the loop, so a server that sends no keep-alive at all runs into the
    // timeout as well.
    auto receiveTimer = sendTimer;
    std::vector<std::uint8_t> bytes;
    try {
        while (true) {
            // Loaded anew each round, so a changed pass takes effect on the next one. Zero or less
            // means yielding without a delay.
            const auto pass = _readPass.load();
            if (pass.count() > 0)
                co_await ctx->Delay(static_cast<int>(pass.count()));
            else
                co_await ctx->Yield();
            // The last read of a closed socket is done. The loop idles until DequeueMessages has
            // handled the queues and reports the loss.
            if (_isDisconnecting.load() && _disconnectReadFinalized.load())
                continue;
            if (_state.load() == SessionState::Disconnected)
                break;
            ctx->ThrowIfCancelled();

            bool failed = false;
            try {
                while (socket->TryRead(bytes)) {
                    ServerFrame frame = ServerFrame::FromInflated(std::move(bytes));
                    // The vector was moved from; this gives it a defined empty value for the next
                    // read.
                    bytes = {};
                    // Keep-alives end here: they reset the receive timer, which other messages do
                    // not, and are not queued.
                    if (frame.Type() == socket::ServerServiceType::KeepAlive) {
                        receiveTimer = steady_clock::now();
                        continue;
                    }
                    QueuedMessage queued;
                    queued.Message = ServerMessageDispatcher::Read(frame);
                    // Asked before the message is moved into a queue, because it decides which
                    // queue that is.
                    const bool roomEvent = queued.Message.IsRoomEvent();
                    // HandleErrorMessage opens the error from the frame itself, so the frame
                    // travels along for this service and is dropped for the others.
                    if (frame.Type() == socket::ServerServiceType::Error)
                        queued.Frame = std::make_shared<const ServerFrame>(std::move(frame));
                    {
                        std::lock_guard lock(_mutex);
                        // A reader whose socket was replaced adds nothing:
                        // the next connection has pruned the queues.
                        if (_socket != socket)
                            throw base::OperationCanceledException();
                        (roomEvent ? _roomEventQueue : _messageQueue).push_back(std::move(queued));
                    }
                    // Lets a cancellation stop a long run of waiting messages between two of them.
                    ctx->ThrowIfCancelled();
                }
            } catch (...) {
                const auto error = std::current_exception();
                // A cancellation passes to the outer handler, which ends the loop quietly. Other
                // failures, such as a frame that cannot be read, end the session.
                if (IsCancellation(error))
                    throw;
                Disconnect(error);
                failed = true;
            }
            if (failed)
                break;

            // The socket was found closed before this round, and the read above has just emptied
            // it. All it had received is queued now, so DequeueMessages may report the loss after
            // handling it.
            if (_isDisconnecting.load()) {
                _disconnectReadFinalized = true;
                continue;
            }

            const auto now = steady_clock::now();
            if (now - sendTimer > _keepAliveInterval.load()) {
                std::function<bool()> force;
                {
                    std::lock_guard lock(_mutex);
                    // Copied out because the predicate is foreign code and may call into the
                    // session.
                    force = _shouldForceKeepAlive;
                }
                // In the background nothing is sent unless the predicate asks for it. The timer
                // advances only on a send, so the first round back in the foreground sends at
                // once.
                if ((force && force()) || ApplicationState::NativeState() != NativeApplicationState::Background) {
                    DoSendKeepAlive();
                    sendTimer = now;
                }
            }
            if (now - receiveTimer > _keepAliveTimeout.load()) {
                receiveTimer = now;
                Log::Info("Session.KeepAliveTimeout");
                Disconnect(std::make_exception_ptr(ConnectionErrorException(ConnectionErrorException::KeepAliveTimeout,
                                                                           WebSocket::Diagnostics(socket.get()))));
                break;
            }
        }
    } catch (const base::OperationCanceledException&) {
    } catch (...) {
        Log::Exception(std::current_exception());
    }
    // Also the signal for DequeueMessages to stop, as it tests this field each round.
    ClearContextIf(_enqueueContext, ctx);
}

base::Task<> Session::DequeueMessages(std::shared_ptr<AsyncContext> ctx) {
    std::exception_ptr failure;
    try {
        while (true) {
            {
                std::lock_guard lock(_mutex);
                // The reading loop has ended, so nothing more will arrive; leaving here is no
                // failure and causes no Disconnect.
                if (!_enqueueContext)
                    break;
            }
            // Left as it is during the final read, so a pause at the time of the loss still marks
            // it as one in the background.
            if (!_isDisconnecting.load())
                _appPausedDuringDequeue = false;
            co_await ctx->Yield();
            // Without a network this disconnects and cancels the context, and the next line then
            // leaves the loop.
            CheckReachability();
            ctx->ThrowIfCancelled();
            QueuedMessage message;
            // Ordinary messages are emptied before any room event is taken, so the two kinds are
            // not handled strictly in order of arrival.
            while (TryPop(false, message))
                TryHandleServerMessage(message);
            // While room events are held the loop keeps serving the other queue. With a closed
            // socket it goes on to the connection check, so a pause cannot hide a loss.
            if (_roomEventQueuePaused.load() && IsSocketConnected())
                continue;
            // The pause is tested before each event, since handling one may start a room join that
            // holds back the rest.
            while (!_roomEventQueuePaused.load() && TryPop(true, message))
                TryHandleServerMessage(message);
            CheckSocketConnection();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // CheckSocketConnection's exception ends up here as well: it was thrown in the loop, and the
    // Disconnect below carries it as the cause of the loss.
    ClearContextIf(_dequeueContext, ctx);
    if (failure && !IsCancellation(failure))
        Disconnect(failure);
}

void Session::HandleServerMessage(const QueuedMessage& message) {
    {
        std::lock_guard lock(_mutex);
        // Recorded before the message is handled, so one whose listener throws counts as received
        // and is not requested again on a restore.
        _lastKnownSequence = message.Message.Sequence();
    }
    if (message.Message.Type() == socket::ServerServiceType::Error) {
        HandleErrorMessage(message);
        return;
    }
    // An earlier message of the same drain may have ended the session; what follows it is then no
    // longer raised.
    if (_state.load() == SessionState::Disconnected)
        return;
    ServerMessageDispatcher::Dispatch(message.Message);
}

void Session::TryHandleServerMessage(const QueuedMessage& message) {
    // Contains a failure to its own message: a throwing listener neither stops the loop nor ends
    // the session.
    try {
        HandleServerMessage(message);
    } catch (...) {
        const auto error = std::current_exception();
        if (!UncaughtExceptions::HandleException(error))
            Log::Exception(error);
    }
}

void Session::HandleErrorMessage(const QueuedMessage& message) {
    if (!message.Frame)
        return;
    const auto payload = message.Frame->OpenPayload<fbs::networking::ErrorResponse>("error response");
    const auto& error = *payload.Root();
    Log::Info(std::string("Session.Error: ") + socket::EnumNameServerServiceType(message.Message.Type()) + ": " +
              EscapeControl(error.message() ? error.message()->string_view() : std::string_view()) +
              "  (logout=" + Bool(error.logout()) + "  forcedUpdate=" + Bool(error.forced_update()) +
              "  maintenance=" + Bool(error.maintenance()) + ")");
    std::vector<std::pair<ErrorHandlerId, ErrorHandler>> handlers;
    {
        std::lock_guard lock(_mutex);
        // Handlers run on a copy without the lock, because they may add or remove handlers or
        // otherwise call into the session.
        handlers = _errorHandlers;
    }
    const auto id = message.Message.Id();
    // Newest first, and the first to return true ends the handling. A request's handler passes on
    // errors with another id, so they reach older handlers or the general mapping below.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
        if (it->second(id, error))
            return;
    const auto exception = ErrorResponseMapping::ErrorResponseToException(std::nullopt, error);
    if (HandleException(exception))
        return;
    if (UncaughtExceptions::HandleException(exception))
        return;
    // The exception's text is the server's; the log gets it escaped.
    Log::Exception(std::make_exception_ptr(base::Exception("Session: unhandled " + ShortTypeName(exception) + ": " +
                                                           EscapeControl(base::ExceptionMessage(exception)))));
}

void Session::CheckSocketConnection() {
    if (IsSocketConnected() || _state.load() == SessionState::Disconnected)
        return;
    // A closed socket is reported in steps. The first call sets _isDisconnecting, EnqueueMessages
    // then empties the socket and sets _disconnectReadFinalized, and a later call throws here.
    // Messages received just before the close are thus handled before the session ends.
    if (_disconnectReadFinalized.load()) {
        const auto socket = Socket();
        throw ConnectionErrorException(ConnectionErrorException::Disconnected, WebSocket::Diagnostics(socket.get()));
    }
    _isDisconnecting = true;
}

void Session::DoSendKeepAlive() {
    const auto socket = Socket();
    if (!socket || !socket->IsConnected())
        return;
    const auto presence = Presence::Current();
    std::optional<std::string_view> roomId;
    std::optional<std::string_view> instanceId;
    // World addresses send neither a room id nor an instance id, and an empty instance id counts
    // as none.
    if (presence->RoomAddress && !presence->RoomAddress->IsWorld()) {
        if (const auto& raw = presence->RoomAddress->RawRoomId())
            roomId = *raw;
        if (const auto& instance = presence->RoomAddress->InstanceId(); instance && !instance->empty())
            instanceId = *instance;
    }
    // The spectating flag counts only when there is a local user.
    const bool spectating = presence->HasLocalUser && presence->LocalUserSpectating;
    socket->Write(ClientEnvelope::KeepAlive(roomId, spectating, instanceId).Payload);
}

// --- Requests --------------------------------------------------------------

base::Task<> Session::CheckConnectionAsync() {
    return CheckConnectionAsync(AsyncContext::Current(), std::nullopt);
}

base::Task<> Session::WaitForConnection() {
    return WaitForConnectionAsync(AsyncContext::Current(), std::nullopt);
}

base::Task<> Session::WaitForConnectionAsync(std::shared_ptr<AsyncContext> ctx, std::optional<base::Task<>> giveUp) {
    // Loops because one change need not lead to Connected: from Disconnected, the first goes to
    // Connecting and a second round waits for Connected.
    while (_state.load() != SessionState::Connected) {
        if (ctx)
            co_await ctx->Yield();
        else
            co_await base::Yield();
        if (_state.load() == SessionState::Connected)
            break;
        // Fetched in each round, since a completion serves a single change.
        auto changed = NextStateChange();
        if (giveUp) {
            // Giving up returns normally, without a connection, so callers have to test giveUp
            // themselves afterwards.
            if (giveUp->IsCompleted())
                co_return;
            std::vector<base::Task<>> either{changed, *giveUp};
            co_await base::WhenAny(either);
            if (giveUp->IsCompleted())
                co_return;
            // A failed state change (an error during connection) is the
            // connection attempt's to report.
        } else if (ctx) {
            try {
                co_await ctx->Wait(changed);
            } catch (const AsyncCancelException&) {
                // Only the caller's cancellation leaves the wait; a failed state change is
                // swallowed and the loop tests the state again.
                throw;
            } catch (...) {
            }
        } else {
            try {
                co_await changed;
            } catch (...) {
            }
        }
    }
    if (ctx)
        ctx->ThrowIfCancelled();
}

base::Task<> Session::CheckConnectionAsync(std::shared_ptr<AsyncContext> ctx, std::optional<base::Task<>> giveUp) {
    if (Async::IsMainThread())
        CheckReachability();
    co_await WaitForConnectionAsync(ctx, giveUp);
    // A request that has already been decided skips the socket check, so it cannot report a
    // connection loss of its own.
    if (giveUp && giveUp->IsCompleted())
        co_return;
    CheckSocketConnection();
}

base::Task<> Session::WriteRequestAsync(ClientRequest request) {
    auto ctx = AsyncContext::Current();
    // A request belongs to the session it was made in: the end of that
    // session drops it rather than writing it on the next one, and, as for
    // an awaited request, the timeout from the call bounds the wait for a
    // connection.
    auto giveUp = std::make_shared<base::TaskCompletionSource<>>();
    SignalDelegate<SessionEnd> onEnd([giveUp](const SessionEnd&) { giveUp->TrySetResult(); });
    Signal<SessionEnd>::AddListener(onEnd);
    base::CancellationTokenSource timer;
    auto timeout = base::Delay(_requestTimeout.load(), timer.Token());
    // The continuation also runs when the timer is cancelled during cleanup, so only a delay that
    // ran to its end counts as a timeout.
    timeout.OnCompleted([giveUp, timeout]() mutable {
        if (timeout.IsCompletedSuccessfully())
            giveUp->TrySetResult();
    });
    std::exception_ptr failure;
    try {
        const auto dropped = giveUp->GetTask();
        co_await CheckConnectionAsync(ctx, dropped);
        // The wait returns normally when it is given up; here that becomes a cancellation for the
        // caller, and nothing is written.
        if (dropped.IsCompleted())
            throw AsyncCancelException();
        if (ctx)
            ctx->ThrowIfCancelled();
        const auto socket = Socket();
        if (socket)
            socket->Write(std::move(request.Payload));
    } catch (...) {
        failure = std::current_exception();
    }
    // Both outcomes pass through here, so neither the timer nor the listener, which holds giveUp,
    // outlives the call.
    timer.Cancel();
    Signal<SessionEnd>::RemoveListener(onEnd);
    if (!failure)
        co_return;
    // Errors of the request alone go to the caller unchanged. Others concern the connection: they
    // are passed to Disconnect, and the caller sees a cancellation.
    if (IsRequestOnly(failure))
        std::rethrow_exception(failure);
    if (Async::IsMainThread())
        Disconnect(failure);
    throw AsyncCancelException();
}

base::Task<> Session::AwaitRequestAsync(std::shared_ptr<AsyncContext> ctx, std::shared_ptr<PendingRequest> pending,
                                        ClientRequest request) {
    // Everything that can end the request, from its start: the session's
    // end, the caller's cancellation, the timeout (which also bounds the
    // wait for a connection) and, once it is written, an error response
    // with its id.
    SignalDelegate<SessionEnd> onEnd([pending](const SessionEnd&) { pending->TryFail(NewCancel()); });
    Signal<SessionEnd>::AddListener(onEnd);
    base::CancellationTokenRegistration cancelRegistration;
    if (ctx)
        cancelRegistration = ctx->CancellationToken().Register([pending] { pending->TryFail(NewCancel()); });
    base::CancellationTokenSource timer;
    auto timeout = base::Delay(_requestTimeout.load(), timer.Token());
    timeout.OnCompleted([pending, timeout]() mutable {
        if (timeout.IsCompletedSuccessfully())
            pending->TryFail(NewCancel());
    });
    // Zero stands for no handler added, as when the request ends before it is written; the cleanup
    // then has nothing to remove.
    ErrorHandlerId handler = 0;
    std::exception_ptr failure;
    try {
        // Passed as giveUp, so whatever ends the request also ends its wait for a connection.
        const auto done = pending->Task();
        co_await CheckConnectionAsync(ctx, done);
        if (!done.IsCompleted()) {
            if (ctx)
                ctx->ThrowIfCancelled();
            // Added before the write, so even an immediate error answer finds it.
            handler = AddErrorHandler(
                [pending](std::optional<std::string_view> id, const fbs::networking::ErrorResponse& error) {
                    if (!id || *id != pending->Id())
                        return false;
                    pending->TryCompleteWithError(
                        ErrorResponseMapping::ErrorResponseToException(pending->RequestType(), error));
                    // Claims the error by its id even if the request was decided a moment earlier,
                    // so a late answer is not treated as a general error.
                    return true;
                });
            if (const auto socket = Socket())
                socket->Write(std::move(request.Payload));
        }
        // Throws the failure set by TryFail. A server error arrives here as a normal completion
        // and is picked up from ErrorResponse on the next line.
        co_await done;
        if (const auto error = pending->ErrorResponse())
            std::rethrow_exception(error);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever decided, nothing of the request stays behind.
    pending->TryFail(NewCancel());
    // Stops the delay; its continuation sees a cancelled task and leaves the request alone.
    timer.Cancel();
    cancelRegistration.Unregister();
    if (handler)
        RemoveErrorHandler(handler);
    Signal<SessionEnd>::RemoveListener(onEnd);
    if (!failure)
        co_return;
    if (IsRequestOnly(failure))
        std::rethrow_exception(failure);
    // Disconnect moves to the main thread by itself. The caller gets a cancellation, because the
    // cause is reported through the session's own signals.
    Disconnect(failure);
    throw AsyncCancelException();
}

}  // namespace ql
