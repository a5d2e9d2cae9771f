/*
 * Builds the link Start picks for secure addresses: the plain link's template, over TLS on TCP.
 */
#include "net/detail/WebSocketConnection.h"

namespace ql {

std::shared_ptr<ThreadedWebSocket::Connection::Link> ThreadedWebSocket::Connection::MakeTlsLink(
    Connection& connection) {
    return std::make_shared<LinkOf<beast::ssl_stream<beast::tcp_stream>>>(connection);
}

}  // namespace ql
