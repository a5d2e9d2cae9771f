#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/Signal.h"
#include "tests/support/AllocationCounter.h"

namespace {

struct KeyboardSizeChanged {
    int height;
    std::string source;  // short enough for the small-string buffer: copying it allocates nothing
};

struct Keyboard {
    int total = 0;
    void OnChanged(const KeyboardSizeChanged& s) { total += s.height; }
};

TEST(SignalAllocation, DispatchAllocatesNothing) {
    Keyboard keyboard;
    int lambdaCalls = 0;
    ql::SignalDelegate<KeyboardSizeChanged> lambda([&](const KeyboardSizeChanged&) { ++lambdaCalls; });
    ql::Signal<>::AddListener(ql::Bind(&keyboard, &Keyboard::OnChanged));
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
    ql::Signal<>::RemoveListener(ql::Bind(&keyboard, &Keyboard::OnChanged));
}

// Payloads whose copy allocates: a text past the small-string buffer, a list.
struct ChatMessageReceived {
    std::string text;
};
struct SpeakersUpdated {
    std::vector<int> levels;
};

template <class T>
struct Reader {
    std::size_t seen = 0;
    void On(const T& s) {
        if constexpr (requires { s.text; })
            seen += s.text.size();
        else
            seen += s.levels.size();
    }
};

// Dispatches the payload 100 times to a bound method and a lambda; returns
// the allocations made meanwhile and checks that both saw every dispatch.
template <class T>
std::int64_t AllocationsOfDispatches(const T& payload, std::size_t size) {
    Reader<T> reader;
    std::size_t lambdaSeen = 0;
    ql::SignalDelegate<T> lambda([&](const T& s) { lambdaSeen += &s == &payload; });
    ql::Signal<>::AddListener(ql::Bind(&reader, &Reader<T>::On));
    ql::Signal<>::AddListener(lambda);
    ql::Signal<>::Dispatch(payload);
    const std::int64_t before = ql::test::AllocationCount();
    for (int i = 0; i < 100; ++i)
        ql::Signal<>::Dispatch(payload);
    const std::int64_t allocations = ql::test::AllocationCount() - before;
    EXPECT_EQ(reader.seen, 101 * size);
    EXPECT_EQ(lambdaSeen, 101u) << "the lambda must see the dispatched object itself";
    ql::Signal<>::RemoveListener(lambda);
    ql::Signal<>::RemoveListener(ql::Bind(&reader, &Reader<T>::On));
    return allocations;
}

TEST(SignalAllocation, PayloadsWhoseCopyAllocatesAreNotCopied) {
    const ChatMessageReceived chat{std::string(100, 'x')};
    const SpeakersUpdated speakers{std::vector<int>(16, 7)};

    // A copy of either allocates, so a dispatch that copied would show.
    const std::int64_t beforeCopies = ql::test::AllocationCount();
    { [[maybe_unused]] ChatMessageReceived copy = chat; }
    { [[maybe_unused]] SpeakersUpdated copy = speakers; }
    ASSERT_EQ(ql::test::AllocationCount() - beforeCopies, 2);

    EXPECT_EQ(AllocationsOfDispatches(chat, 100), 0);
    EXPECT_EQ(AllocationsOfDispatches(speakers, 16), 0);
}

// A thread's first dispatch takes a reader slot; the slot goes back when the
// thread ends, so threads that come and go do not take new ones.
TEST(SignalAllocation, ThreadsThatComeAndGoReuseTheirReaderSlots) {
    struct SlotSignal {};
    std::atomic<int> calls{0};
    ql::SignalDelegate<SlotSignal> listener([&](const SlotSignal&) { calls.fetch_add(1); });
    ql::Signal<>::AddListener(listener);
    ql::Signal<>::Dispatch(SlotSignal{});

    std::vector<std::int64_t> firstDispatch;
    for (int t = 0; t < 8; ++t) {
        std::int64_t allocations = -1;
        std::thread([&] {
            const std::int64_t before = ql::test::AllocationCount();
            ql::Signal<>::Dispatch(SlotSignal{});
            allocations = ql::test::AllocationCount() - before;
        }).join();
        firstDispatch.push_back(allocations);
    }
    // The first new thread takes a new slot (the counter sees it: one) unless
    // a thread that ended before left one; every later one reuses that slot.
    EXPECT_LE(firstDispatch[0], 1);
    EXPECT_EQ(std::vector<std::int64_t>(firstDispatch.begin() + 1, firstDispatch.end()),
              std::vector<std::int64_t>(7, 0));
    EXPECT_EQ(calls.load(), 9);
    ql::Signal<>::RemoveListener(listener);
}

}  // namespace
