#pragma once

#include <cstdint>

#include "protocol/Socket_generated.h"

namespace ql {

// Whether a message of `type` whose content carries union tag `tag` is a
// room event: one of the 13 events of the room service or the 17 of the
// iso-room service, which belong to the room they name and are queued apart
// while a room is being joined. Responses, tag 0, tags without a member and
// every other service answer false. A constant table: no name is compared.
bool IsRoomEventTag(fbs::networking::socket::ServerServiceType type, uint8_t tag);

}  // namespace ql
