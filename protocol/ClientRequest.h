#pragma once

#include <cstdint>
#include <string>
#include <typeindex>
#include <vector>

#include "protocol/Socket_generated.h"

namespace ql {

// A finished ClientMessage as the envelope writer hands it to the session:
// the envelope bytes, the request id written into them, the envelope's
// service and the type of the service content table inside. A plain value.
struct ClientRequest {
    std::vector<uint8_t> Payload;
    std::string Id;
    fbs::networking::socket::ClientServiceType ClientServiceType;
    std::type_index PayloadType;
};

}  // namespace ql
