// The join answer of a full iso room: the session's path (verify the
// envelope, copy and verify the payload, dispatch to the listener) against
// flatc's object API, which unpacks the same content into owned objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RoomJoinBench.h"
#include "bench/support/MallocCounter.h"
#include "core/Signal.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/Room_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/ServerMessage.h"

namespace {

namespace socket = fbs::networking::socket;
namespace iso = socket::room::iso;

constexpr int kFurniture = 300;
constexpr int kAvatars = 50;

// Digits fill in from the right, then the first two characters are replaced by "5f". 300 is 12c in
// hex, so Hex24(300) is "5f", nineteen zeros and "12c". Every id is 24 characters long whatever
// the number, which makes the sums of id lengths in both benchmarks predictable.
std::string Hex24(int n) {
    std::string id(24, '0');
    for (int i = 23; i >= 0 && n > 0; --i, n /= 16)
        id[static_cast<size_t>(i)] = "0123456789abcdef"[n % 16];
    return "5f" + id.substr(2);
}

// The strings and the position are written before AvatarBuilder starts, because FlatBuffers does
// not allow a string or table to be created while another table is open. Avatars stand in rows of
// 12: number 49 gets the position (1, 0, 4), and as 49 divides by 7 it is a speaker.
flatbuffers::Offset<fbs::avatar::Avatar> WriteAvatar(flatbuffers::FlatBufferBuilder& b, int n) {
    const auto userId = b.CreateString(Hex24(100000 + n));
    const auto name = b.CreateString("visitor_" + std::to_string(n));
    const auto spot = fbs::geometry::CreateVec3(b, static_cast<float>(n % 12), 0, static_cast<float>(n / 12));
    const auto idle = b.CreateString("idle");
    fbs::avatar::AvatarBuilder avatar(b);
    avatar.add_user_id(userId);
    avatar.add_username(name);
    // A union takes two fields, the type and the offset. The type has to match the table behind
    // the offset, since readers and the verifier choose how to treat the table by it.
    avatar.add_position_type(fbs::avatar::AnyAvatarPosition::geometry_Vec3);
    avatar.add_position(spot.Union());
    avatar.add_idle_state(idle);
    avatar.add_is_speaker(n % 7 == 0);
    return avatar.Finish();
}

// A room of 300 pieces from 40 descriptors, with a local and 49 remote
// avatars, as the iso-room ServerContent bytes.
std::vector<uint8_t> ConnectRoomContent() {
    flatbuffers::FlatBufferBuilder b(1 << 16);
    std::vector<flatbuffers::Offset<fbs::furniture::FurnitureEntity>> pieces;
    // Piece 45, for example, gets "furniture_set_5", the position (5, 0, 2) and the owner
    // "designer_0". CreateString does not merge equal strings, so repeated descriptors and owners
    // are stored again with each piece and add to the size of the content.
    for (int i = 0; i < kFurniture; ++i) {
        const auto id = b.CreateString(Hex24(i + 1));
        const auto descriptor = b.CreateString("furniture_set_" + std::to_string(i % 40));
        const auto spot = fbs::geometry::CreateVec3(b, static_cast<float>(i % 20), static_cast<float>(i % 3),
                                                    static_cast<float>(i / 20));
        const auto owner = b.CreateString(Hex24(900000 + i % 5));
        const auto ownerName = b.CreateString("designer_" + std::to_string(i % 5));
        fbs::furniture::FurnitureEntityBuilder piece(b);
        piece.add_id(id);
        piece.add_descriptor_id(descriptor);
        piece.add_descriptor_version(3);
        piece.add_position(spot);
        piece.add_owner_id(owner);
        piece.add_owner_name(ownerName);
        pieces.push_back(piece.Finish());
    }
    const auto furniture = b.CreateVector(pieces);
    const auto local = WriteAvatar(b, 0);
    std::vector<flatbuffers::Offset<fbs::avatar::Avatar>> others;
    // Starts at 1 because number 0 is the local avatar, so the 50 user ids in the room are
    // distinct.
    for (int i = 1; i < kAvatars; ++i)
        others.push_back(WriteAvatar(b, i));
    const auto remote = b.CreateVector(others);
    const auto roomId = b.CreateString(Hex24(424242));
    const auto address =
        fbs::room::CreateRoomAddress(b, roomId, fbs::room::RoomType{}, b.CreateString("the_lounge"), 0, roomId);
    const auto name = b.CreateString("The Lounge");
    fbs::room::RoomInfoBuilder info(b);
    info.add_name(name);
    info.add_address(address);
    info.add_current_count(kAvatars);
    info.add_max_count(60);
    const auto infoOffset = info.Finish();
    const auto layout = b.CreateString("loft_large");
    fbs::room::iso::RoomBuilder room(b);
    room.add_info(infoOffset);
    room.add_layout_name(layout);
    room.add_furniture(furniture);
    room.add_local_avatar(local);
    room.add_remote_avatars(remote);
    room.add_can_design(true);
    const auto roomOffset = room.Finish();
    // The same id as the owner of every fifth piece, counting from piece 0.
    std::vector<flatbuffers::Offset<flatbuffers::String>> moderators{b.CreateString(Hex24(900000))};
    const auto answer = iso::CreateConnectRoomResponse(b, roomOffset, false, b.CreateVector(moderators));
    b.Finish(iso::CreateServerContent(b, roomId, iso::AnyServerContent::ConnectRoomResponse, answer.Union()));
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

// The envelope as the socket hands it over, already inflated.
std::vector<uint8_t> Envelope(const std::vector<uint8_t>& content) {
    // The extra 256 bytes leave room for the id, the tables and padding around the payload; the
    // builder would grow if they did not suffice.
    flatbuffers::FlatBufferBuilder b(content.size() + 256);
    const auto payload = b.CreateVector(content);
    b.Finish(socket::CreateServerMessage(b, b.CreateString(Hex24(7)), socket::ServerServiceType::IsoRoom, payload));
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

// A global because the listener is a plain function and has no other place to leave its result.
uint64_t g_heard = 0;
// Adds 24 for each of the 300 pieces and 50 avatars, so one join adds 8400. The fields are
// followed without null checks, which holds only while ConnectRoomContent sets all of them.
void HearJoin(const ql::ServerMessage<iso::ConnectRoomResponse>& message) {
    const auto* room = message.Content->room();
    uint64_t sum = 0;
    for (const auto* piece : *room->furniture())
        sum += piece->id()->size();
    sum += room->local_avatar()->user_id()->size();
    for (const auto* avatar : *room->remote_avatars())
        sum += avatar->user_id()->size();
    g_heard += sum;
}

void VerifyAndDispatch(benchmark::State& state) {
    const auto envelope = Envelope(ConnectRoomContent());
    ql::Signal<ql::ServerMessage<iso::ConnectRoomResponse>>::AddListener(&HearJoin);
    // The library may call this function several times while it settles the number of iterations,
    // so each call starts its count from zero.
    g_heard = 0;
    auto once = [&] {
        // The frame owns its bytes: the copy stands for the socket's buffer.
        const auto frame = ql::ServerFrame::FromInflated(envelope);
        ql::ServerMessageDispatcher::Dispatch(ql::ServerMessageDispatcher::Read(frame));
    };
    // One join outside the timing. It gives the sum to expect, and what is set up only on first
    // use falls before the allocation scope opens. The listener has to run inside Dispatch, or the
    // expected sum would stay 0 and the run would be reported as an error.
    once();
    const uint64_t expected = g_heard;
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(g_heard);
    }
    allocations.Report(state);
    ql::Signal<ql::ServerMessage<iso::ConnectRoomResponse>>::RemoveListener(&HearJoin);
    // The extra 1 is the join before the loop: after 1000 iterations the total has to be 8400 *
    // 1001 = 8408400. A single missed or doubled join changes it.
    if (expected == 0 || g_heard != expected * (state.iterations() + 1))
        state.SkipWithError("the listener did not hear every join");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(envelope.size()));
}

void ObjectApiUnpack(benchmark::State& state) {
    const auto content = ConnectRoomContent();
    // An unpacking outside the timing sets the sum that each iteration is compared with.
    const uint64_t expected = ql::bench::UnpackConnectRoom(content);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        const uint64_t sum = ql::bench::UnpackConnectRoom(content);
        if (sum != expected)
            state.SkipWithError("unpacked another room");
        benchmark::DoNotOptimize(sum);
    }
    allocations.Report(state);
    // Counts the content alone, as no envelope is read here, while VerifyAndDispatch counts the
    // whole envelope; the two byte rates therefore have slightly different bases.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}

}  // namespace

BENCHMARK(VerifyAndDispatch);
BENCHMARK(ObjectApiUnpack);
