/*
 * Instantiates the session template over a TLS stream and returns it, not yet started, through the
 * stream-independent base.
 */
#include "tests/support/detail/WebSocketHostSession.h"

namespace ql::test {

std::shared_ptr<SessionBase> SessionBase::MakeTls(WebSocketHost::Impl& host, tcp::socket socket,
                                                  asio::ssl::context& tls) {
    return std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(host, std::move(socket), tls);
}

}  // namespace ql::test
