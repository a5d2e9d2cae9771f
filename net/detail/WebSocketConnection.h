#pragma once

// Internal to ThreadedWebSocket's two translation units (plain and TLS): the
// connection state and the stream's loops, a Beast template for each stream
// type. Include nowhere else.

#include "net/ThreadedWebSocket.h"

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <openssl/ssl.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/ConnectionNotFoundException.h"
#include "base/CancellationToken.h"
#include "base/Task.h"
#include "base/ThreadPool.h"
#include "core/Log.h"
#include "core/async/AsyncContext.h"
#include "net/NetworkReachabilityProvider.h"
#include "net/WebSocketException.h"
#include "protocol/Gzip.h"
#include "protocol/ProtocolException.h"

namespace ql {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace websocket_detail {

// 100-nanosecond ticks of a steady clock: a wall clock stepped back would
// hold every queued message until it caught up again.
inline std::int64_t NowTicks() {
    return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct QueuedMessage {
    std::vector<std::uint8_t> Data;
    std::int64_t Time = 0;
};

// A FIFO shared between the socket's thread and its callers.
class MessageQueue {
public:
    void Push(std::vector<std::uint8_t> data) {
        std::lock_guard lock(_mutex);
        _messages.push_back(QueuedMessage{std::move(data), NowTicks()});
    }

    // Takes the head when it is due.
    bool TryTake(std::vector<std::uint8_t>& data) {
        std::lock_guard lock(_mutex);
        if (_messages.empty() || NowTicks() < _messages.front().Time)
            return false;
        data = std::move(_messages.front().Data);
        _messages.pop_front();
        return true;
    }

private:
    std::mutex _mutex;
    std::deque<QueuedMessage> _messages;
};

inline bool IsIpAddress(const std::string& host) {
    beast::error_code error;
    asio::ip::make_address(host, error);
    return !error;
}

// Failures that mean the peer went away without a closing handshake.
inline bool IsPrematureClose(const beast::error_code& error) {
    return error == beast::error::timeout || error == asio::error::eof ||
           error == asio::error::connection_reset || error == asio::error::connection_aborted ||
           error == asio::error::broken_pipe || error == asio::error::not_connected ||
           error == asio::ssl::error::stream_truncated;
}

}  // namespace websocket_detail

using namespace websocket_detail;

// What the socket's thread shares with the socket object: settings, both
// queues and the open flag. The stream lives in a Link that only the
// socket's thread touches.
struct ThreadedWebSocket::Connection : std::enable_shared_from_this<Connection> {
    struct Link;
    template <class Stream>
    struct LinkOf;

    ThreadedWebSocket* owner;
    const bool gzip;
    std::chrono::milliseconds connectTimeout = DefaultConnectTimeout;
    std::chrono::milliseconds writePass = WritePass;
    std::string trustedCaFile;
    std::size_t maxMessageSize = DefaultMaxMessageSize;
    std::size_t maxInflatedSize = Gzip::DefaultMaxInflatedSize;

    MessageQueue readQueue;
    MessageQueue writeQueue;
    std::atomic<bool> open{false};
    std::atomic<bool> connectStarted{false};
    // Set by Close on any thread; the loops stop at their next step.
    std::atomic<bool> stopping{false};
    // ConnectAsync resumes on the pool once the connect ends, and the socket
    // may be destroyed on another thread meanwhile: its destructor marks the
    // owner gone under this lock, and ConnectAsync reads the owner only
    // under it.
    std::mutex ownerMutex;
    bool ownerGone = false;

    asio::io_context io{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    std::promise<void> threadDone;
    // The stream's owner on the socket's thread (pending operations share it).
    std::shared_ptr<Link> link;

    Connection(ThreadedWebSocket* socket, bool gzipEnabled) : owner(socket), gzip(gzipEnabled) {
        work.emplace(io.get_executor());
        thread = std::thread([this] {
            io.run();
            threadDone.set_value();
        });
    }

    void Join() {
        work.reset();
        asio::post(io, [this] { link.reset(); });
        auto done = threadDone.get_future();
        if (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
            io.stop();
        thread.join();
    }

    base::Task<> Start(base::CancellationToken token);
    void ShutDown();

    // One per stream type, each in a translation unit of its own: Beast's
    // websocket over TLS and over plain TCP are two large instantiations.
    static std::shared_ptr<Link> MakePlainLink(Connection& connection);
    static std::shared_ptr<Link> MakeTlsLink(Connection& connection);
};

struct ThreadedWebSocket::Connection::Link : std::enable_shared_from_this<Link> {
    virtual ~Link() = default;
    virtual void Connect() = 0;
    virtual void ShutDown() = 0;
    virtual void Abort(std::string message) = 0;

    base::TaskCompletionSource<> connected;
    base::CancellationTokenRegistration cancellation;
};

template <class Stream>
struct ThreadedWebSocket::Connection::LinkOf final : Link {
    static constexpr bool Secure = !std::is_same_v<Stream, beast::tcp_stream>;

    // The connection outlives every handler: its thread is joined before it
    // goes, and handlers left behind are destroyed, not run.
    Connection& c;
    std::optional<asio::ssl::context> tls;
    tcp::resolver resolver;
    asio::steady_timer deadline;
    asio::steady_timer writeTimer;
    // Without permessage-deflate: the main server gzips its messages itself,
    // and leaving it out keeps Beast's own deflate out of the build.
    std::optional<websocket::stream<Stream, false>> ws;
    websocket::response_type upgradeResponse;

    bool connectDone = false;
    std::string abortMessage;
    bool writing = false;
    bool closeStarted = false;
    bool stopped = false;
    websocket::close_code closeStatus = websocket::close_code::normal;
    WebSocketCloseCode report = WebSocketCloseCode::NotSet;

    beast::flat_buffer readBuffer;
    std::optional<GzipInflater> inflater;
    std::vector<std::uint8_t> outgoing;

    explicit LinkOf(Connection& connection)
        : c(connection), resolver(connection.io), deadline(connection.io), writeTimer(connection.io) {}

    auto& Lowest() { return beast::get_lowest_layer(*ws); }

    void Connect() override {
        const auto& uri = c.owner->Uri();
        try {
            if constexpr (Secure) {
                tls.emplace(asio::ssl::context::tls_client);
                tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                 asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                 asio::ssl::context::no_tlsv1_1);
                tls->set_default_verify_paths();
                if (!c.trustedCaFile.empty())
                    tls->load_verify_file(c.trustedCaFile);
                tls->set_verify_mode(asio::ssl::verify_peer);
                ws.emplace(c.io, *tls);
                auto& sslStream = ws->next_layer();
                if (!IsIpAddress(uri.Host) &&
                    !SSL_set_tlsext_host_name(sslStream.native_handle(), uri.Host.c_str()))
                    throw WebSocketException("The host name could not be set for TLS.");
                sslStream.set_verify_callback(asio::ssl::host_name_verification(uri.Host));
            } else {
                ws.emplace(c.io);
            }
        } catch (const std::exception& e) {
            Fail(e.what());
            return;
        }
        ws->read_message_max(c.maxMessageSize);
        ws->binary(true);
        ws->set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                       websocket::stream_base::none(), false});
        if (c.gzip) {
            ws->set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
                request.set(beast::http::field::accept_encoding, "gzip");
            }));
            inflater.emplace(c.maxInflatedSize);
        }

        deadline.expires_after(c.connectTimeout);
        deadline.async_wait([self = Self()](const beast::error_code& error) {
            if (!error && !self->connectDone)
                self->Abort("The connection attempt timed out.");
        });
        resolver.async_resolve(
            uri.Host, std::to_string(uri.Port),
            [self = Self()](const beast::error_code& error, tcp::resolver::results_type results) {
                self->OnResolved(error, std::move(results));
            });
    }

    std::shared_ptr<LinkOf> Self() { return std::static_pointer_cast<LinkOf>(shared_from_this()); }

    void OnResolved(const beast::error_code& error, tcp::resolver::results_type results) {
        if (connectDone)
            return;
        if (error)
            return Fail(error);
        Lowest().async_connect(results, [self = Self()](const beast::error_code& e, const tcp::endpoint&) {
            self->OnTcpConnected(e);
        });
    }

    void OnTcpConnected(const beast::error_code& error) {
        if (connectDone)
            return;
        if (error)
            return Fail(error);
        beast::error_code ignored;
        Lowest().socket().set_option(tcp::no_delay(true), ignored);
        if constexpr (Secure) {
            ws->next_layer().async_handshake(
                asio::ssl::stream_base::client,
                [self = Self()](const beast::error_code& e) { self->Upgrade(e); });
        } else {
            Upgrade({});
        }
    }

    void Upgrade(const beast::error_code& error) {
        if (connectDone)
            return;
        if (error)
            return Fail(error);
        const auto& uri = c.owner->Uri();
        const bool v6 = uri.Host.find(':') != std::string::npos;
        const std::string host = (v6 ? "[" + uri.Host + "]" : uri.Host) + ":" + std::to_string(uri.Port);
        ws->async_handshake(upgradeResponse, host, uri.Target,
                            [self = Self()](const beast::error_code& e) { self->OnUpgraded(e); });
    }

    void OnUpgraded(const beast::error_code& error) {
        if (connectDone)
            return;
        if (error == websocket::error::upgrade_declined)
            return Fail("The server returned status code '" + std::to_string(upgradeResponse.result_int()) +
                        "' when status code '101' was expected.");
        if (error)
            return Fail(error);
        connectDone = true;
        deadline.cancel();
        upgradeResponse = {};
        // The closing handshake gets the connect timeout too, so a peer that
        // never answers it cannot hold the socket's thread.
        ws->set_option(
            websocket::stream_base::timeout{c.connectTimeout, websocket::stream_base::none(), false});
        if (c.stopping.load()) {
            Complete(std::make_exception_ptr(WebSocketException("The socket was closed.")));
            ShutDown();
            return;
        }
        c.open = true;
        ReadNext();
        ScheduleWrite();
        c.owner->SetConnectedAt(std::chrono::system_clock::now());
        cancellation = {};
        Complete(nullptr);
    }

    // The awaiting code resumes on the pool, never on the socket's thread,
    // where destroying the socket would have that thread join itself.
    void Complete(std::exception_ptr failure) {
        base::ThreadPool::QueueUserWorkItem([done = connected, failure] {
            if (failure)
                done.TrySetException(failure);
            else
                done.TrySetResult();
        });
    }

    void Fail(const beast::error_code& error) { Fail(abortMessage.empty() ? error.message() : abortMessage); }

    void Fail(std::string message) {
        if (connectDone)
            return;
        connectDone = true;
        stopped = true;
        deadline.cancel();
        resolver.cancel();
        if (ws) {
            beast::error_code ignored;
            Lowest().socket().close(ignored);
        }
        cancellation = {};
        Complete(std::make_exception_ptr(WebSocketException(std::move(message))));
        Release();
    }

    void Abort(std::string message) override {
        if (connectDone)
            return;
        abortMessage = std::move(message);
        resolver.cancel();
        if (ws) {
            beast::error_code ignored;
            Lowest().socket().close(ignored);
        }
    }

    void Release() {
        if (c.link.get() == this)
            c.link.reset();
    }

    // Reading loop. A message is gathered from read_some calls of our own
    // rather than one whole-message read: Beast's message read resumes after
    // each frame part without holding the stream, so a close handshake
    // started meanwhile can consume the rest of that frame and leave the
    // read to size its next part from a spent frame. Between our calls
    // nothing of ours is pending, and once stopped we start no other.
    static constexpr std::size_t ReadChunk = 64 * 1024;

    void ReadNext() {
        readBuffer.clear();
        ReadSome();
    }

    void ReadSome() {
        ws->async_read_some(readBuffer.prepare(ReadChunk), [self = Self()](const beast::error_code& error,
                                                                           std::size_t bytes) {
            self->OnReadSome(error, bytes);
        });
    }

    void OnReadSome(const beast::error_code& error, std::size_t bytes) {
        if (error)
            return OnReadFailed(error);
        readBuffer.commit(bytes);
        if (stopped)
            return;
        if (!ws->is_message_done())
            return ReadSome();
        OnMessage();
    }

    void OnMessage() {
        const auto bytes = readBuffer.cdata();
        const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(bytes.data()),
                                                 bytes.size());
        try {
            if (inflater) {
                const auto inflated = inflater->Inflate(data);
                c.readQueue.Push(std::vector<std::uint8_t>(inflated.begin(), inflated.end()));
            } else {
                c.readQueue.Push(std::vector<std::uint8_t>(data.begin(), data.end()));
            }
        } catch (const ProtocolException& e) {
            Log::Exception(std::current_exception());
            // The inflater refuses before taking more than its cap; the peer
            // hears the same code as for an oversized frame.
            if (std::string_view(e.Message()).find("inflates to more than") != std::string_view::npos) {
                report = WebSocketCloseCode::TooBig;
                closeStatus = websocket::close_code::too_big;
            }
            return StopReading();
        }
        ReadNext();
    }

    void OnReadFailed(const beast::error_code& error) {
        if (error == asio::error::operation_aborted || stopped) {
            // Our own close ended the read.
        } else if (error == websocket::error::closed) {
            const int code = ws->reason().code;
            report = IsDefinedCloseCode(code) ? static_cast<WebSocketCloseCode>(code)
                                              : WebSocketCloseCode::Undefined;
        } else if (error == websocket::error::message_too_big) {
            report = WebSocketCloseCode::TooBig;
        } else if (IsPrematureClose(error)) {
            report = WebSocketCloseCode::Away;
            c.owner->SetSocketError(WebSocketError::ConnectionClosedPrematurely);
        } else {
            c.owner->SetSocketError(WebSocketError::Unknown);
            Log::Exception(
                std::make_exception_ptr(WebSocketException("The socket read failed: " + error.message())));
        }
        StopReading();
    }

    void StopReading() {
        c.owner->Close(report);
        ShutDown();
    }

    // Writing loop.
    void ScheduleWrite() {
        writeTimer.expires_after(c.writePass);
        writeTimer.async_wait([self = Self()](const beast::error_code& error) {
            if (!error)
                self->WriteNext();
        });
    }

    void WriteNext() {
        if (stopped)
            return;
        if (!c.writeQueue.TryTake(outgoing))
            return ScheduleWrite();
        writing = true;
        ws->async_write(asio::buffer(outgoing), [self = Self()](const beast::error_code& error, std::size_t) {
            self->OnWritten(error);
        });
    }

    void OnWritten(const beast::error_code& error) {
        writing = false;
        outgoing.clear();
        if (stopped)
            return ShutDown();
        if (error) {
            // A send that fails leaves the socket useless: say so, instead of
            // reading as connected while every later message is lost.
            Log::Warning("The socket could not send a message: " + error.message());
            c.owner->SetSocketError(IsPrematureClose(error) ? WebSocketError::ConnectionClosedPrematurely
                                                            : WebSocketError::Unknown);
            report = IsPrematureClose(error) ? WebSocketCloseCode::Away : WebSocketCloseCode::Abnormal;
            return StopReading();
        }
        ScheduleWrite();
    }

    // Runs on the socket's thread, once Close has marked the socket
    // stopping (or the loops stop by themselves).
    void ShutDown() override {
        if (!connectDone) {
            Abort("The socket was closed.");
            return;
        }
        stopped = true;
        writeTimer.cancel();
        if (writing || closeStarted)
            return;
        if (ws && ws->is_open()) {
            closeStarted = true;
            ws->async_close(websocket::close_reason(closeStatus), [self = Self()](const beast::error_code&) {
                beast::error_code ignored;
                self->Lowest().socket().close(ignored);
                self->Release();
            });
            return;
        }
        if (ws) {
            beast::error_code ignored;
            Lowest().socket().close(ignored);
        }
        Release();
    }
};

}  // namespace ql
