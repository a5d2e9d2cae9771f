/*
 * Exercises the pool through its full cycle: take a builder, finish a message in it, then give it
 * back, either plainly or in exchange for the finished bytes. The pool is shared by the whole
 * process, so the tests recognise reuse by comparing raw builder addresses, which works because
 * the last builder released is the next handed out. They therefore return what they borrow, and
 * nothing else may use the pool between a release and the Get that checks it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Socket_generated.h"

namespace ql {
namespace {

using fbs::networking::socket::KeepAliveEvent;

// The buffer capacity a builder holds, found by detaching its buffer (the
// builder is left empty and usable).
size_t DetachCapacity(flatbuffers::FlatBufferBuilder& builder) {
    // ReleaseRaw passes ownership of the memory to the caller, and size is the whole allocation,
    // not the length of the message. The builder allocates on first use, so something must have
    // been built in it before.
    size_t size = 0;
    size_t offset = 0;
    uint8_t* raw = builder.ReleaseRaw(size, offset);
    flatbuffers::DefaultAllocator().deallocate(raw, size);
    return size;
}

void FinishKeepAlive(flatbuffers::FlatBufferBuilder& builder, const char* roomId) {
    builder.Finish(fbs::networking::socket::CreateKeepAliveEventDirect(builder, roomId, true, nullptr));
}

bool NewBuilderStartsWith1024Bytes() {
    auto builder = FlatBufferBuilderPool::Get();
    // The buffer exists only once something is built. This message is far smaller than 1024 bytes,
    // so it does not make the buffer grow.
    FinishKeepAlive(*builder, "r");
    return DetachCapacity(*builder) == 1024;
}

TEST(FlatBufferBuilderPoolDeathTest, EmptyPoolMakesBuildersOf1024Bytes) {
    // A fresh process, so that the pool is empty whatever ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit status: 0 if the capacity was 1024, otherwise 1.
    EXPECT_EXIT(std::exit(NewBuilderStartsWith1024Bytes() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(FlatBufferBuilderPoolTest, HandsOutLastReleasedFirst) {
    auto a = FlatBufferBuilderPool::Get();
    auto b = FlatBufferBuilderPool::Get();
    ASSERT_NE(a.get(), b.get());
    // Addresses are noted before the moves, which leave a and b null.
    auto* rawA = a.get();
    auto* rawB = b.get();
    FlatBufferBuilderPool::Release(std::move(a));
    FlatBufferBuilderPool::Release(std::move(b));
    auto first = FlatBufferBuilderPool::Get();
    auto second = FlatBufferBuilderPool::Get();
    EXPECT_EQ(first.get(), rawB);
    EXPECT_EQ(second.get(), rawA);
    FlatBufferBuilderPool::Release(std::move(first));
    FlatBufferBuilderPool::Release(std::move(second));
}

TEST(FlatBufferBuilderPoolTest, ReleasedBuilderComesBackClearedWithItsGrownBuffer) {
    auto builder = FlatBufferBuilderPool::Get();
    auto* raw = builder.get();
    // 65536 bytes, far beyond the starting 1024, so the buffer has to grow.
    const std::vector<uint8_t> large(64 * 1024, 0xAB);
    builder->Finish(builder->CreateVector(large));
    ASSERT_GE(builder->GetSize(), 64u * 1024);
    FlatBufferBuilderPool::Release(std::move(builder));

    auto again = FlatBufferBuilderPool::Get();
    ASSERT_EQ(again.get(), raw);
    EXPECT_EQ(again->GetSize(), 0u);
    FinishKeepAlive(*again, "small");
    const auto* event = flatbuffers::GetRoot<KeepAliveEvent>(again->GetBufferPointer());
    EXPECT_EQ(event->room_id()->str(), "small");
    EXPECT_TRUE(event->spectating());
    // Comes after the reads above, because event points into the buffer that this call frees. The
    // capacity shows that clearing kept the grown buffer.
    EXPECT_GE(DetachCapacity(*again), 64u * 1024);
    FlatBufferBuilderPool::Release(std::move(again));
}

TEST(FlatBufferBuilderPoolTest, SizedByteArrayOutlivesReuseOfItsBuilder) {
    auto builder = FlatBufferBuilderPool::Get();
    auto* raw = builder.get();
    FinishKeepAlive(*builder, "first");
    const auto bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));

    auto reused = FlatBufferBuilderPool::Get();
    // Without the same builder coming back, the rest of the test would prove nothing about reuse.
    ASSERT_EQ(reused.get(), raw);
    // Longer than the first message, so it writes over the memory where that one stood; bytes must
    // hold its own copy.
    FinishKeepAlive(*reused, "second, and longer");
    FlatBufferBuilderPool::Release(std::move(reused));

    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    ASSERT_TRUE(verifier.VerifyBuffer<KeepAliveEvent>(nullptr));
    EXPECT_EQ(flatbuffers::GetRoot<KeepAliveEvent>(bytes.data())->room_id()->str(), "first");
}

TEST(FlatBufferBuilderPoolTest, ThreadsNeverShareABuilder) {
    constexpr int kThreads = 4;
    constexpr int kMessages = 500;
    // One slot per thread, each written by its own thread only, so no lock is needed.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < kMessages; ++i) {
                // Unique to thread and round, for example "room-2-17", so a message mixed with
                // another thread's shows up as a different name.
                const std::string room = "room-" + std::to_string(t) + "-" + std::to_string(i);
                auto builder = FlatBufferBuilderPool::Get();
                FinishKeepAlive(*builder, room.c_str());
                const auto bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
                if (flatbuffers::GetRoot<KeepAliveEvent>(bytes.data())->room_id()->str() != room) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

TEST(FlatBufferBuilderPoolTest, ReleasingNullThrowsAndLeavesPoolAsItWas) {
    auto builder = FlatBufferBuilderPool::Get();
    auto* raw = builder.get();
    FlatBufferBuilderPool::Release(std::move(builder));
    EXPECT_THROW(FlatBufferBuilderPool::Release(nullptr), base::NullReferenceException);
    EXPECT_THROW(FlatBufferBuilderPool::ReleaseSizedByteArray(nullptr), base::NullReferenceException);
    // A null kept by either failed call would come out here first, ahead of the builder released
    // before it.
    auto again = FlatBufferBuilderPool::Get();
    EXPECT_EQ(again.get(), raw);
    FlatBufferBuilderPool::Release(std::move(again));
}

}  // namespace
}  // namespace ql
