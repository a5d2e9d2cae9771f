/*
 * Runs a WebSocket server for tests on a loopback port, with its own I/O thread. Accept makes a
 * plain or TLS session for each connection, and the sending, closing and dropping calls build a
 * Command and hand it to Impl::Post. The getters copy what has been recorded under the mutex, and
 * the WaitFor calls block on a condition over those same records. Both the deadline timer and the
 * destructor end the run through StopAll.
 */
#include "tests/support/WebSocketHost.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <zlib.h>

#include "tests/support/detail/WebSocketHostSession.h"

namespace ql::test {

namespace {

// The size check comes first because this form of std::equal reads as many characters from b as a
// has. The casts matter because tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::shared_ptr<SessionBase> SessionBase::MakePlain(WebSocketHost::Impl& host, tcp::socket socket) {
    return std::make_shared<Session<beast::tcp_stream>>(host, std::move(socket));
}

void WebSocketHost::Impl::Accept() {
    // The handler owns a reference to the Impl, which therefore lives as long as an accept is
    // pending.
    acceptor.async_accept([self = shared_from_this()](const beast::error_code& error, tcp::socket socket) {
        // Returning without calling Accept again is what ends the accept loop.
        if (error || self->stopped)
            return;
        self->Record([&] { ++self->connections; });
        std::shared_ptr<SessionBase> session;
        if (self->tls)
            session = SessionBase::MakeTls(*self, std::move(socket), *self->tls);
        else
            session = SessionBase::MakePlain(*self, std::move(socket));
        self->sessions.push_back(session);
        // Commands held in waiting go to this session in order, before it starts. They are moved
        // out and cleared, so a later connection does not get them again.
        for (auto& command : self->waiting)
            session->Enqueue(std::move(command));
        self->waiting.clear();
        session->Start();
        self->Accept();
    });
}

// Names match without regard to case and the first match wins. A header that is present but empty
// gives an empty string, not nullopt.
std::optional<std::string> WebSocketHost::UpgradeRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (SameName(key, name))
            return value;
    return std::nullopt;
}

WebSocketHost::WebSocketHost() : WebSocketHost(Options{}) {}

// The accept and the deadline are set up before the thread starts, so nothing here runs alongside
// a handler and io.run() has work from the outset. As the socket already listens, a client can
// connect as soon as the constructor returns.
WebSocketHost::WebSocketHost(Options options) : _impl(std::make_shared<Impl>()) {
    _impl->upgrade = options.upgrade;
    if (options.tls) {
        _impl->tls.emplace(asio::ssl::context::tls_server);
        _impl->tls->use_certificate_chain_file(options.tls->certificateFile);
        _impl->tls->use_private_key_file(options.tls->keyFile, asio::ssl::context::pem);
    }
    // Port 0 lets the system pick a free port, which is read back after the bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    _impl->acceptor.open(endpoint.protocol());
    _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    _impl->acceptor.bind(endpoint);
    _impl->acceptor.listen();
    _port = _impl->acceptor.local_endpoint().port();
    _impl->Accept();
    _impl->deadline.expires_after(options.deadline);
    // A cancelled wait arrives with an error and must not stop the host. The raw pointer holds
    // because the thread's lambda keeps its own reference while io.run() is active.
    _impl->deadline.async_wait([impl = _impl.get()](const beast::error_code& error) {
        if (!error)
            impl->StopAll();
    });
    _impl->thread = std::thread([impl = _impl] { impl->io.run(); });
}

WebSocketHost::~WebSocketHost() {
    // StopAll is posted so that it runs on the I/O thread, where the accept handler also changes
    // the sessions. If io.run() has already returned, the post is not run and the join returns at
    // once.
    asio::post(_impl->io, [impl = _impl.get()] { impl->StopAll(); });
    _impl->thread.join();
    // Sessions refer to the host; they go before it does.
    _impl->sessions.clear();
}

// The path is appended as it stands, so it needs its own leading slash.
std::string WebSocketHost::Url(const std::string& path) const {
    return std::string(_impl->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(_port) + path;
}

void WebSocketHost::Send(std::vector<std::uint8_t> data, std::size_t frameSize) {
    Command command;
    command.data = std::move(data);
    command.frameSize = frameSize;
    _impl->Post(std::move(command));
}

// The data is compressed as a whole first, so frameSize applies to the compressed bytes.
void WebSocketHost::SendGzip(const std::vector<std::uint8_t>& data, std::size_t frameSize) {
    Send(Gzip(data), frameSize);
}

void WebSocketHost::SendText(const std::string& text) {
    Command command;
    command.data.assign(text.begin(), text.end());
    command.binary = false;
    _impl->Post(std::move(command));
}

void WebSocketHost::Close(std::uint16_t code) {
    Command command;
    command.kind = Command::Kind::Close;
    command.code = code;
    _impl->Post(std::move(command));
}

void WebSocketHost::Drop() {
    Command command;
    command.kind = Command::Kind::Drop;
    _impl->Post(std::move(command));
}

// Returns a copy taken under the lock, so the caller can go through it while the I/O thread
// records more.
std::vector<WebSocketHost::UpgradeRequest> WebSocketHost::Upgrades() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->upgrades;
}

std::vector<WebSocketHost::Message> WebSocketHost::Received() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->received;
}

std::optional<std::uint16_t> WebSocketHost::ClientCloseCode() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->clientClose;
}

int WebSocketHost::FailedHandshakes() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->failedHandshakes;
}

std::vector<std::string> WebSocketHost::ServerNames() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->serverNames;
}

int WebSocketHost::Connections() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->connections;
}

// Compares the total recorded, not what arrives after the call, so for a second upgrade pass 2.
bool WebSocketHost::WaitForUpgrades(std::size_t count, std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->upgrades.size() >= count; });
}

bool WebSocketHost::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->received.size() >= count; });
}

bool WebSocketHost::WaitForClientClose(std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->clientClose.has_value(); });
}

bool WebSocketHost::WaitForFailedHandshakes(int count, std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->failedHandshakes >= count; });
}

// One disconnect is enough, including one from before the call.
bool WebSocketHost::WaitForDisconnect(std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->disconnects > 0; });
}

std::vector<std::uint8_t> WebSocketHost::Gzip(const std::vector<std::uint8_t>& data) {
    z_stream stream{};
    // 15 is the largest window; adding 16 asks zlib for a gzip header and trailer instead of its
    // own.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound covers the worst case, so the single Z_FINISH call below has room to end the
    // stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Comes before the check so that the throw does not leak zlib's state; total_out is still
    // readable afterwards.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    out.resize(stream.total_out);
    return out;
}

}  // namespace ql::test
