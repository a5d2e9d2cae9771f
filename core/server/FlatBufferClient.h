#pragma once

#include <memory>
#include <string>

#include "core/server/NetworkConnection.h"

namespace ql {

// The server's view of one connected client: its connection. Same threading
// as the server that holds it.
class FlatBufferClient {
public:
    explicit FlatBufferClient(std::shared_ptr<NetworkConnection> connection)
        : _connection(std::move(connection)) {}
    virtual ~FlatBufferClient() = default;

    NetworkConnection& Connection() const { return *_connection; }
    const std::string& UserId() const { return _connection->UserId(); }

    virtual void Dispose() {}

private:
    std::shared_ptr<NetworkConnection> _connection;
};

}  // namespace ql
