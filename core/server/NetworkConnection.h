#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Delegate.h"

namespace fbs::networking::socket {
struct ClientMessage;
struct KeepAliveEvent;
enum class ServerServiceType : uint8_t;
}  // namespace fbs::networking::socket

namespace ql {

// The server side of one client's socket: parses the client's plain
// ClientMessage frames, answers keep-alives itself with the same message id,
// and sends ServerMessage envelopes gzip-compressed with sequence 0. A
// process that plays the server derives from it and provides the transport
// in Send(payload).
//
// Incoming frames are verified before any field is read; a frame that is not
// a valid ClientMessage (or a keep-alive whose payload is not a valid
// KeepAliveEvent) throws ProtocolException and reaches no handler.
//
// Threading: MessageReceived may be subscribed to from any thread (the
// handler list is swapped with compare-and-swap); handlers run on the thread
// that calls Receive. Sending builds in pooled builders and is safe from any
// thread as far as the transport's Send is.
class NetworkConnection {
public:
    using MessageHandler = base::Delegate<void(const fbs::networking::socket::ClientMessage&)>;

    explicit NetworkConnection(std::string userId);
    virtual ~NetworkConnection();
    NetworkConnection(const NetworkConnection&) = delete;
    NetworkConnection& operator=(const NetworkConnection&) = delete;

    const std::string& UserId() const { return _userId; }

    void AddMessageReceived(MessageHandler handler);
    // Removes the first handler equal to the one given.
    void RemoveMessageReceived(const MessageHandler& handler);

    virtual void Dispose() {}

    // Transport: sends one frame of bytes to the client.
    virtual void Send(std::vector<uint8_t> payload) = 0;

    // One client frame (not compressed).
    void Receive(std::span<const uint8_t> payload);
    virtual void Receive(const fbs::networking::socket::ClientMessage& clientMessage);

    void SendKeepAlive(const fbs::networking::socket::KeepAliveEvent& evt,
                       std::optional<std::string> messageId);
    void Send(fbs::networking::socket::ServerServiceType type, std::span<const uint8_t> payload,
              std::optional<std::string> id);
    void SendError(const std::string& message);

    // The gzip stream of bytes, into a buffer that starts at twice their size.
    static std::vector<uint8_t> Compress(std::span<const uint8_t> bytes);

private:
    using HandlerList = std::vector<MessageHandler>;

    std::string _userId;
    std::atomic<std::shared_ptr<const HandlerList>> _handlers;
};

}  // namespace ql
