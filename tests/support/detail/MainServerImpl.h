#pragma once

// Internal to MainServer's translation units (the API, the plain and the TLS
// connection): the server's state and one TCP connection, a Beast template
// for each stream type. Include nowhere else.

#include "tests/support/MainServer.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include "core/server/FlatBufferClient.h"
#include "core/server/NetworkConnection.h"
#include "core/server/NetworkServer.h"
#include "protocol/Socket_generated.h"

namespace ql::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace main_server_detail {

namespace socket = fbs::networking::socket;

using HttpRequest = http::request<http::vector_body<std::uint8_t>>;

// What the io thread writes to one websocket, in order.
struct Outgoing {
    // Cut: the message's frame header and half its payload, written past
    // the websocket stream, then the TCP connection dropped.
    enum class Kind { Message, Close, Drop, Cut };
    Kind kind = Kind::Message;
    std::vector<std::uint8_t> data;
    bool binary = true;
    std::size_t frameSize = 0;
    std::uint16_t code = 1000;
};

// One TCP connection of either stream type. Io thread only.
struct ConnectionBase {
    static std::shared_ptr<ConnectionBase> MakePlain(MainServer::Impl& server, tcp::socket socket);
    static std::shared_ptr<ConnectionBase> MakeTls(MainServer::Impl& server, tcp::socket socket,
                                                   asio::ssl::context& tls);

    virtual ~ConnectionBase() = default;
    virtual void Start() = 0;
    // Nothing once the websocket has ended.
    virtual void Enqueue(Outgoing outgoing) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Stop() = 0;
};

// A session the server holds for a token: what a restoration continues.
struct SessionState {
    struct Logged {
        socket::ServerServiceType type{};
        std::optional<std::string> id;
        std::vector<std::uint8_t> content;
        std::uint32_t sequence = 0;
    };
    std::string userId;
    std::uint32_t sequence = 0;
    std::vector<Logged> log;
};

// The framework's connection with the websocket as its transport and the
// session's own send path, which numbers every message.
class LoopbackConnection final : public NetworkConnection {
public:
    LoopbackConnection(MainServer::Impl& server, std::weak_ptr<ConnectionBase> socket, int index,
                       std::string userId, SessionState& session);

    using NetworkConnection::Receive;
    using NetworkConnection::Send;

    int Index() const { return _index; }
    SessionState& Session() { return _session; }

    void Send(std::vector<uint8_t> payload) override;
    void Receive(const socket::ClientMessage& clientMessage) override;

    // Numbered with the session's next sequence and kept for a restoration.
    void SendSequenced(socket::ServerServiceType type, std::span<const std::uint8_t> content,
                       std::optional<std::string> id, std::size_t frameSize = 0,
                       Outgoing::Kind kind = Outgoing::Kind::Message);
    void Transmit(std::vector<std::uint8_t> bytes, std::size_t frameSize,
                  Outgoing::Kind kind = Outgoing::Kind::Message);
    // Straight to the websocket (faults and raw frames).
    void Enqueue(Outgoing outgoing);

private:
    MainServer::Impl& _server;
    std::weak_ptr<ConnectionBase> _socket;
    int _index;
    SessionState& _session;
};

class LoopbackClient final : public FlatBufferClient {
public:
    explicit LoopbackClient(std::shared_ptr<LoopbackConnection> connection)
        : FlatBufferClient(connection), _loopback(std::move(connection)) {}

    LoopbackConnection& Loopback() const { return *_loopback; }
    std::weak_ptr<LoopbackConnection> Weak() const { return _loopback; }

private:
    std::shared_ptr<LoopbackConnection> _loopback;
};

class LoopbackServer final : public NetworkServer<LoopbackClient> {};

// Routes through the framework's server: keep-alives of the room service
// are echoed, everything else goes to the test's script.
class ScriptedService : public NetworkService<LoopbackClient> {
public:
    explicit ScriptedService(MainServer::Impl& server) : _server(server) {}
    void OnMessage(LoopbackClient& client, const socket::ClientMessage& message) override;

protected:
    MainServer::Impl& _server;
};

class RoomService final : public ScriptedService {
public:
    using ScriptedService::ScriptedService;
    void OnMessage(LoopbackClient& client, const socket::ClientMessage& message) override;
};

// The union tag at slot 0 of a content table, or 0 when the bytes are not
// a table with one.
std::uint8_t ContentTag(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> ServerMessageBytes(socket::ServerServiceType type,
                                             std::span<const std::uint8_t> payload,
                                             const std::optional<std::string>& id, std::uint32_t sequence);

}  // namespace main_server_detail

using namespace main_server_detail;

struct MainServer::Impl : std::enable_shared_from_this<Impl> {
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    tcp::acceptor acceptor{io};
    asio::steady_timer deadline{io};
    std::unique_ptr<asio::ssl::context> tls;
    std::uint16_t port = 0;
    std::chrono::milliseconds keepAliveEvery{0};
    bool checkTokens = true;
    std::thread thread;

    // Io thread only.
    bool stopped = false;
    std::vector<std::shared_ptr<ConnectionBase>> connections;
    std::vector<std::shared_ptr<asio::steady_timer>> timers;
    LoopbackServer server;
    std::map<std::string, SessionState> sessions;
    // The open websocket that commands go to, and its framework client.
    std::weak_ptr<ConnectionBase> current;
    std::shared_ptr<LoopbackClient> currentClient;
    std::deque<std::function<void(LoopbackClient&)>> waiting;
    int nextConnection = 0;
    // Answers held back to be sent in reverse.
    std::vector<std::function<void()>> reversed;

    // Shared with the test's threads.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<Reply> replies;
    std::vector<Request> requests;
    std::optional<std::pair<std::string, std::string>> autoLogin;
    std::map<std::string, std::string> tokens;  // token -> user id
    std::vector<std::string> issuedTokens;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::deque<Reaction>> reactions;
    // How many answers still to hold back for ReverseNextAnswers.
    int reverseCount = 0;
    Opening opening = Opening::SessionMetadata;
    std::optional<std::vector<std::uint8_t>> metadataContent;
    Restoration restoration = Restoration::Restore;
    bool silent = false;
    int refuseCount = 0;
    int refuseStatus = 403;
    std::vector<Upgrade> upgrades;
    std::vector<Received> received;
    std::vector<Sent> sent;
    std::uint32_t lastSequence = 0;
    std::vector<std::uint16_t> closeCodes;
    int disconnects = 0;
    int failedHandshakes = 0;

    template <class F>
    void Record(F&& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }

    template <class P>
    bool WaitFor(std::chrono::milliseconds timeout, P predicate) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, predicate);
    }

    bool Silent() const {
        std::lock_guard lock(mutex);
        return silent;
    }

    void Listen();
    void Accept();
    void StopAll();

    // Runs `command` on the io thread with the current websocket's client,
    // or on the next one to open.
    void Post(std::function<void(LoopbackClient&)> command);

    // Io thread. An HTTP request read whole: its reply, with any token it
    // issues made valid.
    Reply TakeReply(const HttpRequest& message);
    // Io thread. The upgrade's record, with the refusal status (0: take it).
    struct UpgradeDecision {
        int refusal = 0;
        int connection = -1;
        bool restore = false;
        bool replay = false;
        bool notRestoredFirst = false;
        std::string userId;
        std::string token;
        std::optional<std::uint32_t> sequence;
    };
    UpgradeDecision DecideUpgrade(const HttpRequest& message);
    // Io thread: the upgrade completed.
    void Opened(const std::shared_ptr<ConnectionBase>& socket, const UpgradeDecision& decision,
                std::shared_ptr<LoopbackClient>& client);
    void Closed(const std::shared_ptr<LoopbackClient>& client);
    void OnClientFrame(LoopbackClient& client, std::span<const std::uint8_t> frame);
    void RecordClientClose(std::uint16_t code);
    void RecordFailedHandshake();
    // Io thread: answers one scripted request.
    void React(LoopbackClient& client, const socket::ClientMessage& message, std::uint8_t tag);
    void After(std::chrono::milliseconds delay, std::function<void()> action);
    void SendKeepAlive(LoopbackConnection& connection);
};

template <class Stream>
struct Connection final : ConnectionBase, std::enable_shared_from_this<Connection<Stream>> {
    static constexpr bool Secure = !std::is_same_v<Stream, beast::tcp_stream>;

    MainServer::Impl& server;
    // Without permessage-deflate, as the client.
    websocket::stream<Stream, false> ws;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::vector_body<std::uint8_t>>> parser;
    HttpRequest request;
    std::optional<http::response<http::vector_body<std::uint8_t>>> response;
    std::shared_ptr<LoopbackClient> client;
    std::optional<asio::steady_timer> keepAlive;
    std::deque<Outgoing> pending;
    Outgoing current;
    // The bytes of a cut frame while they are written.
    std::vector<std::uint8_t> cut;
    std::size_t offset = 0;
    bool open = false;
    bool busy = false;
    bool ended = false;

    template <class... Args>
    explicit Connection(MainServer::Impl& impl, Args&&... args)
        : server(impl), ws(std::forward<Args>(args)...) {}

    std::shared_ptr<Connection> Self() { return this->shared_from_this(); }

    void Start() override {
        if constexpr (Secure) {
            ws.next_layer().async_handshake(asio::ssl::stream_base::server,
                                            [self = Self()](const beast::error_code& e) {
                                                if (e) {
                                                    self->server.RecordFailedHandshake();
                                                    return self->Close();
                                                }
                                                self->ReadRequest();
                                            });
        } else {
            ReadRequest();
        }
    }

    void ReadRequest() {
        parser.emplace();
        parser->body_limit(1 << 20);
        http::async_read(ws.next_layer(), buffer, *parser,
                         [self = Self()](const beast::error_code& e, std::size_t) {
                             if (e)
                                 return self->Close();
                             self->request = self->parser->release();
                             if (websocket::is_upgrade(self->request))
                                 self->OnUpgrade();
                             else
                                 self->OnHttp();
                         });
    }

    void OnHttp() {
        MainServer::Reply reply = server.TakeReply(request);
        if (reply.kind == MainServer::Reply::Kind::Drop)
            return Close();
        // An unanswered request holds its connection until the server stops.
        if (reply.kind == MainServer::Reply::Kind::NoAnswer)
            return;
        response.emplace(static_cast<http::status>(reply.status), 11);
        response->set(http::field::content_type, "application/flatbuffers");
        if (!reply.location.empty())
            response->set(http::field::location, reply.location);
        response->body() = std::move(reply.body);
        response->keep_alive(false);
        response->prepare_payload();
        WriteResponseAndClose();
    }

    void WriteResponseAndClose() {
        http::async_write(ws.next_layer(), *response,
                          [self = Self()](const beast::error_code&, std::size_t) { self->Shutdown(); });
    }

    void OnUpgrade() {
        auto decision = server.DecideUpgrade(request);
        if (decision.refusal != 0) {
            response.emplace(static_cast<http::status>(decision.refusal), 11);
            response->set(http::field::content_type, "text/plain");
            const std::string text = decision.refusal == 401 ? "Unauthorized" : "Refused";
            response->body().assign(text.begin(), text.end());
            response->keep_alive(false);
            response->prepare_payload();
            return WriteResponseAndClose();
        }
        ws.set_option(
            websocket::stream_base::timeout{std::chrono::seconds(5), websocket::stream_base::none(), false});
        // Recorded as the frame arrives: a read may still end in another
        // error when the client tears the connection down right after it.
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close)
                server.RecordClientClose(static_cast<std::uint16_t>(ws.reason().code));
        });
        ws.async_accept(request, [self = Self(), decision](const beast::error_code& e) {
            if (e)
                return self->Close();
            self->open = true;
            self->server.Opened(self, decision, self->client);
            self->StartKeepAlives();
            self->ReadNext();
            self->Pump();
        });
    }

    void StartKeepAlives() {
        if (server.keepAliveEvery.count() <= 0)
            return;
        keepAlive.emplace(server.io);
        ArmKeepAlive();
    }

    void ArmKeepAlive() {
        keepAlive->expires_after(server.keepAliveEvery);
        keepAlive->async_wait([self = Self()](const beast::error_code& e) {
            if (e || self->ended || !self->client)
                return;
            self->server.SendKeepAlive(self->client->Loopback());
            self->ArmKeepAlive();
        });
    }

    void ReadNext() {
        buffer.clear();
        ws.async_read(buffer, [self = Self()](const beast::error_code& e, std::size_t) { self->OnRead(e); });
    }

    void OnRead(const beast::error_code& error) {
        if (error)
            return End();
        const auto bytes = buffer.cdata();
        const auto* begin = static_cast<const std::uint8_t*>(bytes.data());
        // The handlers may answer at once; the client stays alive through
        // them even when one ends the connection.
        auto keep = client;
        if (keep)
            server.OnClientFrame(*keep, std::span<const std::uint8_t>(begin, bytes.size()));
        if (!ended)
            ReadNext();
    }

    bool IsOpen() const override { return open && !ended; }

    void Enqueue(Outgoing outgoing) override {
        if (ended)
            return;
        pending.push_back(std::move(outgoing));
        Pump();
    }

    void Pump() {
        if (!open || busy || ended || pending.empty())
            return;
        current = std::move(pending.front());
        pending.pop_front();
        switch (current.kind) {
            case Outgoing::Kind::Drop:
                return Close();
            case Outgoing::Kind::Close:
                busy = true;
                ws.async_close(websocket::close_reason(current.code),
                               [self = Self()](const beast::error_code&) {
                                   self->busy = false;
                                   self->Close();
                               });
                return;
            case Outgoing::Kind::Message:
                busy = true;
                ws.binary(current.binary);
                offset = 0;
                WriteFrame();
                return;
            case Outgoing::Kind::Cut:
                busy = true;
                cut = CutFrame(current.data);
                asio::async_write(ws.next_layer(), asio::buffer(cut),
                                  [self = Self()](const beast::error_code&, std::size_t) {
                                      self->busy = false;
                                      self->Close();
                                  });
                return;
        }
    }

    // An unmasked binary frame's header for the whole message and the first
    // half of its payload: what a peer has read when the link goes mid-frame.
    static std::vector<std::uint8_t> CutFrame(const std::vector<std::uint8_t>& message) {
        std::vector<std::uint8_t> bytes{0x82};
        const std::uint64_t size = message.size();
        if (size < 126) {
            bytes.push_back(static_cast<std::uint8_t>(size));
        } else if (size < 65536) {
            bytes.push_back(126);
            for (int shift = 8; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<std::uint8_t>(size >> shift));
        } else {
            bytes.push_back(127);
            for (int shift = 56; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<std::uint8_t>(size >> shift));
        }
        const auto half = static_cast<std::ptrdiff_t>(std::max<std::size_t>(1, message.size() / 2));
        bytes.insert(bytes.end(), message.begin(), message.begin() + half);
        return bytes;
    }

    void WriteFrame() {
        const std::size_t size = current.data.size();
        const std::size_t frame = current.frameSize == 0 ? size : std::min(current.frameSize, size - offset);
        const bool last = offset + frame >= size;
        ws.auto_fragment(false);
        ws.async_write_some(last, asio::buffer(current.data.data() + offset, frame),
                            [self = Self(), frame, last](const beast::error_code& e, std::size_t) {
                                if (e)
                                    return self->End();
                                self->offset += frame;
                                if (!last)
                                    return self->WriteFrame();
                                self->busy = false;
                                self->Pump();
                            });
    }

    void Shutdown() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        Close();
    }

    void Close() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        End();
    }

    void End() {
        if (ended)
            return;
        ended = true;
        pending.clear();
        if (keepAlive)
            keepAlive->cancel();
        if (open) {
            open = false;
            auto ending = std::move(client);
            server.Closed(ending);
        }
    }

    void Stop() override { Close(); }
};

}  // namespace ql::test
