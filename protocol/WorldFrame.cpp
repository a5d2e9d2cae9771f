/*
 * Builds the frames a world client sends and splits up the ones it receives. Both outgoing kinds
 * go through Header, which allocates the whole frame and takes the next sequence number, so the
 * order of calls is the order of sequence numbers. Read handles one received frame and copies none
 * of its payload.
 */
#include "protocol/WorldFrame.h"

#include <algorithm>
#include <string>

#include "protocol/ProtocolException.h"

namespace ql {

std::vector<uint8_t> WorldFrameWriter::Header(uint16_t type, size_t size) {
    std::vector<uint8_t> frame(size, 0);
    const uint32_t sequence = _sequence++;
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<uint8_t>(sequence >> (8 * i));
    frame[4] = static_cast<uint8_t>(type);
    frame[5] = static_cast<uint8_t>(type >> 8);
    return frame;
}

std::vector<uint8_t> WorldFrameWriter::GameMessage(std::span<const uint8_t> message) {
    auto frame = Header(WorldFrame::GameMessageType,
                        WorldFrame::HeaderSize + message.size() + WorldFrame::TrailerSize);
    // Only the middle is written here: the trailer keeps the zeros Header filled in, so a 10-byte
    // message gives 32 bytes.
    std::copy(message.begin(), message.end(), frame.begin() + WorldFrame::HeaderSize);
    return frame;
}

std::vector<uint8_t> WorldFrameWriter::Leave() {
    return Header(WorldFrame::LeaveType, WorldFrame::HeaderSize);
}

ReceivedWorldFrame ReceivedWorldFrame::Read(std::span<const uint8_t> frame) {
    if (frame.size() < WorldFrame::HeaderSize) {
        throw ProtocolException("A world frame of " + std::to_string(frame.size()) +
                                " bytes is shorter than its header.");
    }
    ReceivedWorldFrame received;
    received.Type = static_cast<uint16_t>(frame[4] | (frame[5] << 8));
    // A frame of exactly 6 bytes passes the check and gets an empty payload.
    received.Payload = frame.subspan(WorldFrame::HeaderSize);
    switch (received.Type) {
        case WorldFrame::GameMessageType:
            received.FrameKind = Kind::GameMessage;
            break;
        case WorldFrame::KickType:
            received.FrameKind = Kind::Kick;
            break;
        default:
            received.FrameKind = Kind::Unknown;
            break;
    }
    return received;
}

}  // namespace ql
