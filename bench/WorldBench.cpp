// Handling the game messages the world runtime hands up, as the world
// client does: verify the message and its member in place, route it by its
// tag, read a player message or frame a forwarded one for the server. The
// baseline does the same routing and framing the way the messages were
// first handled: the bytes copied out of the runtime's buffer and read
// without a verifier. Messages: a player with two roles (read), and a
// forwarded script event of about 200 B and 4 KB.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "protocol/GameMessages.h"
#include "protocol/WorldFrame.h"

namespace {

namespace game = fbs::game;

std::vector<uint8_t> Finished(flatbuffers::FlatBufferBuilder& b) {
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

std::vector<uint8_t> AddPlayerMessage() {
    flatbuffers::FlatBufferBuilder b;
    const auto user = fbs::user::CreateUserDirect(b, "5f1e0c2a9b3d4e5f60718293", "annabel");
    const std::vector<game::WorldPermission> hostPermissions{game::WorldPermission::KickUser,
                                                             game::WorldPermission::AddRemoveVoice};
    const std::vector<flatbuffers::Offset<game::WorldRole>> roles{
        game::CreateWorldRoleDirect(b, "r-1", "Host", &hostPermissions, nullptr, 1),
        game::CreateWorldRoleDirect(b, "r-2", "Guest", nullptr, nullptr, 5)};
    const auto player = game::CreateAddPlayerDirect(b, 7, user, &roles, false);
    ql::GameMessages::Finish(b, player);
    return Finished(b);
}

// The runtime's own event table, with its argument bytes in a field the
// client's schema does not know.
std::vector<uint8_t> ForwardedMessage(size_t size) {
    flatbuffers::FlatBufferBuilder b;
    const std::vector<uint8_t> arguments(size, 0x5A);
    const auto data = b.CreateVector(arguments);
    const auto start = b.StartTable();
    b.AddOffset(flatbuffers::FieldIndexToOffset(1), data);
    const flatbuffers::Offset<game::FireServerEvent> event(b.EndTable(start));
    ql::GameMessages::Finish(b, event);
    return Finished(b);
}

struct FramingHandler : ql::GameMessageHandler {
    ql::WorldFrameWriter writer;
    uint64_t checksum = 0;

    void Read(game::AnyGameMessage type, const game::GameMessage& message) override {
        if (type == game::AnyGameMessage::AddPlayer) {
            const auto* player = message.content_as_AddPlayer();
            checksum += player->session_id() + player->roles()->size();
        }
    }
    void Forward(std::span<const uint8_t> message) override {
        const auto frame = writer.GameMessage(message);
        checksum += frame.size();
    }
};

ql::GameMessageRoute CopiedUnverified(std::span<const uint8_t> bytes, FramingHandler& handler) {
    const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    const auto* message = flatbuffers::GetRoot<game::GameMessage>(copy.data());
    const auto route = ql::GameMessages::RouteOf(message->content_type());
    if (route == ql::GameMessageRoute::Read)
        handler.Read(message->content_type(), *message);
    else if (route == ql::GameMessageRoute::Forward)
        handler.Forward(copy);
    return route;
}

const std::vector<uint8_t>& Message(int64_t kind) {
    static const std::vector<uint8_t> player = AddPlayerMessage();
    static const std::vector<uint8_t> small = ForwardedMessage(200);
    static const std::vector<uint8_t> large = ForwardedMessage(4 << 10);
    return kind == 0 ? player : kind == 1 ? small : large;
}

template <class Handle>
void Run(benchmark::State& state, Handle handle) {
    const auto& bytes = Message(state.range(0));
    FramingHandler handler;
    benchmark::DoNotOptimize(handle(bytes, handler));
    const ql::bench::AllocationScope allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(handle(bytes, handler));
    allocations.Report(state);
    benchmark::DoNotOptimize(handler.checksum);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.counters["message_bytes"] = static_cast<double>(bytes.size());
}

void DispatchVerifiedInPlace(benchmark::State& state) {
    Run(state, [](std::span<const uint8_t> bytes, FramingHandler& handler) {
        return ql::GameMessages::Dispatch(bytes, handler);
    });
}

void CopiedUnverifiedBaseline(benchmark::State& state) {
    Run(state, [](std::span<const uint8_t> bytes, FramingHandler& handler) {
        return CopiedUnverified(bytes, handler);
    });
}

// 0: a player (read); 1 and 2: a forwarded event of 200 B and 4 KB.
BENCHMARK(DispatchVerifiedInPlace)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(CopiedUnverifiedBaseline)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
