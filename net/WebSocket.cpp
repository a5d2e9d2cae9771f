/*
 * Holds what sockets share whatever their transport: URL parsing, the recorded close code, error
 * and times, and the diagnostics made from them. The recorded values sit behind one mutex per
 * socket, so the network side and callers can use them from different threads. Diagnostics reads
 * them through the getters, adds network reachability and classifies the socket by comparing its
 * address with the environment's URL and the process-wide world host.
 */
#include "net/WebSocket.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/Exceptions.h"
#include "net/NetworkReachabilityProvider.h"
#include "net/RemoteEnvironment.h"

namespace ql {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::mutex s_worldHostMutex;
std::string s_worldHost;

}  // namespace

// NotSet is not listed and so does not count as defined. A new enumerator has to be added here as
// well, or it falls to the default and is rejected.
bool IsDefinedCloseCode(int code) {
    switch (static_cast<WebSocketCloseCode>(code)) {
        case WebSocketCloseCode::Normal:
        case WebSocketCloseCode::Away:
        case WebSocketCloseCode::ProtocolError:
        case WebSocketCloseCode::UnsupportedData:
        case WebSocketCloseCode::Undefined:
        case WebSocketCloseCode::NoStatus:
        case WebSocketCloseCode::Abnormal:
        case WebSocketCloseCode::InvalidData:
        case WebSocketCloseCode::PolicyViolation:
        case WebSocketCloseCode::TooBig:
        case WebSocketCloseCode::MandatoryExtension:
        case WebSocketCloseCode::ServerError:
        case WebSocketCloseCode::TlsHandshakeFailure:
            return true;
        default:
            return false;
    }
}

std::string WebSocket::Address::AbsoluteUri() const {
    std::string uri = Scheme + "://" + Host;
    const std::uint16_t defaultPort = IsSecure() ? 443 : 80;
    if (Port != defaultPort)
        uri += ":" + std::to_string(Port);
    return uri + Target;
}

WebSocket::Address WebSocket::ParseUrl(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        throw base::FormatException("Invalid URI: The format of the URI could not be determined.");
    Address address;
    address.Scheme = Lower(url.substr(0, schemeEnd));
    if (address.Scheme != "ws" && address.Scheme != "wss")
        throw base::ArgumentException("Unsupported protocol: " + address.Scheme);

    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = url.find_first_of("/?#", authorityStart);
    // With no delimiter authorityEnd is npos; the count is then still larger than the rest of the
    // string, and substr cuts it to that rest.
    const std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    address.Target = authorityEnd == std::string::npos ? "/" : url.substr(authorityEnd);
    // A fragment is meant for the client and is not part of a request. Removing it can leave the
    // target empty, as with "#top", which is why the slash is added afterwards.
    if (const auto fragment = address.Target.find('#'); fragment != std::string::npos)
        address.Target.erase(fragment);
    if (address.Target.empty() || address.Target.front() != '/')
        address.Target.insert(0, "/");
    if (authority.find('@') != std::string::npos)
        throw base::FormatException("Invalid URI: user information is not accepted in a socket URL.");

    std::string host = authority;
    std::string port;
    // An IPv6 address has colons of its own, so the brackets decide where it ends. For
    // "[::1]:8080" close is 4, the port starts at 6 and the host becomes "::1".
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos)
            throw base::FormatException("Invalid URI: The hostname could not be parsed.");
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':')
                throw base::FormatException("Invalid URI: The hostname could not be parsed.");
            port = host.substr(close + 2);
        }
        host = host.substr(1, close - 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.erase(colon);
    }
    if (host.empty())
        throw base::FormatException("Invalid URI: The hostname could not be parsed.");
    address.Host = Lower(host);
    // The default also stands when the port is left empty, as in "example.com:".
    address.Port = address.IsSecure() ? 443 : 80;
    if (!port.empty()) {
        unsigned value = 0;
        // from_chars stops at the first character that is no digit, so the end check rejects
        // "80a". Parsing into a wider type lets the range check catch 70000 before the cast to 16
        // bits could wrap it.
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            throw base::FormatException("Invalid URI: Invalid port specified.");
        address.Port = static_cast<std::uint16_t>(value);
    }
    return address;
}

WebSocketCloseCode WebSocket::CloseCode() const {
    std::lock_guard lock(_stateMutex);
    return _closeCode;
}

void WebSocket::SetCloseCode(WebSocketCloseCode code) {
    std::lock_guard lock(_stateMutex);
    _closeCode = code;
}

// Test and write share one lock, so when two threads report a reason, exactly one is recorded and
// only that caller gets true.
bool WebSocket::SetCloseCodeIfNotSet(WebSocketCloseCode code) {
    std::lock_guard lock(_stateMutex);
    if (_closeCode != WebSocketCloseCode::NotSet)
        return false;
    _closeCode = code;
    return true;
}

std::optional<WebSocketError> WebSocket::SocketError() const {
    std::lock_guard lock(_stateMutex);
    return _socketError;
}

void WebSocket::SetSocketError(std::optional<WebSocketError> error) {
    std::lock_guard lock(_stateMutex);
    _socketError = error;
}

std::optional<WebSocket::TimePoint> WebSocket::ConnectedAt() const {
    std::lock_guard lock(_stateMutex);
    return _connectedAt;
}

void WebSocket::SetConnectedAt(std::optional<TimePoint> time) {
    std::lock_guard lock(_stateMutex);
    _connectedAt = time;
}

std::optional<WebSocket::TimePoint> WebSocket::DisconnectedAt() const {
    std::lock_guard lock(_stateMutex);
    return _disconnectedAt;
}

void WebSocket::SetDisconnectedAt(std::optional<TimePoint> time) {
    std::lock_guard lock(_stateMutex);
    _disconnectedAt = time;
}

void WebSocket::SetWorldServerHost(std::string host) {
    std::lock_guard lock(s_worldHostMutex);
    // Lowercased like the host from ParseUrl, because Diagnostics searches for it with a
    // case-sensitive find.
    s_worldHost = Lower(std::move(host));
}

std::string WebSocket::WorldServerHost() {
    std::lock_guard lock(s_worldHostMutex);
    return s_worldHost;
}

// Accepts null, for which it reports reachability with type Unknown and code NotSet. Each getter
// locks on its own, so the caller must not hold the state mutex.
SocketDiagnostics WebSocket::Diagnostics(const WebSocket* socket) {
    SocketDiagnostics diagnostics;
    diagnostics.IsNetworkReachable = NetworkReachabilityProvider::IsNetworkReachable();
    if (!socket) {
        diagnostics.SocketType = static_cast<std::int32_t>(WebSocketType::Unknown);
        diagnostics.CloseCode = static_cast<std::int32_t>(WebSocketCloseCode::NotSet);
        return diagnostics;
    }
    const std::string uri = socket->Uri().AbsoluteUri();
    WebSocketType type = WebSocketType::Unknown;
    const auto environment = RemoteEnvironment::Current();
    const std::string worldHost = WorldServerHost();
    // The empty checks matter: every string starts with and contains the empty string, so an unset
    // URL or world host would match any socket. The session test comes first and wins when both
    // match.
    if (environment && !environment->WebSocketUrl().empty() && uri.starts_with(environment->WebSocketUrl()))
        type = WebSocketType::Session;
    else if (!worldHost.empty() && uri.find(worldHost) != std::string::npos)
        type = WebSocketType::World;
    diagnostics.SocketType = static_cast<std::int32_t>(type);
    // Without a recorded error the field keeps its default value.
    if (const auto error = socket->SocketError())
        diagnostics.SocketError = static_cast<std::int32_t>(*error);
    diagnostics.CloseCode = static_cast<std::int32_t>(socket->CloseCode());
    diagnostics.ConnectedAt = socket->ConnectedAt();
    diagnostics.DisconnectedAt = socket->DisconnectedAt();
    return diagnostics;
}

}  // namespace ql
