// A client frame into the server side of the socket (core/server): the
// connection verifies it, answers a keep-alive itself and hands the rest to
// its handlers. Whatever it sends back must be a gzip frame of a valid
// server message that answers the same id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "core/server/NetworkConnection.h"
#include "protocol/Gzip.h"
#include "protocol/ServerFrame.h"
#include "protocol/Socket_generated.h"

namespace {

namespace socket = fbs::networking::socket;

class Connection final : public ql::NetworkConnection {
public:
    Connection() : NetworkConnection("fuzz") {}
    void Send(std::vector<uint8_t> payload) override { sent.push_back(std::move(payload)); }
    std::vector<std::vector<uint8_t>> sent;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Connection connection;
    int handled = 0;
    std::optional<std::string> id;
    bool keepAlive = false;
    connection.AddMessageReceived(Connection::MessageHandler([&](const socket::ClientMessage& message) {
        ++handled;
        keepAlive = message.type() == socket::ClientServiceType::KeepAlive;
        if (message.id() != nullptr)
            id = message.id()->str();
        (void)message.payload()->size();
    }));
    try {
        connection.Receive({data, size});
    } catch (const ql::base::Exception&) {
        // A refused frame reaches no handler and is not answered.
        if (handled != 0 || !connection.sent.empty())
            __builtin_trap();
        return 0;
    }
    if (handled != 1 || connection.sent.size() != (keepAlive ? 1u : 0u))
        __builtin_trap();
    for (const auto& frame : connection.sent) {
        const auto answer = ql::ServerFrame::Read(frame);
        if (answer.Type() != socket::ServerServiceType::KeepAlive || answer.Id() != id)
            __builtin_trap();
    }
    return 0;
}
