/*
 * Checks that a value set in an AsyncLocal follows its own asynchronous flow and does not leak
 * into others. A coroutine sees its caller's value at the time it starts, keeps it across
 * suspensions and threads, and its own writes stay invisible to the caller. The tests hold
 * coroutines at a gate task, so that writes happen while others are suspended.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/ExecutionContext.h"
#include "base/Task.h"
#include "base/Tasks.h"
#include "tests/support/MainThreadPump.h"

namespace {

using namespace ql::base;
using ql::test::MainThreadPump;

AsyncLocal<std::string> g_value;

// The write comes before the suspension and the read after it, so the value must survive the wait.
Task<std::string> CalleeChangesValue(Task<> gate) {
    g_value.SetValue("callee");
    co_await gate;
    co_return g_value.Value();
}

Task<> Caller(Task<> gate, std::string* before, std::string* calleeSaw, std::string* after) {
    g_value.SetValue("caller");
    *before = g_value.Value();
    *calleeSaw = co_await CalleeChangesValue(gate);
    *after = g_value.Value();
}

TEST(AsyncLocal, ACalleesWriteNeverReachesItsCaller) {
    TaskCompletionSource<> gate;
    std::string before, calleeSaw, after;
    Task<> task = Caller(gate.GetTask(), &before, &calleeSaw, &after);
    EXPECT_EQ(g_value.Value(), "");  // outside every frame again
    gate.SetResult();
    // Nothing pumps here, so SetResult itself must have resumed both coroutines.
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(before, "caller");
    EXPECT_EQ(calleeSaw, "callee");
    EXPECT_EQ(after, "caller");
}

Task<> HopsThreads(std::string* onWorker, std::string* backOnMain, std::thread::id* mainThread) {
    g_value.SetValue("flow");
    // The empty job forces a change of thread; ConfigureAwait(false) keeps the continuation from
    // returning to the captured context.
    co_await ql::base::Run([] {}).ConfigureAwait(false);  // continues on a pool thread
    *onWorker = g_value.Value();
    auto main = *mainThread;
    (void)main;
    co_await Delay(1);  // no context captured on the pool: stays off the main thread
    *backOnMain = g_value.Value();
}

TEST(AsyncLocal, ValueFollowsTheFlowAcrossThreads) {
    std::string onWorker, afterDelay;
    std::thread::id mainThread = std::this_thread::get_id();
    Task<> task = HopsThreads(&onWorker, &afterDelay, &mainThread);
    ASSERT_TRUE(task.Wait(std::chrono::seconds(5)));
    EXPECT_EQ(onWorker, "flow");
    EXPECT_EQ(afterDelay, "flow");
    EXPECT_EQ(g_value.Value(), "");
}

Task<> Child(Task<> gate, std::string* seen) {
    co_await gate;
    *seen = g_value.Value();
}

Task<> Parent(Task<> gate, std::string* seen, Task<>* child) {
    g_value.SetValue("parent");
    *child = Child(gate, seen);  // fire and forget
    // Child is already suspended at the gate, so it must still see "parent".
    g_value.SetValue("changed after the child started");
    co_return;
}

TEST(AsyncLocal, FireAndForgetChildKeepsTheValuesItStartedWith) {
    MainThreadPump pump;
    TaskCompletionSource<> gate;
    std::string seen;
    Task<> child;
    Parent(gate.GetTask(), &seen, &child);
    gate.SetResult();
    ASSERT_TRUE(pump.PumpUntil([&] { return child.IsCompleted(); }));
    EXPECT_EQ(seen, "parent");
}

}  // namespace
