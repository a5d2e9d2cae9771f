#include <gtest/gtest.h>

#include "base/Task.h"
#include "core/async/Async.h"
#include "engine/Engine.h"

namespace ql {
namespace {

// Context ids are process-wide and never reset: this suite lives in a binary
// of its own so that its process has created no context before.
TEST(FirstContext, LoadMakesThreeContextsAndTheFirstUserContextIsFour) {
    engine::Engine engine;
    Async::Load();
    auto ctx = Async::Run([](AsyncContext::Ptr) -> base::Task<> { co_return; });
    EXPECT_EQ(ctx->Id(), 4);
    auto next = Async::RunInThread([](AsyncContext::Ptr) -> base::Task<> { co_return; });
    EXPECT_EQ(next->Id(), 5);
    engine.RunUntil([&] { return ctx->IsCompleted() && next->IsCompleted(); }, 1000, std::chrono::seconds(5));
    Async::Unload();
}

}  // namespace
}  // namespace ql
