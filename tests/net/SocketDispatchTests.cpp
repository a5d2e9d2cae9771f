// The whole road over a real loopback websocket: a request frame leaves the
// client byte for byte, and a gzip server message in many frames comes back
// whole and is raised as its typed signal with the envelope's id.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Task.h"
#include "core/Signal.h"
#include "net/ServerMessageDispatcher.h"
#include "net/ThreadedWebSocket.h"
#include "protocol/ClientEnvelope.h"
#include "protocol/Networking_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/ServerMessage.h"
#include "protocol/User_generated.h"
#include "tests/support/WebSocketHost.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace user = fbs::networking::socket::user;

// Builds two buffers, one inside the other: the User content is finished on its own and then
// stored as a plain byte vector in the envelope. The envelope's id is the given id followed by
// padding letters.
std::vector<uint8_t> UserProfileMessage(const std::string& id, std::size_t padding) {
    flatbuffers::FlatBufferBuilder content;
    const auto profile = user::CreateGetUserProfileResponse(content);
    content.Finish(user::CreateServerContent(content, user::AnyServerContent::GetUserProfileResponse,
                                             profile.Union()));
    std::vector<uint8_t> payload(content.GetBufferPointer(), content.GetBufferPointer() + content.GetSize());

    flatbuffers::FlatBufferBuilder builder;
    const auto payloadOffset = builder.CreateVector(payload);
    // Letters that do not compress stretch the id, so the gzip message spans
    // many frames.
    std::string stretched = id;
    // A linear congruential generator with a fixed start, so each run makes the same text; the
    // unsigned arithmetic wraps by design. The low bits of such a generator repeat quickly, hence
    // the shift. The first step gives 3554416254, shifted 54236, which is 0 modulo 26 and so 'a'.
    uint32_t state = 12345;
    for (std::size_t i = 0; i < padding; ++i) {
        state = state * 1103515245u + 12345u;
        stretched += static_cast<char>('a' + (state >> 16) % 26);
    }
    const auto idOffset = builder.CreateString(stretched);
    builder.Finish(socket::CreateServerMessage(builder, idOffset, socket::ServerServiceType::User, payloadOffset));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

TEST(SocketDispatch, FramesCrossTheSocketBothWaysAndRaiseTheirSignal) {
    test::WebSocketHost host;
    ThreadedWebSocket webSocket(host.Url(), true);
    auto connect = webSocket.ConnectAsync();
    ASSERT_TRUE(connect.Wait(10s));
    ASSERT_TRUE(connect.IsCompletedSuccessfully()) << base::ExceptionMessage(connect.Exception());

    const auto request = ClientEnvelope::KeepAlive(std::nullopt, false, std::nullopt);
    webSocket.Write(request.Payload);
    ASSERT_TRUE(host.WaitForReceived(1));
    EXPECT_EQ(host.Received()[0].data, request.Payload);

    const auto message = UserProfileMessage("req-7", 20000);
    // With frames of 1024 bytes, more than 10 KB of gzip guarantees more than ten frames.
    ASSERT_GT(test::WebSocketHost::Gzip(message).size(), 10u * 1024);
    host.SendGzip(message, 1024);
    std::vector<uint8_t> inflated;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // TryRead does not wait, so it is polled. If the deadline passes, inflated is still empty and
    // the comparison below reports it.
    while (!webSocket.TryRead(inflated) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(inflated, message);

    int heard = 0;
    std::optional<std::string> id;
    SignalDelegate<ServerMessage<user::GetUserProfileResponse>> listener(
        [&](const ServerMessage<user::GetUserProfileResponse>& m) {
            ++heard;
            if (m.Id)
                id = std::string(*m.Id);
        });
    Signal<ServerMessage<user::GetUserProfileResponse>>::AddListener(listener);
    // The buffer is moved away here, so it had to be compared before. The signal is raised within
    // this call, which is why the listener can be removed right after it.
    ServerMessageDispatcher::Dispatch(ServerFrame::FromInflated(std::move(inflated)));
    Signal<ServerMessage<user::GetUserProfileResponse>>::RemoveListener(listener);

    EXPECT_EQ(heard, 1);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->substr(0, 5), "req-7");
    // "req-7" has 5 characters and the padding 20000, so a full-length id shows that nothing was
    // cut off between frames.
    EXPECT_EQ(id->size(), 5u + 20000u);
}

}  // namespace
}  // namespace ql
