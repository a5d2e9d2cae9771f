/*
 * Checks a buffer, turns it into flatc's object types and adds up the id lengths found there,
 * giving the benchmark a sum to compare between runs.
 */
#include "RoomJoinBench.h"

#include <stdexcept>

#include "Room_generated.h"

namespace ql::bench {

uint64_t UnpackConnectRoom(std::span<const uint8_t> content) {
    namespace iso = qlbench::fbs::networking::socket::room::iso;
    flatbuffers::Verifier verifier(content.data(), content.size());
    // Has to come before GetRoot, which follows the offsets in the buffer without checking them.
    // The nullptr means that no file identifier is asked for.
    if (!verifier.VerifyBuffer<iso::ServerContent>(nullptr))
        throw std::runtime_error("no iso-room content");
    const auto unpacked = flatbuffers::GetRoot<iso::ServerContent>(content.data())->UnPack();
    const auto* answer = unpacked->content.AsConnectRoomResponse();
    uint64_t sum = 0;
    if (answer == nullptr || !answer->room)
        return sum;
    const auto& room = *answer->room;
    for (const auto& piece : room.furniture)
        sum += piece->id.size();
    if (room.local_avatar)
        sum += room.local_avatar->user_id.size();
    for (const auto& avatar : room.remote_avatars)
        sum += avatar->user_id.size();
    return sum;
}

}  // namespace ql::bench
