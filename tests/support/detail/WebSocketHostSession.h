/*
 * Runs scripted websocket connections on an io thread while tests watch from their own threads.
 * Commands are posted to the io context and queued on the newest session, which writes them one at
 * a time once its upgrade is accepted. In the other direction, a session reads the upgrade
 * request, then message after message, and records each in the host's shared state, waking the
 * waiting tests. Session state belongs to the io thread and needs no lock; the recorded results
 * are guarded by a mutex. Every way a connection can finish leads to one end step that counts it
 * once.
 */
#pragma once

// Internal to WebSocketHost's two translation units (plain and TLS): the
// host's state and one connection's session, a Beast template for each
// stream type. Include nowhere else.

#include "tests/support/WebSocketHost.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <openssl/ssl.h>
#include <zlib.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

namespace ql::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace websocket_host_detail {

struct Command {
    enum class Kind { Message, Close, Drop };
    Kind kind = Kind::Message;
    std::vector<std::uint8_t> data;
    bool binary = true;
    std::size_t frameSize = 0;
    std::uint16_t code = 1000;
};

}  // namespace websocket_host_detail

using namespace websocket_host_detail;

// Lets the host hold plain and TLS sessions in one list without knowing the stream type.
struct SessionBase {
    // One per stream type, each in a translation unit of its own: Beast's
    // websocket over TLS and over plain TCP are two large instantiations.
    static std::shared_ptr<SessionBase> MakePlain(WebSocketHost::Impl& host, tcp::socket socket);
    static std::shared_ptr<SessionBase> MakeTls(WebSocketHost::Impl& host, tcp::socket socket,
                                                asio::ssl::context& tls);

    virtual ~SessionBase() = default;
    virtual void Start() = 0;
    virtual void Enqueue(Command command) = 0;
    virtual void Stop() = 0;
};

struct WebSocketHost::Impl : std::enable_shared_from_this<Impl> {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer deadline{io};
    std::optional<asio::ssl::context> tls;
    Upgrade upgrade = Upgrade::Accept;
    std::thread thread;

    // Socket thread only.
    std::vector<std::shared_ptr<SessionBase>> sessions;
    // Commands posted before any session existed, in posting order.
    std::deque<Command> waiting;
    bool stopped = false;

    // Guards the recorded fields below, which the io thread writes and test threads read.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<UpgradeRequest> upgrades;
    std::vector<Message> received;
    std::optional<std::uint16_t> clientClose;
    int failedHandshakes = 0;
    std::vector<std::string> serverNames;
    int connections = 0;
    int disconnects = 0;

    // Applies the change under the lock and notifies after releasing it, so a woken waiter need
    // not block on the mutex again. The change must not call Record or WaitFor itself, as the
    // mutex is not recursive.
    template <class F>
    void Record(F&& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }

    // The predicate runs with the mutex held, so it may read the recorded fields directly but must
    // not lock. A condition already met returns true without waiting.
    template <class P>
    bool WaitFor(std::chrono::milliseconds timeout, P predicate) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, predicate);
    }

    void Accept();
    // Callable from any thread: the handler runs on the io thread, where sessions and waiting may
    // be touched. It holds a reference to the host state, so that outlives a queued command.
    // Commands reaching a stopped host are discarded.
    void Post(Command command) {
        asio::post(io, [self = shared_from_this(), command = std::move(command)]() mutable {
            if (self->stopped)
                return;
            if (self->sessions.empty())
                self->waiting.push_back(std::move(command));
            else
                self->sessions.back()->Enqueue(std::move(command));
        });
    }
    // Belongs on the io thread, and must not be called with the mutex held, because stopping a
    // session records its disconnect. The flag makes repeated calls harmless.
    void StopAll() {
        if (stopped)
            return;
        stopped = true;
        beast::error_code ignored;
        acceptor.close(ignored);
        deadline.cancel();
        for (auto& session : sessions)
            session->Stop();
    }
};

template <class Stream>
struct Session final : SessionBase, std::enable_shared_from_this<Session<Stream>> {
    static constexpr bool Secure = !std::is_same_v<Stream, beast::tcp_stream>;

    WebSocketHost::Impl& host;
    // Without permessage-deflate, as the client.
    websocket::stream<Stream, false> ws;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    std::deque<Command> pending;
    // The command being written. Its bytes are only referenced by the asynchronous write, so it
    // must stay untouched while busy is set.
    Command current;
    std::size_t offset = 0;
    bool open = false;
    // Set while a message or close is in progress: Beast allows one outstanding write per
    // websocket.
    bool busy = false;
    bool ended = false;

    template <class... Args>
    explicit Session(WebSocketHost::Impl& impl, Args&&... args)
        : host(impl), ws(std::forward<Args>(args)...) {}

    // Each asynchronous handler captures this pointer, keeping the session alive until its last
    // operation completes.
    std::shared_ptr<Session> Self() { return this->shared_from_this(); }

    void Start() override {
        if constexpr (Secure) {
            ws.next_layer().async_handshake(asio::ssl::stream_base::server,
                                            [self = Self()](const beast::error_code& e) {
                                                // Recorded before the error check so that failed
                                                // handshakes leave their server name too.
                                                self->RecordServerName();
                                                if (e) {
                                                    self->host.Record([&] { ++self->host.failedHandshakes; });
                                                    self->End();
                                                    return;
                                                }
                                                self->ReadUpgrade();
                                            });
        } else {
            ReadUpgrade();
        }
    }

    void RecordServerName() {
        if constexpr (Secure) {
            const char* name = SSL_get_servername(ws.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
            host.Record([&] { host.serverNames.emplace_back(name ? name : ""); });
        }
    }

    void ReadUpgrade() {
        http::async_read(
            ws.next_layer(), buffer, request,
            [self = Self()](const beast::error_code& e, std::size_t) { self->OnUpgradeRequest(e); });
    }

    void OnUpgradeRequest(const beast::error_code& error) {
        if (error)
            return End();
        WebSocketHost::UpgradeRequest recorded;
        recorded.target = std::string(request.target());
        for (const auto& field : request)
            recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        host.Record([&] { host.upgrades.push_back(std::move(recorded)); });

        // The request is already recorded; returning without starting another operation leaves the
        // client waiting on an open connection.
        if (host.upgrade == WebSocketHost::Upgrade::NeverAnswer)
            return;
        // A plain HTTP request gets the same 403 as a refused upgrade, even when the host accepts
        // upgrades.
        if (host.upgrade == WebSocketHost::Upgrade::Refuse || !websocket::is_upgrade(request)) {
            // Shared with the completion handler because the write only references the response,
            // which must outlive this function.
            auto response = std::make_shared<http::response<http::string_body>>(http::status::forbidden, 11);
            response->set(http::field::content_type, "text/plain");
            response->body() = "Forbidden";
            response->keep_alive(false);
            response->prepare_payload();
            http::async_write(
                ws.next_layer(), *response,
                [self = Self(), response](const beast::error_code&, std::size_t) { self->Drop(); });
            return;
        }
        // Handshakes, opening and closing, get five seconds; an idle connection never times out
        // and no keep-alive pings are sent.
        ws.set_option(
            websocket::stream_base::timeout{std::chrono::seconds(5), websocket::stream_base::none(), false});
        // Recorded as the frame arrives: a read may still end in another
        // error when the client tears the connection down right after it.
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind != websocket::frame_type::close)
                return;
            const auto code = static_cast<std::uint16_t>(ws.reason().code);
            host.Record([&] { host.clientClose = code; });
        });
        // The request has already been read off the stream, so it is handed over for Beast to
        // answer. Opening then pumps whatever was queued during the upgrade.
        ws.async_accept(request, [self = Self()](const beast::error_code& e) {
            if (e)
                return self->End();
            self->open = true;
            self->ReadNext();
            self->Pump();
        });
    }

    void ReadNext() {
        // Beast appends to the buffer, so without this each message would arrive with the earlier
        // ones in front.
        buffer.clear();
        ws.async_read(buffer, [self = Self()](const beast::error_code& e, std::size_t) { self->OnRead(e); });
    }

    void OnRead(const beast::error_code& error) {
        if (error)
            return End();
        WebSocketHost::Message message;
        const auto bytes = buffer.cdata();
        const auto* begin = static_cast<const std::uint8_t*>(bytes.data());
        message.data.assign(begin, begin + bytes.size());
        message.binary = ws.got_binary();
        message.arrival = std::chrono::steady_clock::now();
        host.Record([&] { host.received.push_back(std::move(message)); });
        ReadNext();
    }

    void Enqueue(Command command) override {
        pending.push_back(std::move(command));
        Pump();
    }

    // Starts the next queued command if the connection is open and idle. It is called after an
    // enqueue, after the upgrade and after each finished message, so the queue keeps moving in
    // order.
    void Pump() {
        if (!open || busy || ended || pending.empty())
            return;
        current = std::move(pending.front());
        pending.pop_front();
        switch (current.kind) {
            case Command::Kind::Drop:
                return Drop();
            case Command::Kind::Close:
                // Staying busy holds back later commands during the closing handshake; the
                // connection is dropped afterwards whether or not that succeeded.
                busy = true;
                ws.async_close(websocket::close_reason(current.code),
                               [self = Self()](const beast::error_code&) {
                                   self->busy = false;
                                   self->Drop();
                               });
                return;
            case Command::Kind::Message:
                busy = true;
                ws.binary(current.binary);
                offset = 0;
                WriteFrame();
                return;
        }
    }

    // Writes one frame and calls itself until the message is out. Ten bytes with a frameSize of 4
    // go as 4, 4 and 2, the third marked last; eight bytes go as 4 and 4, with no empty frame
    // after them. An empty message is a single empty frame.
    void WriteFrame() {
        const std::size_t size = current.data.size();
        const std::size_t frame = current.frameSize == 0 ? size : std::min(current.frameSize, size - offset);
        const bool last = offset + frame >= size;
        // Keeps Beast from splitting a write further, so frame boundaries are exactly those
        // computed here.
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

    // Works on the TCP socket beneath any TLS and websocket layers, so neither gets to send a
    // closing message. Errors are ignored since the peer may already have gone.
    void Drop() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws).socket().close(ignored);
        End();
    }

    // Reached from read, write, drop and stop paths, often more than once: closing the socket
    // makes a pending read fail and come here again. The flag keeps the disconnect count at one
    // per session.
    void End() {
        if (ended)
            return;
        ended = true;
        open = false;
        host.Record([&] { ++host.disconnects; });
    }

    // Closing the socket completes pending operations with an error, which lets their handlers
    // release the session.
    void Stop() override {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        End();
    }
};

}  // namespace ql::test
