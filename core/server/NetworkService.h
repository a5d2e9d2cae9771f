#pragma once

#include "protocol/Socket_generated.h"

namespace ql {

template <class TClient>
class NetworkServer;

// A service of the server: receives the client messages of the service type
// it is bound to. Same threading as its server.
template <class TClient>
class NetworkService {
public:
    virtual ~NetworkService() = default;

    NetworkServer<TClient>* Server() const { return _server; }
    fbs::networking::socket::ClientServiceType Type() const { return _type; }

    void Bind(NetworkServer<TClient>* server, fbs::networking::socket::ClientServiceType serviceType) {
        _server = server;
        _type = serviceType;
    }

    virtual void OnMessage(TClient& client, const fbs::networking::socket::ClientMessage& message) = 0;

private:
    NetworkServer<TClient>* _server = nullptr;
    fbs::networking::socket::ClientServiceType _type{};
};

}  // namespace ql
