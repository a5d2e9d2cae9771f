#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "core/Signal.h"
#include "tests/support/AllocationCounter.h"

namespace {

struct KeyboardSizeChanged {
    int height;
    std::string source;  // short enough for the small-string buffer: copying it allocates nothing
};

struct Keyboard {
    int total = 0;
    void OnChanged(KeyboardSizeChanged s) { total += s.height; }
};

TEST(SignalAllocation, DispatchAllocatesNothing) {
    Keyboard keyboard;
    int lambdaCalls = 0;
    ql::SignalDelegate<KeyboardSizeChanged> lambda([&](KeyboardSizeChanged) { ++lambdaCalls; });
    ql::Signal<>::AddListener(ql::base::Bind(&keyboard, &Keyboard::OnChanged));
    ql::Signal<>::AddListener(lambda);
    const KeyboardSizeChanged payload{300, "ime"};

    // The first dispatch may free a replaced list; count from the second.
    ql::Signal<>::Dispatch(payload);
    const std::int64_t before = ql::test::AllocationCount();
    for (int i = 0; i < 100; ++i)
        ql::Signal<>::Dispatch(payload);
    EXPECT_EQ(ql::test::AllocationCount() - before, 0);
    EXPECT_EQ(keyboard.total, 101 * 300);
    EXPECT_EQ(lambdaCalls, 101);

    // The counter does see allocations, so the zero above means something.
    const std::int64_t beforeAdd = ql::test::AllocationCount();
    ql::Signal<>::AddListener(lambda);
    EXPECT_GT(ql::test::AllocationCount() - beforeAdd, 0);

    ql::Signal<>::RemoveListener(lambda);
    ql::Signal<>::RemoveListener(lambda);
    ql::Signal<>::RemoveListener(ql::base::Bind(&keyboard, &Keyboard::OnChanged));
}

}  // namespace
