#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ql {

// The frames of a world game server's socket, little-endian. To the server:
// the sender's sequence number (4 bytes), the frame type (2 bytes), then for
// a game message its bytes and 16 zero bytes. From the server: 4 bytes the
// client does not read, the frame type, and the payload.
class WorldFrame {
public:
    static constexpr size_t HeaderSize = 6;
    static constexpr size_t TrailerSize = 16;

    static constexpr uint16_t GameMessageType = 1;
    // Sent: the client leaves the world. Received: the server removed the
    // user from it.
    static constexpr uint16_t LeaveType = 2;
    static constexpr uint16_t KickType = 2;
};

// Numbers and frames what one world client sends. The first frame carries
// sequence 1 and every frame, the leave frame too, one more than the last;
// nothing resets the counter. Not thread-safe: one owner writes all frames.
class WorldFrameWriter {
public:
    uint32_t NextSequence() const { return _sequence; }

    // n + 22 bytes for a message of n bytes.
    std::vector<uint8_t> GameMessage(std::span<const uint8_t> message);
    // The 6-byte header alone.
    std::vector<uint8_t> Leave();

private:
    std::vector<uint8_t> Header(uint16_t type, size_t size);

    uint32_t _sequence = 1;
};

// One frame as the server sent it. The payload points into the frame.
struct ReceivedWorldFrame {
    enum class Kind : uint8_t { GameMessage, Kick, Unknown };

    Kind FrameKind = Kind::Unknown;
    // The type as sent, for reporting a kind the client does not know.
    uint16_t Type = 0;
    std::span<const uint8_t> Payload;

    // A frame shorter than its header throws ProtocolException: it has no
    // type to act on.
    static ReceivedWorldFrame Read(std::span<const uint8_t> frame);
};

}  // namespace ql
