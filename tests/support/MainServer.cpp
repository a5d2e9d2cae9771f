#include "tests/support/MainServer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cstdlib>
#include <stdexcept>

#include <flatbuffers/flatbuffers.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "protocol/Http_generated.h"

namespace ql::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
namespace fhttp = fbs::networking::http;

struct MainServer::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::atomic<bool> stopping{false};
    std::unique_ptr<asio::ssl::context> tls;
    std::atomic<int> failedHandshakes{0};
    std::chrono::steady_clock::time_point deadline;
    std::thread acceptThread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<Reply> replies;
    std::vector<Request> requests;
    std::vector<std::thread> connections;

    bool ShouldStop() const { return stopping.load() || std::chrono::steady_clock::now() > deadline; }

    void AcceptLoop() {
        while (!ShouldStop()) {
            beast::error_code error;
            tcp::socket socket(io);
            acceptor.accept(socket, error);
            if (error) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            std::lock_guard lock(mutex);
            connections.emplace_back([this, s = std::move(socket)]() mutable {
                if (!tls) {
                    Serve(s);
                    return;
                }
                beast::ssl_stream<tcp::socket> stream(std::move(s), *tls);
                beast::error_code handshake;
                stream.handshake(asio::ssl::stream_base::server, handshake);
                if (handshake) {
                    ++failedHandshakes;
                    return;
                }
                Serve(stream);
            });
        }
    }

    static Request Record(const http::request<http::vector_body<std::uint8_t>>& message) {
        Request request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        const auto question = request.target.find('?');
        if (question != std::string::npos)
            request.query = request.target.substr(question + 1);
        request.contentType = std::string(message[http::field::content_type]);
        if (const auto it = message.find("clientDeviceId"); it != message.end())
            request.clientDeviceId = std::string(it->value());
        request.body = message.body();
        flatbuffers::Verifier verifier(request.body.data(), request.body.size());
        if (!request.body.empty() && verifier.VerifyBuffer<fhttp::HTTPRequest>(nullptr)) {
            const auto* envelope = flatbuffers::GetRoot<fhttp::HTTPRequest>(request.body.data());
            request.isEnvelope = true;
            request.contentKind = static_cast<std::uint8_t>(envelope->content_type());
            if (envelope->version())
                request.version = envelope->version()->str();
            if (envelope->session_token())
                request.sessionToken = envelope->session_token()->str();
        }
        return request;
    }

    template <class Stream>
    void Serve(Stream& socket) {
        beast::error_code error;
        beast::flat_buffer buffer;
        http::request_parser<http::vector_body<std::uint8_t>> parser;
        parser.body_limit(1 << 20);
        http::read(socket, buffer, parser, error);
        if (error)
            return;
        Reply reply = Reply::Status(500);
        {
            std::lock_guard lock(mutex);
            requests.push_back(Record(parser.get()));
            if (!replies.empty()) {
                reply = std::move(replies.front());
                replies.pop_front();
            }
        }
        changed.notify_all();
        auto& tcpSocket = beast::get_lowest_layer(socket);
        if (reply.kind == Reply::Kind::Drop) {
            tcpSocket.shutdown(tcp::socket::shutdown_both, error);
            tcpSocket.close(error);
            return;
        }
        if (reply.kind == Reply::Kind::NoAnswer) {
            while (!ShouldStop())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            tcpSocket.close(error);
            return;
        }
        http::response<http::vector_body<std::uint8_t>> response{static_cast<http::status>(reply.status), 11};
        response.set(http::field::content_type, "application/flatbuffers");
        if (!reply.location.empty())
            response.set(http::field::location, reply.location);
        response.body() = std::move(reply.body);
        response.keep_alive(false);
        response.prepare_payload();
        http::write(socket, response, error);
        tcpSocket.shutdown(tcp::socket::shutdown_both, error);
    }
};

MainServer::Reply MainServer::Reply::FlatBuffer(std::vector<std::uint8_t> bytes) {
    Reply reply;
    reply.body = std::move(bytes);
    return reply;
}

MainServer::Reply MainServer::Reply::ErrorResponse(const std::string& message) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto text = fbb.CreateString(message);
    const auto error = fbs::networking::CreateErrorResponse(fbb, text);
    fbb.Finish(
        fhttp::CreateHTTPResponse(fbb, fhttp::HTTPResponseContent::networking_ErrorResponse, error.Union()));
    return FlatBuffer(
        std::vector<std::uint8_t>(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()));
}

MainServer::Reply MainServer::Reply::EmptyOk() {
    return Reply{};
}

MainServer::Reply MainServer::Reply::Status(int status) {
    Reply reply;
    reply.status = status;
    return reply;
}

MainServer::Reply MainServer::Reply::Redirect(int status, std::string location) {
    Reply reply;
    reply.status = status;
    reply.location = std::move(location);
    return reply;
}

MainServer::Reply MainServer::Reply::NoAnswer() {
    Reply reply;
    reply.kind = Kind::NoAnswer;
    return reply;
}

MainServer::Reply MainServer::Reply::Drop() {
    Reply reply;
    reply.kind = Kind::Drop;
    return reply;
}

MainServer::Tls MainServer::MakeSelfSignedCertificate(const std::string& folder) {
    Tls tls{folder + "/server.crt", folder + "/server.key"};
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        tls.keyFile + " -out " + tls.certificateFile + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl could not make a certificate");
    return tls;
}

MainServer::MainServer(std::chrono::milliseconds deadline) : MainServer(Options{std::nullopt, deadline}) {}

MainServer::MainServer(Tls tls, std::chrono::milliseconds deadline) : MainServer(Options{tls, deadline}) {}

MainServer::MainServer(Options options) : _impl(std::make_shared<Impl>()) {
    Open(std::move(options));
}

void MainServer::Open(Options options) {
    if (options.tls) {
        _impl->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        _impl->tls->use_certificate_chain_file(options.tls->certificateFile);
        _impl->tls->use_private_key_file(options.tls->keyFile, asio::ssl::context::pem);
    }
    _impl->deadline = std::chrono::steady_clock::now() + options.deadline;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    _impl->acceptor.open(endpoint.protocol());
    _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    _impl->acceptor.bind(endpoint);
    _impl->acceptor.listen();
    _impl->acceptor.non_blocking(true);
    _port = _impl->acceptor.local_endpoint().port();
    _impl->acceptThread = std::thread([impl = _impl.get()] { impl->AcceptLoop(); });
}

MainServer::~MainServer() {
    _impl->stopping = true;
    _impl->acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(_impl->mutex);
        connections.swap(_impl->connections);
    }
    for (auto& connection : connections)
        connection.join();
}

std::string MainServer::HttpUrl() const {
    return std::string(_impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + "/api";
}

int MainServer::FailedHandshakes() const {
    return _impl->failedHandshakes.load();
}

void MainServer::Enqueue(Reply reply) {
    std::lock_guard lock(_impl->mutex);
    _impl->replies.push_back(std::move(reply));
}

std::vector<MainServer::Request> MainServer::Requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}

bool MainServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_impl->mutex);
    return _impl->changed.wait_for(lock, timeout, [&] { return _impl->requests.size() >= count; });
}

}  // namespace ql::test
