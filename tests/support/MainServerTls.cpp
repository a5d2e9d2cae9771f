/*
 * Makes a server connection that runs over a TLS stream and hands it back as a plain
 * ConnectionBase.
 */
#include "tests/support/detail/MainServerImpl.h"

namespace ql::test {

std::shared_ptr<ConnectionBase> ConnectionBase::MakeTls(MainServer::Impl& server, tcp::socket socket,
                                                        asio::ssl::context& tls) {
    return std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(server, std::move(socket), tls);
}

}  // namespace ql::test
