/*
 * Checks where a move-only callable wrapper keeps its target, and that the target survives moves,
 * swaps and resets and is destroyed once. Storage is observed from outside: AllocationCount rises
 * by 0 around the construction of an inline target and by 1 for one on the heap. Lifetimes are
 * observed through targets that record their own construction and destruction in a Counts they
 * point to. The remaining tests cover empty wrappers, exceptions, move-only captures and
 * arguments, and what a dying target sees of its holder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/Exceptions.h"
#include "base/MoveOnlyFunction.h"
#include "tests/support/AllocationCounter.h"

namespace ql::base {
namespace {

using Fn = MoveOnlyFunction<int()>;

// A callable of exactly N bytes whose call sums its bytes, so a target
// that was moved or relocated wrongly returns the wrong sum.
template <std::size_t N>
struct Payload {
    std::array<unsigned char, N> bytes;
    Payload() {
        // The values run 3, 10, 17 and so on, wrapping at 256, so 8 bytes sum to 220. None of them
        // is zero at the sizes used here, so a tail that was zeroed instead of moved lowers the
        // sum.
        for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    int operator()() const { return std::accumulate(bytes.begin(), bytes.end(), 0); }
};

// Moves one target by construction and then by assignment. The total must equal
// expectedAllocations both before and after the moves, so a heap block has to change hands and not
// be made anew.
template <std::size_t N>
void CheckPayload(std::int64_t expectedAllocations) {
    SCOPED_TRACE("capture of " + std::to_string(N) + " bytes");
    static_assert(sizeof(Payload<N>) == N);
    const int expected = Payload<N>()();
    // Read only after the trace text is built, because building that string may allocate and would
    // be counted.
    const std::int64_t before = test::AllocationCount();
    Fn f(Payload<N>{});
    EXPECT_EQ(test::AllocationCount() - before, expectedAllocations);
    Fn moved(std::move(f));
    Fn assigned;
    assigned = std::move(moved);
    EXPECT_EQ(test::AllocationCount() - before, expectedAllocations) << "moving allocated";
    // Reading f and moved here is deliberate: a function that was moved from must be empty, not
    // merely valid.
    EXPECT_FALSE(f);
    EXPECT_FALSE(moved);
    EXPECT_EQ(assigned(), expected);
}

TEST(MoveOnlyFunction, CapturesUpToSixtyFourBytesLiveInline) {
    CheckPayload<1>(0);
    CheckPayload<8>(0);
    CheckPayload<24>(0);
    CheckPayload<63>(0);
    CheckPayload<64>(0);
    // The limit is inclusive: 64 bytes still fit inline, and one more byte costs a heap block.
    CheckPayload<65>(1);
    CheckPayload<200>(1);
}

// A callable that tests its own address: the call gives 42 if the object lies on a multiple of
// Align and -1 if it does not.
template <std::size_t Align>
struct alignas(Align) Aligned {
    unsigned char byte = 42;
    int operator()() const {
        return reinterpret_cast<std::uintptr_t>(this) % Align == 0 ? byte : -1;
    }
};

TEST(MoveOnlyFunction, KeepsTheAlignmentOfItsTarget) {
    // Up to the alignment of the buffer a target stays inline; stricter
    // ones go to the heap, which honours it. Every move must keep it.
    const std::int64_t before = test::AllocationCount();
    Fn inlineTarget(Aligned<alignof(std::max_align_t)>{});
    EXPECT_EQ(test::AllocationCount() - before, 0);

    Fn overAligned(Aligned<64>{});
    Fn page(Aligned<4096>{});
    // The loop goes through pointers because an initializer list copies its elements out, and Fn
    // cannot be copied.
    for (Fn* f : {&inlineTarget, &overAligned, &page}) {
        EXPECT_EQ((*f)(), 42);
        Fn moved(std::move(*f));
        EXPECT_EQ(moved(), 42);
        *f = std::move(moved);
        EXPECT_EQ((*f)(), 42);
    }
}

// A construction by move counts like any other, so a moved-from object stays in live() until its
// destructor has run.
struct Counts {
    int constructed = 0;
    int destroyed = 0;
    int moved = 0;
    int live() const { return constructed - destroyed; }
};

// Counts its lives in the shared counts; Pad bytes set which storage it takes.
template <std::size_t Pad, bool NothrowMove = true>
struct Counted {
    Counts* counts;
    int value;
    std::array<unsigned char, Pad> pad{};

    Counted(Counts* c, int v) : counts(c), value(v) { ++counts->constructed; }
    // NothrowMove changes only the promise, as the body does not throw either way. With false,
    // even a small target is kept on the heap.
    Counted(Counted&& other) noexcept(NothrowMove) : counts(other.counts), value(other.value) {
        ++counts->constructed;
        ++counts->moved;
    }
    Counted(const Counted&) = delete;
    ~Counted() { ++counts->destroyed; }
    int operator()() const { return value; }
};

// Takes targets 1, 2 and 3 through each way of changing hands. After every step, live() must equal
// the number of functions that hold a target.
template <class Target>
void CheckLifetimes(const char* name) {
    SCOPED_TRACE(name);
    Counts counts;
    {
        Fn a(Target(&counts, 1));
        Fn b(Target(&counts, 2));
        EXPECT_EQ(counts.live(), 2);

        // Still 2 and not 3 afterwards: if the move builds a new target in c, the one left in a
        // must be destroyed within the same move.
        Fn c(std::move(a));
        EXPECT_EQ(counts.live(), 2);
        EXPECT_EQ(c(), 1);

        b = std::move(c);  // b's old target ends here, once
        EXPECT_EQ(counts.live(), 1);
        EXPECT_EQ(b(), 1);

        // The alias makes the next line a self-move without naming b on both sides, which
        // compilers warn about.
        Fn& self = b;
        b = std::move(self);
        EXPECT_EQ(counts.live(), 1);
        EXPECT_EQ(b(), 1) << "a self-move dropped the target";

        Fn d(Target(&counts, 3));
        swap(b, d);
        EXPECT_EQ(b(), 3);
        EXPECT_EQ(d(), 1);
        EXPECT_EQ(counts.live(), 2);

        d = nullptr;
        EXPECT_EQ(counts.live(), 1);
        // Clearing a function that is already empty must not destroy its former target a second
        // time.
        d = nullptr;
        EXPECT_EQ(counts.live(), 1);
    }
    EXPECT_EQ(counts.live(), 0);
    EXPECT_GT(counts.destroyed, 0);
}

TEST(MoveOnlyFunction, DestroysEveryTargetExactlyOnce) {
    // On a 64-bit platform Counted<8> takes 24 bytes and fits the inline buffer, while
    // Counted<100> takes 112 and does not.
    CheckLifetimes<Counted<8>>("inline");
    CheckLifetimes<Counted<100>>("heap");
    CheckLifetimes<Counted<8, false>>("small with a throwing move");
}

TEST(MoveOnlyFunction, MovesAHeapTargetByItsPointer) {
    // A target whose move may throw is never moved by the function, so the
    // function's own move can promise not to throw.
    Counts counts;
    const std::int64_t before = test::AllocationCount();
    Fn f(Counted<8, false>(&counts, 5));
    EXPECT_EQ(test::AllocationCount() - before, 1);
    // Getting the temporary into f has already cost a move, so only moves made after this point
    // are compared.
    const int movesAtStart = counts.moved;
    Fn g(std::move(f));
    Fn h;
    h = std::move(g);
    EXPECT_EQ(counts.moved, movesAtStart);
    EXPECT_EQ(h(), 5);
    static_assert(std::is_nothrow_move_constructible_v<Fn>);
    static_assert(std::is_nothrow_move_assignable_v<Fn>);
}

TEST(MoveOnlyFunction, ReplacedTargetEndsAfterTheNewOneIsInPlace) {
    // A target's destructor may reach the function that held it (a
    // callback slot that is reassigned); it must find the new target.
    struct Watcher {
        Fn* holder;
        int* seen;
        // Marks the one live Watcher. The defaulted move leaves owned null in the source, so the
        // destructors of moved-from temporaries do not write to seen.
        std::unique_ptr<int> owned = std::make_unique<int>(0);
        int operator()() const { return 0; }
        ~Watcher() {
            if (owned) *seen = *holder ? (*holder)() : -1;
        }
        Watcher(Fn* h, int* s) : holder(h), seen(s) {}
        Watcher(Watcher&&) noexcept = default;
    };
    int seen = 0;
    Fn slot;
    slot = Watcher(&slot, &seen);
    // The lambda is in place before the old Watcher dies, so its destructor calls slot and stores
    // 7.
    slot = [] { return 7; };
    EXPECT_EQ(seen, 7);
    slot = Watcher(&slot, &seen);
    // Here slot is already empty when the Watcher dies, so the destructor takes the other branch
    // and stores -1.
    slot = nullptr;
    EXPECT_EQ(seen, -1);
}

TEST(MoveOnlyFunction, EmptyFunctionsRefuseTheCall) {
    int (*nullPointer)() = nullptr;
    std::function<int()> emptyStd;
    Fn moveSource([] { return 1; });
    Fn movedTo(std::move(moveSource));

    struct Case {
        const char* name;
        Fn function;
    };
    // A null function pointer and an empty std::function must make an empty Fn, not a target that
    // fails only when called.
    Case cases[] = {
        {"default", Fn()},
        {"null", Fn(nullptr)},
        {"null function pointer", Fn(nullPointer)},
        {"empty std::function", Fn(emptyStd)},
        {"moved from", std::move(moveSource)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.function);
        EXPECT_TRUE(c.function == nullptr);
        EXPECT_THROW(c.function(), NullReferenceException);
    }
    EXPECT_EQ(movedTo(), 1);
    // A std::function that holds something is an ordinary target and is called through.
    EXPECT_EQ(Fn(std::function<int()>([] { return 2; }))(), 2);
}

TEST(MoveOnlyFunction, ExceptionsOfTheTargetReachTheCaller) {
    int calls = 0;
    std::array<unsigned char, 40> padding{};
    MoveOnlyFunction<void(int)> f([&calls, padding](int n) {
        ++calls;
        if (n < 0) throw std::invalid_argument("negative " + std::to_string(padding.size()));
    });
    EXPECT_THROW(f(-1), std::invalid_argument);
    f(1);  // still usable after a throw
    EXPECT_EQ(calls, 2);

    MoveOnlyFunction<void()> cancelled([] { throw OperationCanceledException(); });
    EXPECT_THROW(cancelled(), OperationCanceledException);
}

TEST(MoveOnlyFunction, TakesMoveOnlyCapturesAndArguments) {
    auto owned = std::make_unique<int>(41);
    MoveOnlyFunction<int(std::unique_ptr<int>, int&)> f(
        [kept = std::move(owned)](std::unique_ptr<int> extra, int& out) mutable {
            out = *kept + *extra;
            // The capture is null from here on, so this lambda can be called only once.
            kept.reset();  // state changes stick between calls
            return out;
        });
    int out = 0;
    MoveOnlyFunction<int(std::unique_ptr<int>, int&)> g(std::move(f));
    EXPECT_EQ(g(std::make_unique<int>(1), out), 42);
    // The write arrived in the test's own variable, so the int& argument is passed through as a
    // reference and not as a copy.
    EXPECT_EQ(out, 42);

    // A mutable counter keeps counting across moves.
    MoveOnlyFunction<int()> counter([n = 0]() mutable { return ++n; });
    EXPECT_EQ(counter(), 1);
    MoveOnlyFunction<int()> next(std::move(counter));
    // The result is 2 because the move carried n along with the lambda instead of starting it
    // afresh.
    EXPECT_EQ(next(), 2);
}

}  // namespace
}  // namespace ql::base
