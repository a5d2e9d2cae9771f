/*
 * Turns incoming bytes into client messages for the subscribed handlers, and outgoing payloads
 * into compressed server messages. A keep-alive is answered here first and then still goes to the
 * handlers like other messages. Outgoing data is built in two layers: the payload is finished as
 * its own buffer, then copied as a byte vector into a ServerMessage that is gzipped and handed to
 * the one-argument Send. The handler list is immutable once published and is replaced as a whole.
 */
#include "core/server/NetworkConnection.h"

#include <zlib.h>

#include <algorithm>

#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Networking_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/Socket_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {

namespace socket = fbs::networking::socket;

// The list starts empty rather than null, because adding, removing and receiving dereference it
// unchecked.
NetworkConnection::NetworkConnection(std::string userId)
    : _userId(std::move(userId)), _handlers(std::make_shared<const HandlerList>()) {}

NetworkConnection::~NetworkConnection() = default;

void NetworkConnection::AddMessageReceived(MessageHandler handler) {
    auto current = _handlers.load();
    for (;;) {
        auto next = std::make_shared<HandlerList>(*current);
        // Copied, not moved: when the exchange fails, current holds the newer list and the next
        // round needs the handler again.
        next->push_back(handler);
        if (_handlers.compare_exchange_weak(current, std::shared_ptr<const HandlerList>(std::move(next))))
            return;
    }
}

void NetworkConnection::RemoveMessageReceived(const MessageHandler& handler) {
    auto current = _handlers.load();
    for (;;) {
        auto next = std::make_shared<HandlerList>(*current);
        auto it = std::find(next->begin(), next->end(), handler);
        // The search is repeated each round, since another thread may have removed the handler
        // meanwhile.
        if (it == next->end())
            return;
        next->erase(it);
        if (_handlers.compare_exchange_weak(current, std::shared_ptr<const HandlerList>(std::move(next))))
            return;
    }
}

void NetworkConnection::Receive(std::span<const uint8_t> payload) {
    auto message = VerifiedBuffer<socket::ClientMessage>::Open(payload, "ClientMessage");
    Receive(*message.Root());
}

void NetworkConnection::Receive(const socket::ClientMessage& clientMessage) {
    if (clientMessage.type() == socket::ClientServiceType::KeepAlive) {
        auto evt = VerifiedBuffer<socket::KeepAliveEvent>::Open(clientMessage.payload(), "KeepAliveEvent");
        std::optional<std::string> id;
        if (clientMessage.id())
            id = clientMessage.id()->str();
        SendKeepAlive(*evt.Root(), id);
    }
    // This snapshot stays alive and unchanged while handlers subscribe or unsubscribe. Such
    // changes show from the next message on, so a handler removed during the loop can still be
    // called once.
    const auto handlers = _handlers.load();
    for (const auto& handler : *handlers)
        handler(clientMessage);
}

void NetworkConnection::SendKeepAlive(const socket::KeepAliveEvent& evt,
                                      std::optional<std::string> messageId) {
    PooledBuilder builder = FlatBufferBuilderPool::Get();
    // FlatBuffers cannot create a string while a table is being built, so the strings come first.
    // A null offset leaves the field out of the reply, as it was in the request.
    const auto roomId = evt.room_id() ? builder->CreateString(evt.room_id()->string_view())
                                      : flatbuffers::Offset<flatbuffers::String>();
    const auto instanceId = evt.instance_id() ? builder->CreateString(evt.instance_id()->string_view())
                                              : flatbuffers::Offset<flatbuffers::String>();
    builder->Finish(socket::CreateKeepAliveEvent(*builder, roomId, evt.spectating(), instanceId));
    const std::vector<uint8_t> bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
    Send(socket::ServerServiceType::KeepAlive, bytes, std::move(messageId));
}

void NetworkConnection::Send(socket::ServerServiceType type, std::span<const uint8_t> payload,
                             std::optional<std::string> id) {
    PooledBuilder builder = FlatBufferBuilderPool::Get();
    const auto idOffset = id ? builder->CreateString(*id) : flatbuffers::Offset<flatbuffers::String>();
    const auto payloadOffset = builder->CreateVector(payload.data(), payload.size());
    builder->Finish(socket::CreateServerMessage(*builder, idOffset, type, payloadOffset, 0));
    const std::vector<uint8_t> bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
    // Compression covers the whole envelope, so a receiver must unzip before it can read the type
    // or id.
    Send(Compress(bytes));
}

void NetworkConnection::SendError(const std::string& message) {
    PooledBuilder builder = FlatBufferBuilderPool::Get();
    const auto text = builder->CreateString(message);
    builder->Finish(fbs::networking::CreateErrorResponse(*builder, text));
    const std::vector<uint8_t> bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
    Send(socket::ServerServiceType::Error, bytes, std::nullopt);
}

std::vector<uint8_t> NetworkConnection::Compress(std::span<const uint8_t> bytes) {
    z_stream z{};
    // A window size of 15 plus 16 makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw base::InvalidOperationException("deflate is not available");
    std::vector<uint8_t> out(std::max<size_t>(bytes.size() * 2, 64));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    int status;
    do {
        // Output starts at twice the input but at least 64 bytes: 10 bytes get 64, 100 get 200. If
        // 200 fills up, the buffer becomes 400 and deflate continues at offset 200; the pointer is
        // recomputed because resize may move the data.
        if (z.total_out == out.size())
            out.resize(out.size() * 2);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        status = deflate(&z, Z_FINISH);
    } while (status == Z_OK || status == Z_BUF_ERROR);
    out.resize(z.total_out);
    // Called before the status check, so that zlib's state is also freed when compression failed.
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw base::InvalidOperationException("gzip compression failed");
    return out;
}

}  // namespace ql
