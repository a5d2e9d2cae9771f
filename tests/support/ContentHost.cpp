/*
 * Runs a small HTTP/1.1 server on the loopback interface so that tests can script responses,
 * delays, stalls and cut-off transfers. A single background thread drives an io_context, on which
 * Accept starts one Serve coroutine per connection. Serve records a request, looks up its handler
 * by target and writes the response according to its timing fields. Test threads add routes and
 * read the recorded requests meanwhile, so both collections are guarded by one mutex. A target
 * without a route at the time of the request gets a 404.
 */
#include "tests/support/ContentHost.h"

#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <thread>

#include "base/MD5.h"

namespace ql::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The mutex guards routes and requests, and arrived signals growth of the latter. The acceptor is
// constructed from io, so io has to be declared before it.
struct ContentHost::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::map<std::string, Handler> routes;
    std::vector<Request> requests;

    // Returns a copy, so the handler runs without the lock and may itself call Route or Requests.
    // An unknown target yields an empty Handler, which tests as false.
    Handler Find(const std::string& target) {
        std::lock_guard lock(mutex);
        auto it = routes.find(target);
        return it == routes.end() ? Handler{} : it->second;
    }
};

namespace {

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 304:
            return "Not Modified";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Waits on a timer instead of sleeping, since a sleep would hold up the other connections on the
// same thread. Zero or negative delays return at once.
asio::awaitable<void> Pause(std::chrono::milliseconds delay) {
    if (delay.count() <= 0)
        co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(delay);
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// Serves requests on one connection until a read or write fails or a stall is set to end it.
// Returning destroys the socket, which closes the connection.
asio::awaitable<void> Serve(ContentHost::Impl* impl, tcp::socket socket) {
    // Lives outside the loop because a read may already take in bytes of the next request, and
    // these must be there for the next iteration.
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    for (;;) {
        http::request<http::string_body> request;
        co_await http::async_read(socket, buffer, request, asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return;
        ContentHost::Request record;
        record.method = std::string(request.method_string());
        record.target = std::string(request.target());
        record.arrival = std::chrono::steady_clock::now();
        for (const auto& field : request) {
            std::string name(field.name_string());
            // Names are lower-cased so that Header can find them however the client wrote them.
            // The unsigned char parameter matters, as tolower is undefined for negative values.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            record.headers[name] = std::string(field.value());
        }
        {
            // The request is recorded before its handler runs, so WaitForRequests can return while
            // the response is still pending. The lock ends with this block and is not held across
            // a suspension.
            std::lock_guard lock(impl->mutex);
            impl->requests.push_back(record);
        }
        impl->arrived.notify_all();

        ContentHost::Response response;
        if (auto handler = impl->Find(record.target))
            response = handler(record);
        else
            response.status = 404, response.body = "not found";

        co_await Pause(response.headerDelay);
        std::ostringstream head;
        head << "HTTP/1.1 " << response.status << " " << Reason(response.status) << "\r\n";
        for (const auto& [name, value] : response.headers)
            head << name << ": " << value << "\r\n";
        // Neither a 304 nor an answer to HEAD carries a body, so no framing header is generated
        // and the loop goes straight on to the next request.
        const bool bodyless = response.status == 304 || record.method == "HEAD";
        if (!bodyless) {
            if (response.chunked)
                head << "Transfer-Encoding: chunked\r\n";
            else
                head << "Content-Length: " << response.body.size() << "\r\n";
        }
        head << "\r\n";
        // The temporary string lives until the whole co_await expression ends, so the buffer stays
        // valid during the write.
        co_await asio::async_write(socket, asio::buffer(head.str()),
                                   asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return;
        if (bodyless)
            continue;

        // With a 10-byte body, stallAfter 4 and writeSize 3, pieces of 3 and 1 bytes go out, then
        // comes the stall, and after a resume pieces of 3 and 3. A stallAfter at or beyond the
        // body size means no stall.
        const bool stalls = response.stallAfter < response.body.size();
        size_t limit = stalls ? response.stallAfter : response.body.size();
        size_t sent = 0;
        for (;;) {
            while (sent < limit) {
                // writeSize must be above zero, otherwise sent would never advance.
                const size_t n = std::min(response.writeSize, limit - sent);
                std::string piece = response.body.substr(sent, n);
                if (response.chunked) {
                    // The chunk size is written in hex, so 26 bytes are announced as 1a. Below,
                    // sent grows by n and not by the size of the framed piece, because limit
                    // counts body bytes.
                    std::ostringstream chunk;
                    chunk << std::hex << piece.size() << "\r\n" << piece << "\r\n";
                    piece = chunk.str();
                }
                co_await asio::async_write(socket, asio::buffer(piece),
                                           asio::redirect_error(asio::use_awaitable, ec));
                if (ec)
                    co_return;
                sent += n;
                if (sent < limit)
                    co_await Pause(response.writePause);
            }
            if (limit == response.body.size())
                break;
            co_await Pause(response.stallFor);
            // Closing here leaves the body short of its Content-Length or without its final chunk,
            // which a client sees as an interrupted transfer.
            if (!response.resumeAfterStall)
                co_return;
            limit = response.body.size();
        }
        if (response.chunked) {
            co_await asio::async_write(socket, asio::buffer(std::string("0\r\n\r\n")),
                                       asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return;
        }
    }
}

asio::awaitable<void> Accept(ContentHost::Impl* impl) {
    for (;;) {
        boost::system::error_code ec;
        tcp::socket socket =
            co_await impl->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return;
        // Connections share the io_context and its one thread, so handlers never run at the same
        // time, but a handler that blocks holds up the others.
        asio::co_spawn(impl->io, Serve(impl, std::move(socket)), asio::detached);
    }
}

}  // namespace

// A missing header and an empty one both come back as an empty string.
std::string ContentHost::Request::Header(const std::string& lowerCaseName) const {
    auto it = headers.find(lowerCaseName);
    return it == headers.end() ? std::string() : it->second;
}

ContentHost::ContentHost(std::chrono::seconds deadline) : _impl(std::make_unique<Impl>()) {
    // Port 0 lets the system choose a free port, which is read back once bind has succeeded. Hosts
    // in parallel tests therefore do not collide.
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    _impl->acceptor.open(endpoint.protocol());
    _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    _impl->acceptor.bind(endpoint);
    _impl->acceptor.listen();
    _port = _impl->acceptor.local_endpoint().port();
    // Has to be spawned before the thread starts, because run_for returns at once when the context
    // has no work. The deadline covers the host's whole life, and after it nothing is answered.
    asio::co_spawn(_impl->io, Accept(_impl.get()), asio::detached);
    Impl* impl = _impl.get();
    _impl->thread = std::thread([impl, deadline] { impl->io.run_for(deadline); });
}

ContentHost::~ContentHost() {
    // stop() does not interrupt a handler that is already running. The join waits for it, so
    // nothing uses Impl after it is freed.
    _impl->io.stop();
    if (_impl->thread.joinable())
        _impl->thread.join();
}

std::string ContentHost::Origin() const {
    return "http://127.0.0.1:" + std::to_string(_port);
}

void ContentHost::Route(const std::string& target, Response response) {
    Route(target, Handler([response](const Request&) { return response; }));
}

void ContentHost::Route(const std::string& target, Handler handler) {
    std::lock_guard lock(_impl->mutex);
    // Replaces an earlier handler for the same target. A request already being answered keeps the
    // copy it was given.
    _impl->routes[target] = std::move(handler);
}

std::vector<ContentHost::Request> ContentHost::Requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}

// Filters the copy returned by Requests and takes no lock of its own, as locking the non-recursive
// mutex here as well would deadlock.
std::vector<ContentHost::Request> ContentHost::RequestsFor(const std::string& target) const {
    std::vector<Request> matching;
    for (auto& r : Requests())
        if (r.target == target)
            matching.push_back(r);
    return matching;
}

bool ContentHost::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_impl->mutex);
    // Counts requests to any target since construction, so it returns true immediately if enough
    // have arrived already, and false on timeout.
    return _impl->arrived.wait_for(lock, timeout, [&] { return _impl->requests.size() >= count; });
}

ContentHost::Handler ContentHost::WithETag(std::string body) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto digest =
        base::MD5::Hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    std::string hex;
    // The high four bits come first, so a byte 0x3f becomes "3f". The 16-byte digest gives 32
    // digits, and the quotes around them belong to the tag.
    for (uint8_t b : digest)
        hex += kDigits[b >> 4], hex += kDigits[b & 15];
    const std::string tag = "\"" + hex + "\"";
    return [body, tag](const Request& request) {
        Response response;
        response.headers["ETag"] = tag;
        // The match is on the exact text. A list of tags or a weak tag does not match and gets the
        // full body.
        if (request.Header("if-none-match") == tag) {
            response.status = 304;
        } else {
            response.body = body;
        }
        return response;
    };
}

}  // namespace ql::test
