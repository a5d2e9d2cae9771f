#include <gtest/gtest.h>

#include <thread>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "engine/Engine.h"

namespace ql {
namespace {

using Ctx = AsyncContext::Ptr;
using base::Task;

// The task layer's start-up is process-wide and never undone (context ids,
// the recorded scheduler): this suite lives in a binary of its own, and its
// one test walks a fresh process from before the first Load to after the
// last Unload.
TEST(FreshProcess, FromBeforeTheFirstLoadToAfterTheLastUnload) {
    bool everywhere = false;
    std::thread([&] { everywhere = Async::IsMainThread(); }).join();
    EXPECT_TRUE(everywhere);

    bool dropped = true;
    Async::RunNextFrameOnMainThread([&] { dropped = false; });
    EXPECT_THROW(Async::Run([](Ctx) -> Task<> { co_return; }), base::InvalidOperationException);
    Async::Unload();  // before Load: nothing

    {
        engine::Engine engine;
        Async::Load();
        // Load started the queued-work loop and the two worker-dispatcher
        // loops: contexts 1 to 3.
        auto ctx = Async::Run([](Ctx) -> Task<> { co_return; });
        EXPECT_EQ(ctx->Id(), 4);
        auto next = Async::RunInThread([](Ctx) -> Task<> { co_return; });
        EXPECT_EQ(next->Id(), 5);
        EXPECT_TRUE(engine.RunUntil([&] { return ctx->IsCompleted() && next->IsCompleted(); }, 1000,
                                    std::chrono::seconds(5), 1.0f / 60, std::chrono::milliseconds(1)));

        bool elsewhere = true;
        std::thread([&] { elsewhere = Async::IsMainThread(); }).join();
        EXPECT_FALSE(elsewhere);
        EXPECT_TRUE(Async::IsMainThread());
        Async::Unload();
        Async::Unload();
        std::thread([&] { elsewhere = Async::IsMainThread(); }).join();
        EXPECT_TRUE(elsewhere);

        // After Unload the scheduler stays: a context of the context-taking
        // shape still starts on the old main thread's queue.
        bool ran = false;
        auto late = Async::Run([&](Ctx) -> Task<> {
            ran = true;
            co_return;
        });
        engine.Step();
        EXPECT_TRUE(ran);
    }
    EXPECT_TRUE(dropped);
}

}  // namespace
}  // namespace ql
