#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace fbs::networking::socket {
enum class ClientServiceType : uint8_t;
enum class ServerServiceType : uint8_t;
}  // namespace fbs::networking::socket

namespace ql::test {

// The main server on 127.0.0.1, on an ephemeral port, for tests: its HTTP
// endpoint and its websocket on the one port (optionally TLS), served on an
// io thread of its own. The server stops by itself at its deadline.
//
// HTTP: every request is read whole, its HTTPRequest body verified and
// decoded, and recorded; the answer is the next scripted reply (500 when
// none is left, unless logins are answered automatically). Each connection
// is closed after one answer.
//
// Websocket: an upgrade is taken on any path. Its target, parameters and
// headers are recorded; "userId" and "udid" must name a token the server
// issued (a scripted login reply or IssueToken), else the upgrade is refused
// with 401. An accepted connection opens with the system service's
// SessionMetadataEvent; one that carries "sequence" for a token whose
// session the server still holds is restored (ConnectionInfoEvent with
// is_restored, then the messages after that sequence again) or answered
// with a new session, as the test chose. A session is held by its token
// until the next upgrade with that token that is not restored. Every
// message the server writes is a gzip ServerMessage; the session's own
// messages carry real sequence numbers (1, 2, ... per session), while
// keep-alives carry 0 as the server framework writes them.
//
// Client frames are verified as ClientMessages and routed through the
// server framework: the KeepAlive envelope is echoed by the framework, the
// room service's keep-alive (room tag 3) by the room service, each with the
// same id. Every other request is answered as scripted for its (service,
// tag); without a script it is recorded and left unanswered.
//
// Commands that write to the socket (pushes, faults) go to the websocket
// accepted last while it is open; while none is, they wait for the next one
// and follow its opening. A frame that is not a ClientMessage is neither
// recorded nor answered.
//
// Threading: every member may be called from any thread. Waits are bounded
// by their timeout.
class MainServer {
public:
    // A certificate and its key in PEM files, for a server that speaks TLS.
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };

    // ---- Error responses -------------------------------------------------

    // The fields of an ErrorResponse the server writes (socket or HTTP).
    struct ErrorFields {
        std::string message;
        bool logout = false;
        bool forcedUpdate = false;
        bool maintenance = false;
        bool pinAuthRequired = false;
        bool accountDeleted = false;
        struct Suspension {
            std::uint8_t type = 0;
            std::string reason;
            std::uint32_t endsIn = 0;
            std::string verifyAgeUrl;
        };
        std::optional<Suspension> suspension;
        struct AccessDenied {
            bool verifyAgeRequired = false;
            bool requiresAdminOverride = false;
            bool requires18Plus = false;
        };
        std::optional<AccessDenied> accessDenied;
    };

    // ---- HTTP ----------------------------------------------------------

    struct Reply {
        enum class Kind { Answer, NoAnswer, Drop };
        Kind kind = Kind::Answer;
        int status = 200;
        std::vector<std::uint8_t> body;
        std::string location;
        // A login reply that succeeds makes its token valid for the upgrade.
        std::string issuesUserId;
        std::string issuesToken;

        // A 200 carrying an HTTPResponse envelope with the given bytes.
        static Reply FlatBuffer(std::vector<std::uint8_t> bytes);
        // A 200 whose HTTPResponse holds an ErrorResponse with the message.
        static Reply ErrorResponse(const std::string& message);
        // A 200 whose HTTPResponse holds an ErrorResponse with these fields.
        static Reply ErrorResponse(const ErrorFields& fields);
        // A 200 whose HTTPResponse holds a LoginResponse. The user table
        // carries the id (and a username made from it); empty strings are
        // left out. With code 0 (Success) and a token, the token is issued
        // for the user when the reply is served.
        static Reply Login(std::uint8_t responseCode, const std::string& userId, const std::string& token,
                           const std::string& deviceId = {});
        static Reply EmptyOk();
        static Reply Status(int status);
        static Reply Redirect(int status, std::string location);
        // Reads the request and never answers until the server stops.
        static Reply NoAnswer();
        // Reads the request and closes the connection without a byte.
        static Reply Drop();
    };

    struct Request {
        std::string method;
        std::string target;
        std::string query;
        std::string contentType;
        std::optional<std::string> clientDeviceId;
        std::vector<std::uint8_t> body;
        // Set when the body verified as an HTTPRequest.
        bool isEnvelope = false;
        std::uint8_t contentKind = 0;
        std::string version;
        std::optional<std::string> sessionToken;
        // For a LoginRequest: the AnyLoginType tag of its credentials
        // (0 otherwise), and the vendor id of a device login.
        std::uint8_t loginKind = 0;
        std::optional<std::string> loginVendorId;
    };

    // ---- Socket scripting ------------------------------------------------

    // What the server does with one request of a (service, tag). `content`
    // is a finished ServerContent buffer of the answering service `type`.
    struct Reaction {
        enum class Kind {
            Answer,   // one answer with the request's id
            Never,    // recorded, never answered
            Twice,    // the same answer two times
            WrongId,  // the answer with an id the client never made
            Error,    // an Error message (type 0) with the request's id
            // The answer is numbered and kept for a restoration, but its
            // websocket frame is cut after half its payload and the TCP
            // connection dropped.
            CutMidFrame,
            // The TCP connection is dropped instead of an answer.
            Drop,
        };
        // Builds the answer's content from the request's content (the
        // service's ClientContent), on the io thread.
        using Compose = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t> request)>;

        Kind kind = Kind::Never;
        fbs::networking::socket::ServerServiceType type{};
        std::vector<std::uint8_t> content;
        // When set, it makes `content` anew for each request.
        Compose compose;
        ErrorFields error;
        // Applies to whatever is sent; the io thread is not blocked by it.
        std::chrono::milliseconds delay{0};

        static Reaction Answer(fbs::networking::socket::ServerServiceType type,
                               std::vector<std::uint8_t> content);
        static Reaction Never();
        static Reaction Twice(fbs::networking::socket::ServerServiceType type,
                              std::vector<std::uint8_t> content);
        static Reaction WrongId(fbs::networking::socket::ServerServiceType type,
                                std::vector<std::uint8_t> content);
        static Reaction Error(ErrorFields fields);
        static Reaction CutMidFrame(fbs::networking::socket::ServerServiceType type,
                                    std::vector<std::uint8_t> content);
        static Reaction Drop();
        // The same reaction, sent after `wait`.
        Reaction After(std::chrono::milliseconds wait) &&;
        // The same reaction with its content made from each request.
        Reaction Composing(Compose build) &&;
    };

    // How an accepted connection that starts a new session opens.
    enum class Opening {
        SessionMetadata,  // the session-metadata event (the default)
        Nothing,          // nothing: the test pushes what it wants
    };

    // How an upgrade that carries "sequence" for a held session is answered.
    enum class Restoration {
        // ConnectionInfoEvent(is_restored), then what the session sent after
        // the client's sequence again, numbered on from the event.
        Restore,
        RestoreWithoutReplay,
        NewSession,  // a new session: its session-metadata event, sequence from 1
        // ConnectionInfoEvent without is_restored, then a new session.
        NotRestoredThenNewSession,
    };

    struct Options {
        std::optional<Tls> tls;
        std::chrono::milliseconds deadline = std::chrono::seconds(60);
        // Keep-alives the server sends by itself on the open socket; 0: none.
        std::chrono::milliseconds keepAliveEvery{0};
        bool checkTokens = true;
    };

    // What the test learns of one upgrade request.
    struct Upgrade {
        std::string target;
        std::string path;
        // Everything after '?' as sent.
        std::string rawQuery;
        // In the order sent, percent-decoded.
        std::vector<std::pair<std::string, std::string>> parameters;
        std::vector<std::pair<std::string, std::string>> headers;
        enum class Outcome { Refused, NewSession, Restored };
        Outcome outcome = Outcome::Refused;
        // The connection's number, counted from 0 over accepted upgrades;
        // -1 for a refused one.
        int connection = -1;

        // The value of the first parameter or header of that name (headers:
        // any case), or none.
        std::optional<std::string> Parameter(const std::string& name) const;
        std::optional<std::string> Header(const std::string& name) const;
    };

    // One client frame, verified as a ClientMessage.
    struct Received {
        int connection = 0;
        fbs::networking::socket::ClientServiceType type{};
        std::optional<std::string> id;
        // Slot 0 of the service's ClientContent (its union tag); 0 when the
        // payload is not a content table (the KeepAlive envelope).
        std::uint8_t tag = 0;
        std::vector<std::uint8_t> payload;
        std::chrono::steady_clock::time_point arrival;
    };

    // One message the server wrote, keep-alives included.
    struct Sent {
        int connection = 0;
        fbs::networking::socket::ServerServiceType type{};
        std::optional<std::string> id;
        std::uint32_t sequence = 0;
        std::chrono::steady_clock::time_point time;
    };

    // Writes a fresh self-signed certificate for 127.0.0.1 into `folder`
    // with the openssl command; no key is ever committed.
    static Tls MakeSelfSignedCertificate(const std::string& folder);

    explicit MainServer(std::chrono::milliseconds deadline = std::chrono::seconds(60));
    explicit MainServer(Tls tls, std::chrono::milliseconds deadline = std::chrono::seconds(60));
    explicit MainServer(Options options);
    ~MainServer();
    MainServer(const MainServer&) = delete;
    MainServer& operator=(const MainServer&) = delete;

    std::uint16_t Port() const { return _port; }
    // "http://127.0.0.1:<port>", or https with TLS: what --server takes.
    std::string Url() const;
    // Url() + "/api".
    std::string HttpUrl() const;
    // "ws://127.0.0.1:<port>/socket?", wss with TLS.
    std::string SocketUrl() const;
    // TLS handshakes that did not complete (the client refused the peer).
    int FailedHandshakes() const;

    // HTTP scripting and records.
    void Enqueue(Reply reply);
    std::vector<Request> Requests() const;
    // Waits until at least `count` requests arrived; false after `timeout`.
    bool WaitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // When no scripted reply is left, a LoginRequest is answered with
    // Success for `userId`, a freshly issued token and `deviceId`.
    void AnswerLoginsWith(std::string userId, std::string deviceId = {});

    // Tokens.
    void IssueToken(const std::string& userId, const std::string& token);
    // Tokens issued so far, in order (scripted, automatic or given).
    std::vector<std::string> IssuedTokens() const;

    // Socket scripting. Reactions of one (service, tag) are taken in the
    // order given; the last one stays in force for every later request.
    void React(fbs::networking::socket::ClientServiceType service, std::uint8_t tag, Reaction reaction);
    // The next `count` reactions that send (of any service, without delay)
    // are held back until the last of them comes, then all sent newest
    // first: answers in the reverse order of their requests.
    void ReverseNextAnswers(int count);
    void SetOpening(Opening opening);
    // Replaces the content of the session-metadata event (a system
    // ServerContent buffer), for events the client must refuse.
    void SetSessionMetadataContent(std::vector<std::uint8_t> content);
    void SetRestoration(Restoration restoration);

    // Pushes on the session's own send path (sequenced).
    void Push(fbs::networking::socket::ServerServiceType type, std::vector<std::uint8_t> content,
              std::optional<std::string> id = std::nullopt, std::size_t frameSize = 0);
    void PushError(ErrorFields fields, std::optional<std::string> id = std::nullopt);
    // A server keep-alive now (sequence 0).
    void PushKeepAlive();

    // Faults on the latest connection.
    void Close(std::uint16_t code);
    // Drops the TCP connection without a close frame.
    void Drop();
    // No keep-alive leaves the server while set: neither echoes nor its own.
    void SetSilent(bool silent);
    // Any bytes as one message (binary or text), in frames of at most
    // frameSize bytes (0: one frame); not gzip unless the bytes are.
    void SendRaw(std::vector<std::uint8_t> bytes, bool binary = true, std::size_t frameSize = 0);
    // Bytes that are not a gzip stream.
    void SendBadGzip();
    // Any inflated bytes (a ServerMessage the test wrote, or no FlatBuffer
    // at all) as one gzip message, unnumbered and unrecorded.
    void SendGzipped(const std::vector<std::uint8_t>& inflated, std::size_t frameSize = 0);
    // Refuses the next `count` upgrades with `status` (tokens not looked at).
    void RefuseUpgrades(int count, int status = 403);
    // Closes the listening socket (new connections are refused at the TCP
    // level; open ones stay) until Reopen binds the same port again.
    void StopListening();
    void Reopen();

    // Records.
    std::vector<Upgrade> Upgrades() const;
    std::vector<Received> ReceivedMessages() const;
    // The received messages of one (service, tag).
    std::vector<Received> ReceivedOf(fbs::networking::socket::ClientServiceType service,
                                     std::uint8_t tag) const;
    std::vector<Sent> SentMessages() const;
    // The sequence of the last sequenced message of the current session
    // (0 before any).
    std::uint32_t LastSequence() const;
    // Close codes the client sent, one per connection that got one.
    std::vector<std::uint16_t> ClientCloseCodes() const;
    // Websocket connections that ended (closed, dropped or failed).
    int Disconnects() const;

    // Each waits at most `timeout`; false when the condition did not come.
    bool WaitForUpgrades(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForReceived(fbs::networking::socket::ClientServiceType service, std::uint8_t tag,
                         std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForSent(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForDisconnects(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Content buffers (finished ServerContent) for pushes and reactions.
    // The metadata sent by default: the user "user-" + id with a guest's
    // registration status, every other part an empty table.
    static std::vector<std::uint8_t> SessionMetadataContent(const std::string& userId);
    static std::vector<std::uint8_t> ConnectionInfoContent(bool isRestored);
    static std::vector<std::uint8_t> MetadataQuestionContent();
    // The session-metadata event of a signed-in user from finished buffers
    // whose roots are fbs.user.UserSessionMetadata, fbs.user.Inventory and
    // fbs.events.EventSessionMetadata (fixtures written by flatc); an empty
    // part is sent as an empty table. The inventory is copied in through
    // the protocol's reflection schema.
    struct SessionParts {
        std::vector<std::uint8_t> user;
        std::vector<std::uint8_t> inventory;
        std::vector<std::uint8_t> event;
        std::vector<std::uint8_t> crew;
    };
    static std::vector<std::uint8_t> SessionMetadataContent(const SessionParts& parts);
    // An ErrorResponse buffer with these fields.
    static std::vector<std::uint8_t> ErrorResponseBytes(const ErrorFields& fields);

    struct Impl;

private:
    void Open(Options options);

    std::shared_ptr<Impl> _impl;
    std::uint16_t _port = 0;
};

}  // namespace ql::test
