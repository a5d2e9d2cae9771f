/*
 * Binds the system envelope and four message types sent by the server into one constant.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/System_generated.h"

namespace ql::detail {

namespace system = fbs::networking::socket::system;

namespace {

OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<system::ServerContent>(data, size, "A system message");
}

}  // namespace

// UpdateClientMetadataQuestion is neither a response nor an event, so code must not assume those
// two kinds only.
constinit const ServiceDispatch kSystemDispatch =
    ServiceOf<system::AnyServerContent, system::AnyServerContentTraits, system::UpdateClientMetadataQuestion,
              system::SessionMetadataEvent, system::SpectatorSessionMetadataEvent,
              system::ConnectionInfoEvent>(&Open);

}  // namespace ql::detail
