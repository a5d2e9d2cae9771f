// The world server's frame codec: a received frame is read without reading
// past its end, and what the writer frames reads back as the same message.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Exceptions.h"
#include "protocol/WorldFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using ql::ReceivedWorldFrame;
    using ql::WorldFrame;
    const std::vector<uint8_t> copy(data, data + size);  // an exact-size buffer for ASan
    try {
        const auto frame = ReceivedWorldFrame::Read(copy);
        if (frame.Payload.data() + frame.Payload.size() != copy.data() + copy.size() ||
            frame.Payload.size() != size - WorldFrame::HeaderSize)
            __builtin_trap();
        if ((frame.FrameKind == ReceivedWorldFrame::Kind::GameMessage) !=
            (frame.Type == WorldFrame::GameMessageType))
            __builtin_trap();
    } catch (const ql::base::Exception&) {
        if (size >= WorldFrame::HeaderSize)
            __builtin_trap();
    }

    ql::WorldFrameWriter writer;
    const auto sent = writer.GameMessage(copy);
    if (sent.size() != size + WorldFrame::HeaderSize + WorldFrame::TrailerSize || writer.NextSequence() != 2)
        __builtin_trap();
    const auto leave = writer.Leave();
    if (leave.size() != WorldFrame::HeaderSize || writer.NextSequence() != 3)
        __builtin_trap();
    const auto read = ReceivedWorldFrame::Read(sent);
    if (read.Type != WorldFrame::GameMessageType || read.Payload.size() != size + WorldFrame::TrailerSize ||
        !std::equal(copy.begin(), copy.end(), read.Payload.begin()))
        __builtin_trap();
    return 0;
}
