#include <gtest/gtest.h>

#include <memory>

#include "core/async/Async.h"
#include "tests/support/MainThreadPump.h"

namespace ql {
namespace {

// Loads end in tasks, whose continuations need the dispatchers; the test
// thread is the main thread.
class AsyncEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        _pump = std::make_unique<test::MainThreadPump>();
        Async::Load();
    }
    void TearDown() override {
        Async::Unload();
        _pump.reset();
    }

private:
    std::unique_ptr<test::MainThreadPump> _pump;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new AsyncEnvironment);

}  // namespace
}  // namespace ql
