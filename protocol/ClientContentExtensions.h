#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <string>
#include <typeinfo>

#include "protocol/ClientRequest.h"
#include "protocol/FlatBufferBuilderPool.h"

// The client unions, declared here so that this header needs none of the
// services' generated headers.
namespace fbs::networking::socket {
namespace user {
enum class AnyClientContent : uint8_t;
}
namespace system {
enum class AnyClientContent : uint8_t;
}
namespace feed {
enum class AnyClientContent : uint8_t;
}
namespace inbox {
enum class AnyClientContent : uint8_t;
}
namespace room {
enum class AnyClientContent : uint8_t;
namespace iso {
enum class AnyClientContent : uint8_t;
}
}  // namespace room
namespace shop {
enum class AnyClientContent : uint8_t;
}
namespace crew {
enum class AnyClientContent : uint8_t;
}
namespace events {
enum class AnyClientContent : uint8_t;
}
namespace world {
enum class AnyClientContent : uint8_t;
}
}  // namespace fbs::networking::socket

namespace ql {

namespace detail {

// The two conversions of one request type, found once from the table of
// request types by service and kept for the life of the process. A form the
// type does not have is a conversion that throws.
struct RequestConversions {
    using Thunk = ClientRequest (*)(const RequestConversions&, fbs::networking::socket::ClientServiceType,
                                    flatbuffers::uoffset_t, PooledBuilder&);
    using ThunkAbbrv = ClientRequest (*)(const RequestConversions&, flatbuffers::uoffset_t, PooledBuilder&);

    Thunk _thunk = nullptr;
    ThunkAbbrv _thunkAbbrv = nullptr;
    fbs::networking::socket::ClientServiceType Service{};
    uint8_t Tag = 0;
    std::string ShortName;  // the type's name without its namespace
};

RequestConversions ResolveRequestConversions(const std::type_info& request);

}  // namespace detail

// Turns a finished request table into the bytes of one websocket frame: the
// request goes into its service's ClientContent under its own union member,
// and that buffer into a ClientMessage with a new message id. The service
// and the member follow from the table's type; only LeaveCurrentRoomEvent,
// which both room services carry, is given its service by the caller.
//
// Builders: `fbb` holds the finished request table and nothing open. A
// conversion that succeeds finishes it, copies its bytes out and gives it
// back to the pool, leaving `fbb` empty; one that fails throws
// NotImplementedException before anything is built or any id made, and
// leaves `fbb` holding the request. Safe from any thread; a builder belongs
// to its caller alone.
class ClientContentExtensions {
public:
    template <class TIn>
    static ClientRequest ToClientRequest(flatbuffers::Offset<TIn> offset, PooledBuilder& fbb);

    template <class TIn>
    static ClientRequest ToClientRequest(flatbuffers::Offset<TIn> offset,
                                         fbs::networking::socket::ClientServiceType envelope,
                                         PooledBuilder& fbb);

    // One per service: finishes `fbb` with the service's ClientContent
    // holding `contentType` and the table at `offset`, and wraps it. The
    // feed, crew and event services refuse content without a table
    // (FlatBufferCheckException; the builder is then left mid-message).
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::user::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::system::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::feed::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::inbox::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::room::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::room::iso::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::shop::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::crew::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::events::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
    static ClientRequest ToClientRequest(PooledBuilder& fbb,
                                         fbs::networking::socket::world::AnyClientContent contentType,
                                         flatbuffers::uoffset_t offset);
};

// The conversions of one request type, resolved on first use under the
// language's one-time initialisation, so that concurrent first uses agree;
// afterwards each conversion costs one indirect call before the builder
// work.
template <class TRequest>
class ClientRequestConverter {
public:
    static ClientRequest Invoke(flatbuffers::Offset<TRequest> offset, PooledBuilder& fbb) {
        const auto& conversions = Conversions();
        return conversions._thunkAbbrv(conversions, offset.o, fbb);
    }

    static ClientRequest Invoke(fbs::networking::socket::ClientServiceType envelope,
                                flatbuffers::Offset<TRequest> offset, PooledBuilder& fbb) {
        const auto& conversions = Conversions();
        return conversions._thunk(conversions, envelope, offset.o, fbb);
    }

private:
    static const detail::RequestConversions& Conversions() {
        static const detail::RequestConversions conversions =
            detail::ResolveRequestConversions(typeid(TRequest));
        return conversions;
    }
};

template <class TIn>
ClientRequest ClientContentExtensions::ToClientRequest(flatbuffers::Offset<TIn> offset, PooledBuilder& fbb) {
    return ClientRequestConverter<TIn>::Invoke(offset, fbb);
}

template <class TIn>
ClientRequest ClientContentExtensions::ToClientRequest(flatbuffers::Offset<TIn> offset,
                                                       fbs::networking::socket::ClientServiceType envelope,
                                                       PooledBuilder& fbb) {
    return ClientRequestConverter<TIn>::Invoke(envelope, offset, fbb);
}

}  // namespace ql
