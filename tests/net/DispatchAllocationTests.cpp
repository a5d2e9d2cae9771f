// What a dispatch allocates, counted by the replaced global allocator.
#include <gtest/gtest.h>

#include "core/Signal.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/Feed_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/ServerMessage.h"
#include "tests/support/AllocationCounter.h"

namespace ql {
namespace {

namespace feed = fbs::networking::socket::feed;
using fbs::networking::socket::ServerServiceType;

// Builds the two layers of a server message: a ServerContent buffer, finished first, and an
// envelope that carries its bytes as a plain vector. The vector and the id string are made before
// the envelope table, since FlatBuffers allows no nesting while a table is open.
ServerFrame TimelineFrame() {
    flatbuffers::FlatBufferBuilder content;
    const auto response = feed::CreateGetTimelineResponse(content);
    content.Finish(
        feed::CreateServerContent(content, feed::AnyServerContent::GetTimelineResponse, response.Union()));
    flatbuffers::FlatBufferBuilder envelope;
    const auto payload = envelope.CreateVector(content.GetBufferPointer(), content.GetSize());
    const auto id = envelope.CreateString("5f0c2a9e4b1d3c7a8e6f0b21");
    envelope.Finish(
        fbs::networking::socket::CreateServerMessage(envelope, id, ServerServiceType::Feed, payload));
    return ServerFrame::FromInflated(
        {envelope.GetBufferPointer(), envelope.GetBufferPointer() + envelope.GetSize()});
}

// A plain function captures nothing, so the count lives outside it.
int g_heard = 0;
void Hear(const ServerMessage<feed::GetTimelineResponse>&) {
    ++g_heard;
}

TEST(DispatchAllocation, AMemberWithoutListenersAllocatesNothingAndOneWithAListenerAllocatesNoRecord) {
    // Frame and message are made before the first count, which keeps their own allocations out of
    // it.
    const auto frame = TimelineFrame();
    const auto message = ServerMessageDispatcher::Read(frame);

    auto before = test::AllocationCount();
    // A hundred rounds also catch an allocation that happens only now and then, such as a
    // container that grows.
    for (int i = 0; i < 100; ++i)
        ServerMessageDispatcher::Dispatch(message);
    EXPECT_EQ(test::AllocationCount() - before, 0);

    Signal<ServerMessage<feed::GetTimelineResponse>>::AddListener(&Hear);
    ServerMessageDispatcher::Dispatch(message);  // the thread's first read takes its reader slot
    before = test::AllocationCount();
    for (int i = 0; i < 100; ++i)
        ServerMessageDispatcher::Dispatch(message);
    EXPECT_EQ(test::AllocationCount() - before, 0);
    Signal<ServerMessage<feed::GetTimelineResponse>>::RemoveListener(&Hear);
    // One warm-up dispatch and 100 counted ones make 101; the first hundred ran before Hear was
    // added.
    EXPECT_EQ(g_heard, 101);
}

// Reading a message copies its payload and id into one block of its own.
TEST(DispatchAllocation, ReadingAMessageTakesOneAllocation) {
    // The frame's buffers are allocated before the count starts, so the single allocation is
    // Read's.
    const auto frame = TimelineFrame();
    const auto before = test::AllocationCount();
    const auto message = ServerMessageDispatcher::Read(frame);
    EXPECT_EQ(test::AllocationCount() - before, 1);
}

}  // namespace
}  // namespace ql
