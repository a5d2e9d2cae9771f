#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/server/FlatBufferClient.h"
#include "core/server/NetworkService.h"
#include "protocol/Socket_generated.h"

namespace ql {

// Keeps the connected clients in connection order and routes each of their
// messages to the service registered for its service type; messages of
// other types are dropped. No locks: a server is used from one thread, or
// its owner serialises the calls. The server must outlive its clients'
// connections, whose handlers point at it.
template <class TClient>
class NetworkServer {
    static_assert(std::is_base_of_v<FlatBufferClient, TClient>, "a server's clients are FlatBufferClients");

public:
    virtual ~NetworkServer() = default;

    const std::vector<std::shared_ptr<TClient>>& Clients() const { return _clients; }

    void Connect(std::shared_ptr<TClient> client) {
        _clients.push_back(client);
        std::weak_ptr<TClient> weak = client;
        client->Connection().AddMessageReceived(NetworkConnection::MessageHandler(
            [this, weak](const fbs::networking::socket::ClientMessage& message) {
                if (auto c = weak.lock())
                    Route(*c, message);
            }));
        OnConnect(*client);
    }

    void Disconnect(const std::shared_ptr<TClient>& client) {
        OnDisconnect(*client);
        _clients.erase(std::remove(_clients.begin(), _clients.end(), client), _clients.end());
    }

    void Use(fbs::networking::socket::ClientServiceType clientServiceType,
             std::shared_ptr<NetworkService<TClient>> service) {
        service->Bind(this, clientServiceType);
        _services[clientServiceType] = std::move(service);
    }

protected:
    virtual void OnConnect(TClient&) {}
    virtual void OnDisconnect(TClient&) {}

private:
    void Route(TClient& client, const fbs::networking::socket::ClientMessage& message) {
        auto it = _services.find(message.type());
        if (it != _services.end())
            it->second->OnMessage(client, message);
    }

    std::map<fbs::networking::socket::ClientServiceType, std::shared_ptr<NetworkService<TClient>>> _services;
    std::vector<std::shared_ptr<TClient>> _clients;
};

}  // namespace ql
