#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Signal.h"

namespace {

using ql::Signal;
using ql::SignalDelegate;
using ql::base::Bind;

// Each test uses payload types of its own: the listener lists are
// process-wide.
struct OrderSignal {
    int value;
};
struct ChangeDuringDispatch {};
struct ThrowingSignal {};
struct ReceiverSignal {
    int value;
};
struct StraySignal {};
struct FirstPayload {
    int value;
};
struct SecondPayload {
    int value;
};
struct CopiedPayload {
    std::string text;
};
struct OuterSignal {};
struct InnerSignal {};
struct ConcurrentSignal {
    int value;
};
struct ReleaseSignal {};

TEST(Signal, DispatchWithoutListenersDoesNothing) {
    struct Nobody {};
    EXPECT_FALSE(Signal<Nobody>::HasListeners());
    EXPECT_EQ(Signal<Nobody>::ListenerCount(), 0);
    EXPECT_NO_THROW(Signal<>::Dispatch(Nobody{}));
}

TEST(Signal, ListenersRunInOrderOfAdditionAndTwiceWhenAddedTwice) {
    std::vector<std::string> calls;
    SignalDelegate<OrderSignal> a([&](OrderSignal s) { calls.push_back("A" + std::to_string(s.value)); });
    SignalDelegate<OrderSignal> b([&](OrderSignal s) { calls.push_back("B" + std::to_string(s.value)); });
    SignalDelegate<OrderSignal> c([&](OrderSignal s) { calls.push_back("C" + std::to_string(s.value)); });
    Signal<>::AddListener(a);
    Signal<>::AddListener(b);
    Signal<>::AddListener(c);
    Signal<>::AddListener(a);
    EXPECT_EQ(Signal<OrderSignal>::ListenerCount(), 4);

    Signal<>::Dispatch(OrderSignal{1});
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "C1", "A1"}));

    // One removal takes the later registration of A away.
    Signal<>::RemoveListener(a);
    calls.clear();
    Signal<>::Dispatch(OrderSignal{2});
    EXPECT_EQ(calls, (std::vector<std::string>{"A2", "B2", "C2"}));
    EXPECT_EQ(Signal<OrderSignal>::ListenerCount(), 3);

    for (const auto& l : {a, b, c})
        Signal<>::RemoveListener(l);
    EXPECT_FALSE(Signal<OrderSignal>::HasListeners());
    calls.clear();
    Signal<>::Dispatch(OrderSignal{3});
    EXPECT_TRUE(calls.empty());
}

TEST(Signal, ADispatchUsesTheListReadAtItsStart) {
    std::vector<std::string> calls;
    SignalDelegate<ChangeDuringDispatch> c([&](ChangeDuringDispatch) { calls.push_back("C"); });
    SignalDelegate<ChangeDuringDispatch> d([&](ChangeDuringDispatch) { calls.push_back("D"); });
    bool changed = false;
    SignalDelegate<ChangeDuringDispatch> a([&](ChangeDuringDispatch) {
        calls.push_back("A");
        if (changed)
            return;
        changed = true;
        Signal<>::RemoveListener(c);
        Signal<>::AddListener(d);
    });
    Signal<>::AddListener(a);
    Signal<>::AddListener(c);

    Signal<>::Dispatch(ChangeDuringDispatch{});
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
    calls.clear();
    Signal<>::Dispatch(ChangeDuringDispatch{});
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "D"}));

    Signal<>::RemoveListener(a);
    Signal<>::RemoveListener(d);
    EXPECT_EQ(Signal<ChangeDuringDispatch>::ListenerCount(), 0);
}

TEST(Signal, AThrowingListenerStopsTheDispatchAndTheExceptionReachesTheDispatcher) {
    std::vector<std::string> calls;
    SignalDelegate<ThrowingSignal> a([&](ThrowingSignal) { calls.push_back("A"); });
    SignalDelegate<ThrowingSignal> b([&](ThrowingSignal) {
        calls.push_back("B");
        throw std::logic_error("listener failed");
    });
    SignalDelegate<ThrowingSignal> c([&](ThrowingSignal) { calls.push_back("C"); });
    for (const auto& l : {a, b, c})
        Signal<>::AddListener(l);

    EXPECT_THROW(Signal<>::Dispatch(ThrowingSignal{}), std::logic_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
    // The bus stays usable after the failure.
    Signal<>::RemoveListener(b);
    calls.clear();
    Signal<>::Dispatch(ThrowingSignal{});
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
    for (const auto& l : {a, c})
        Signal<>::RemoveListener(l);
}

struct Screen {
    std::vector<int> seen;
    void OnSignal(ReceiverSignal s) { seen.push_back(s.value); }
};

TEST(Signal, AFreshBindingRemovesTheListenerButAnotherReceiversDoesNot) {
    Screen first, second;
    Signal<>::AddListener(Bind(&first, &Screen::OnSignal));
    Signal<>::AddListener(Bind(&second, &Screen::OnSignal));

    Signal<>::RemoveListener(Bind(&first, &Screen::OnSignal));
    Signal<>::Dispatch(ReceiverSignal{7});
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(second.seen, std::vector<int>{7});
    EXPECT_EQ(Signal<ReceiverSignal>::ListenerCount(), 1);

    // A lambda doing the same work is a different listener.
    Signal<>::RemoveListener(SignalDelegate<ReceiverSignal>([&](ReceiverSignal s) { second.OnSignal(s); }));
    EXPECT_EQ(Signal<ReceiverSignal>::ListenerCount(), 1);
    Signal<>::RemoveListener(Bind(&second, &Screen::OnSignal));
    EXPECT_EQ(Signal<ReceiverSignal>::ListenerCount(), 0);
}

TEST(Signal, RemovingAListenerThatWasNeverAddedKeepsTheCount) {
    int calls = 0;
    SignalDelegate<StraySignal> registered([&](StraySignal) { ++calls; });
    SignalDelegate<StraySignal> stranger([&](StraySignal) {});
    Signal<>::RemoveListener(stranger);  // on an empty list
    EXPECT_EQ(Signal<StraySignal>::ListenerCount(), 0);
    Signal<>::AddListener(SignalDelegate<StraySignal>());  // an empty delegate is no listener
    EXPECT_FALSE(Signal<StraySignal>::HasListeners());
    EXPECT_NO_THROW(Signal<>::Dispatch(StraySignal{}));

    Signal<>::AddListener(registered);
    Signal<>::RemoveListener(stranger);
    Signal<>::RemoveListener(stranger);
    EXPECT_TRUE(Signal<StraySignal>::HasListeners());
    EXPECT_EQ(Signal<StraySignal>::ListenerCount(), 1);
    Signal<>::Dispatch(StraySignal{});
    EXPECT_EQ(calls, 1);

    Signal<>::RemoveListener(registered);
    Signal<>::RemoveListener(registered);
    EXPECT_EQ(Signal<StraySignal>::ListenerCount(), 0);
    EXPECT_FALSE(Signal<StraySignal>::HasListeners());
}

TEST(Signal, PayloadTypesWithTheSameFieldsStayApart) {
    std::vector<std::string> calls;
    SignalDelegate<FirstPayload> first(
        [&](FirstPayload p) { calls.push_back("first " + std::to_string(p.value)); });
    SignalDelegate<SecondPayload> second(
        [&](SecondPayload p) { calls.push_back("second " + std::to_string(p.value)); });
    Signal<>::AddListener(first);
    Signal<>::AddListener(second);
    Signal<>::AddListener(second);

    Signal<>::Dispatch(FirstPayload{1});
    Signal<>::Dispatch(SecondPayload{2});
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 2", "second 2"}));
    EXPECT_EQ(Signal<FirstPayload>::ListenerCount(), 1);
    EXPECT_EQ(Signal<SecondPayload>::ListenerCount(), 2);

    Signal<>::RemoveListener(first);
    EXPECT_EQ(Signal<SecondPayload>::ListenerCount(), 2);
    Signal<>::RemoveListener(second);
    Signal<>::RemoveListener(second);
}

TEST(Signal, EachListenerGetsItsOwnCopyOfThePayload) {
    std::vector<std::string> seen;
    SignalDelegate<CopiedPayload> changer([&](CopiedPayload p) {
        seen.push_back(p.text);
        p.text = "changed";
    });
    Signal<>::AddListener(changer);
    Signal<>::AddListener(changer);
    const CopiedPayload original{"room-1"};
    Signal<>::Dispatch(original);
    EXPECT_EQ(seen, (std::vector<std::string>{"room-1", "room-1"}));
    EXPECT_EQ(original.text, "room-1");
    Signal<>::RemoveListener(changer);
    Signal<>::RemoveListener(changer);
}

TEST(Signal, ANestedDispatchRunsToItsEndBeforeTheOuterListenerReturns) {
    std::vector<std::string> calls;
    SignalDelegate<InnerSignal> inner([&](InnerSignal) { calls.push_back("inner"); });
    SignalDelegate<OuterSignal> outer([&](OuterSignal) {
        calls.push_back("outer in");
        Signal<>::Dispatch(InnerSignal{});
        calls.push_back("outer out");
    });
    SignalDelegate<OuterSignal> after([&](OuterSignal) { calls.push_back("after"); });
    Signal<>::AddListener(inner);
    Signal<>::AddListener(outer);
    Signal<>::AddListener(after);
    Signal<>::Dispatch(OuterSignal{});
    EXPECT_EQ(calls, (std::vector<std::string>{"outer in", "inner", "outer out", "after"}));
    Signal<>::RemoveListener(inner);
    Signal<>::RemoveListener(outer);
    Signal<>::RemoveListener(after);
}

// A removed listener's captures are released as soon as no dispatch can
// still call it: at once outside a dispatch, at the end of the dispatch
// that removed it otherwise.
TEST(Signal, ARemovedListenerIsReleasedOnceNoDispatchUsesIt) {
    auto token = std::make_shared<int>(0);
    {
        SignalDelegate<ReleaseSignal> listener([token](ReleaseSignal) {});
        Signal<>::AddListener(listener);
        Signal<>::RemoveListener(listener);
    }
    EXPECT_EQ(token.use_count(), 1);

    SignalDelegate<ReleaseSignal> captured([token](ReleaseSignal) {});
    long duringDispatch = 0;
    SignalDelegate<ReleaseSignal> remover([&](ReleaseSignal) {
        Signal<>::RemoveListener(captured);
        duringDispatch = token.use_count();
    });
    Signal<>::AddListener(remover);
    Signal<>::AddListener(captured);
    Signal<>::Dispatch(ReleaseSignal{});
    EXPECT_EQ(duringDispatch, 3);     // ours, the local delegate, the list the dispatch reads
    EXPECT_EQ(token.use_count(), 2);  // that list went with the dispatch
    Signal<>::RemoveListener(remover);
}

// Adders and removers on several threads while others dispatch: a stable
// listener is seen by every dispatch, the count ends where it started, and
// no dispatch ever reads a list that was freed (the sanitizers watch that).
TEST(Signal, ConcurrentChangesWhileDispatching) {
    std::atomic<long> stableCalls{0}, churnCalls{0};
    SignalDelegate<ConcurrentSignal> stable([&](ConcurrentSignal s) { stableCalls.fetch_add(s.value); });
    Signal<>::AddListener(stable);

    constexpr int kChangers = 3, kDispatchers = 3, kRounds = 300;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kChangers; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (int i = 0; i < kRounds; ++i) {
                SignalDelegate<ConcurrentSignal> mine([&](ConcurrentSignal) { churnCalls.fetch_add(1); });
                Signal<>::AddListener(mine);
                Signal<>::AddListener(mine);
                Signal<>::RemoveListener(mine);
                Signal<>::RemoveListener(mine);
            }
        });
    }
    for (int t = 0; t < kDispatchers; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (int i = 0; i < kRounds; ++i)
                Signal<>::Dispatch(ConcurrentSignal{1});
        });
    }
    go.store(true);
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(stableCalls.load(), kDispatchers * kRounds);
    EXPECT_EQ(Signal<ConcurrentSignal>::ListenerCount(), 1);
    Signal<>::RemoveListener(stable);
    EXPECT_FALSE(Signal<ConcurrentSignal>::HasListeners());
}

}  // namespace
