/*
 * Checks a process-wide signal bus with one listener list per payload type. Signal<> takes the
 * payload type from its argument to add, remove or dispatch, while Signal<T> answers questions
 * about one type's list. A dispatch walks the list it found at its start, and changes made
 * meanwhile show up in later dispatches. Removal finds its entry by delegate equality, which is
 * why the identity of SignalDelegate is tested too. Listeners here capture locals by reference, so
 * a test must remove them before those locals go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/Signal.h"

namespace {

using ql::Bind;
using ql::Signal;
using ql::SignalDelegate;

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
    // A type local to the test cannot have had listeners added by another test.
    struct Nobody {};
    EXPECT_FALSE(Signal<Nobody>::HasListeners());
    EXPECT_EQ(Signal<Nobody>::ListenerCount(), 0);
    EXPECT_NO_THROW(Signal<>::Dispatch(Nobody{}));
}

TEST(Signal, ListenersRunInOrderOfAdditionAndTwiceWhenAddedTwice) {
    std::vector<std::string> calls;
    SignalDelegate<OrderSignal> a(
        [&](const OrderSignal& s) { calls.push_back("A" + std::to_string(s.value)); });
    SignalDelegate<OrderSignal> b(
        [&](const OrderSignal& s) { calls.push_back("B" + std::to_string(s.value)); });
    SignalDelegate<OrderSignal> c(
        [&](const OrderSignal& s) { calls.push_back("C" + std::to_string(s.value)); });
    Signal<>::AddListener(a);
    Signal<>::AddListener(b);
    Signal<>::AddListener(c);
    // Adding does not look for duplicates: the list becomes A, B, C, A and the count 4.
    Signal<>::AddListener(a);
    EXPECT_EQ(Signal<OrderSignal>::ListenerCount(), 4);

    Signal<>::Dispatch(OrderSignal{1});
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "C1", "A1"}));

    // One removal takes the later registration of A away.
    Signal<>::RemoveListener(a);
    calls.clear();
    Signal<>::Dispatch(OrderSignal{2});
    // The order shows which entry went: had the first A been removed, this would read B2, C2, A2.
    EXPECT_EQ(calls, (std::vector<std::string>{"A2", "B2", "C2"}));
    EXPECT_EQ(Signal<OrderSignal>::ListenerCount(), 3);

    // The braces hold copies of the delegates. They still match, since a copy compares equal to
    // its original.
    for (const auto& l : {a, b, c})
        Signal<>::RemoveListener(l);
    EXPECT_FALSE(Signal<OrderSignal>::HasListeners());
    calls.clear();
    Signal<>::Dispatch(OrderSignal{3});
    EXPECT_TRUE(calls.empty());
}

TEST(Signal, ADispatchUsesTheListReadAtItsStart) {
    std::vector<std::string> calls;
    // Both c and d are declared before a because its lambda refers to them by name.
    SignalDelegate<ChangeDuringDispatch> c([&](const ChangeDuringDispatch&) { calls.push_back("C"); });
    SignalDelegate<ChangeDuringDispatch> d([&](const ChangeDuringDispatch&) { calls.push_back("D"); });
    bool changed = false;
    SignalDelegate<ChangeDuringDispatch> a([&](const ChangeDuringDispatch&) {
        calls.push_back("A");
        // The change must happen once. Without this guard the second dispatch would add d again,
        // and the single removal at the end would leave one registration behind.
        if (changed)
            return;
        changed = true;
        Signal<>::RemoveListener(c);
        Signal<>::AddListener(d);
    });
    Signal<>::AddListener(a);
    Signal<>::AddListener(c);

    Signal<>::Dispatch(ChangeDuringDispatch{});
    // C still runs although A has just removed it, and D does not run yet: this dispatch keeps
    // walking the list of A and C.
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
    SignalDelegate<ThrowingSignal> a([&](const ThrowingSignal&) { calls.push_back("A"); });
    SignalDelegate<ThrowingSignal> b([&](const ThrowingSignal&) {
        calls.push_back("B");
        throw std::logic_error("listener failed");
    });
    SignalDelegate<ThrowingSignal> c([&](const ThrowingSignal&) { calls.push_back("C"); });
    for (const auto& l : {a, b, c})
        Signal<>::AddListener(l);

    EXPECT_THROW(Signal<>::Dispatch(ThrowingSignal{}), std::logic_error);
    // C comes after the throwing listener and is not reached. Listeners that ran before the throw
    // keep their effects.
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
    // The bus stays usable after the failure.
    Signal<>::RemoveListener(b);
    calls.clear();
    Signal<>::Dispatch(ThrowingSignal{});
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
    for (const auto& l : {a, c})
        Signal<>::RemoveListener(l);
}

// Records the received values per receiver, so a test can tell which object was called and not
// just that the method ran.
struct Screen {
    std::vector<int> seen;
    void OnSignal(const ReceiverSignal& s) { seen.push_back(s.value); }
};

TEST(Signal, AFreshBindingRemovesTheListenerButAnotherReceiversDoesNot) {
    Screen first, second, third;
    // The delegate made by Bind is not kept. Removal works with a second one because equality
    // looks at the receiver and the method, not at the delegate object.
    Signal<>::AddListener(Bind(&first, &Screen::OnSignal));
    Signal<>::AddListener(Bind(&second, &Screen::OnSignal));
    // Here the method is a template argument, fixed at compile time; the others pass it as a
    // run-time value.
    Signal<>::AddListener(Bind<&Screen::OnSignal>(&third));

    Signal<>::RemoveListener(Bind(&first, &Screen::OnSignal));
    Signal<>::Dispatch(ReceiverSignal{7});
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(second.seen, std::vector<int>{7});
    EXPECT_EQ(third.seen, std::vector<int>{7});

    // Either way of binding a method removes a listener bound the other way.
    Signal<>::RemoveListener(Bind(&third, &Screen::OnSignal));
    // First and third are gone, which leaves second as the one registration.
    EXPECT_EQ(Signal<ReceiverSignal>::ListenerCount(), 1);

    // A lambda doing the same work is a different listener.
    Signal<>::RemoveListener(
        SignalDelegate<ReceiverSignal>([&](const ReceiverSignal& s) { second.OnSignal(s); }));
    // The lambda reaches the same receiver and method, but it is a functor with an identity of its
    // own, so nothing matches and nothing is removed.
    EXPECT_EQ(Signal<ReceiverSignal>::ListenerCount(), 1);
    Signal<>::RemoveListener(Bind(&second, &Screen::OnSignal));
    EXPECT_EQ(Signal<ReceiverSignal>::ListenerCount(), 0);
}

TEST(Signal, RemovingAListenerThatWasNeverAddedKeepsTheCount) {
    int calls = 0;
    SignalDelegate<StraySignal> registered([&](const StraySignal&) { ++calls; });
    SignalDelegate<StraySignal> stranger([&](const StraySignal&) {});
    // A removal that finds no match must not lower the count, or it would go to -1 here and
    // HasListeners could no longer be relied on.
    Signal<>::RemoveListener(stranger);  // on an empty list
    EXPECT_EQ(Signal<StraySignal>::ListenerCount(), 0);
    Signal<>::AddListener(SignalDelegate<StraySignal>());  // an empty delegate is no listener
    EXPECT_FALSE(Signal<StraySignal>::HasListeners());
    EXPECT_NO_THROW(Signal<>::Dispatch(StraySignal{}));

    Signal<>::AddListener(registered);
    // Two stray removals against one registration: a count lowered without a match would end at 1
    // - 2 = -1 while the listener is still in the list.
    Signal<>::RemoveListener(stranger);
    Signal<>::RemoveListener(stranger);
    EXPECT_TRUE(Signal<StraySignal>::HasListeners());
    EXPECT_EQ(Signal<StraySignal>::ListenerCount(), 1);
    Signal<>::Dispatch(StraySignal{});
    EXPECT_EQ(calls, 1);

    Signal<>::RemoveListener(registered);
    // The second removal is a stray one too, this time of a listener that was registered before.
    // The count stays at 0.
    Signal<>::RemoveListener(registered);
    EXPECT_EQ(Signal<StraySignal>::ListenerCount(), 0);
    EXPECT_FALSE(Signal<StraySignal>::HasListeners());
}

TEST(Signal, PayloadTypesWithTheSameFieldsStayApart) {
    std::vector<std::string> calls;
    SignalDelegate<FirstPayload> first(
        [&](const FirstPayload& p) { calls.push_back("first " + std::to_string(p.value)); });
    SignalDelegate<SecondPayload> second(
        [&](const SecondPayload& p) { calls.push_back("second " + std::to_string(p.value)); });
    // One listener for the first type and two for the second, so a shared list would show both in
    // the calls and in the counts of 1 and 2.
    Signal<>::AddListener(first);
    Signal<>::AddListener(second);
    Signal<>::AddListener(second);

    Signal<>::Dispatch(FirstPayload{1});
    Signal<>::Dispatch(SecondPayload{2});
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 2", "second 2"}));
    EXPECT_EQ(Signal<FirstPayload>::ListenerCount(), 1);
    EXPECT_EQ(Signal<SecondPayload>::ListenerCount(), 2);

    Signal<>::RemoveListener(first);
    // Removing from one type's list leaves the two entries of the other alone.
    EXPECT_EQ(Signal<SecondPayload>::ListenerCount(), 2);
    Signal<>::RemoveListener(second);
    Signal<>::RemoveListener(second);
}

// A listener may still take the payload by value; it then changes only its
// own copy.
TEST(Signal, AListenerTakingACopyChangesOnlyItsCopy) {
    std::vector<std::string> seen;
    SignalDelegate<CopiedPayload> changer([&](CopiedPayload p) {
        seen.push_back(p.text);
        p.text = "changed";
    });
    Signal<>::AddListener(changer);
    // The second registration is what detects sharing: if both calls worked on one object, the
    // second would record "changed".
    Signal<>::AddListener(changer);
    const CopiedPayload original{"room-1"};
    Signal<>::Dispatch(original);
    EXPECT_EQ(seen, (std::vector<std::string>{"room-1", "room-1"}));
    EXPECT_EQ(original.text, "room-1");
    Signal<>::RemoveListener(changer);
    Signal<>::RemoveListener(changer);
}

TEST(Signal, EveryListenerSeesTheDispatchedObjectItself) {
    struct SharedPayload {
        std::vector<int> levels;
    };
    // Listeners read the payload; one that wants to change it does not compile.
    static_assert(!std::is_constructible_v<SignalDelegate<SharedPayload>, void (*)(SharedPayload&)>);
    // The same check for a functor. A lambda type is needed here as well as a function pointer,
    // because the two can reach the delegate through different constructors.
    static_assert(!std::is_constructible_v<SignalDelegate<SharedPayload>, decltype([](SharedPayload&) {})>);

    const SharedPayload original{{1, 2, 3}};
    // Addresses are recorded rather than contents, since a copy would have equal contents but
    // another address.
    std::vector<const SharedPayload*> seen;
    SignalDelegate<SharedPayload> first([&](const SharedPayload& p) { seen.push_back(&p); });
    SignalDelegate<SharedPayload> second([&](const SharedPayload& p) { seen.push_back(&p); });
    Signal<>::AddListener(first);
    Signal<>::AddListener(second);
    Signal<>::AddListener(first);
    Signal<>::Dispatch(original);
    // Parentheses select the constructor taking a count and a value: three times the address of
    // original, for the entries first, second, first.
    EXPECT_EQ(seen, (std::vector<const SharedPayload*>(3, &original)));
    Signal<>::RemoveListener(first);
    Signal<>::RemoveListener(first);
    Signal<>::RemoveListener(second);
}

struct IdentitySignal {};
// Two methods with one signature show that the method counts towards identity and not just its
// type; the const one allows binding through a const receiver.
struct Target {
    void On(const IdentitySignal&) {}
    void Other(const IdentitySignal&) {}
    void Peek(const IdentitySignal&) const {}
};
void FreeListener(const IdentitySignal&) {}
void OtherFreeListener(const IdentitySignal&) {}

TEST(SignalDelegate, EqualityIsTheIdentityThatRemovalRelies) {
    Target a, b;
    const Target& constA = a;
    auto lambda = [](const IdentitySignal&) {};
    // A functor gets its identity when a delegate is made from it, and copies of that delegate
    // carry the identity on. So copy equals made, while madeAgain, built from the very same
    // lambda, does not.
    SignalDelegate<IdentitySignal> made(lambda);
    SignalDelegate<IdentitySignal> copy = made;
    SignalDelegate<IdentitySignal> madeAgain(lambda);
    // The captured string makes this functor too large for the space inside the delegate, so
    // equality is also tried on the kind kept on the heap.
    auto big = [text = std::string(64, 'x')](const IdentitySignal&) { (void)text; };
    SignalDelegate<IdentitySignal> bigMade(big);
    SignalDelegate<IdentitySignal> bigCopy = bigMade;
    SignalDelegate<IdentitySignal> moved = SignalDelegate<IdentitySignal>(bigCopy);

    // Both sides are declared as SignalDelegate, so bound methods, function pointers, nullptr and
    // {} are converted first and then compared in the same form.
    struct Case {
        const char* name;
        SignalDelegate<IdentitySignal> x, y;
        bool equal;
    };
    const Case cases[] = {
        {"same method, same receiver", Bind(&a, &Target::On), Bind(&a, &Target::On), true},
        {"same method, another receiver", Bind(&a, &Target::On), Bind(&b, &Target::On), false},
        {"another method, same receiver", Bind(&a, &Target::On), Bind(&a, &Target::Other), false},
        {"const method through a const or a plain receiver", Bind(&constA, &Target::Peek),
         Bind(&a, &Target::Peek), true},
        {"a method named at compile time and the same one bound at run time", Bind<&Target::On>(&a),
         Bind(&a, &Target::On), true},
        {"a method named at compile time, another receiver", Bind<&Target::On>(&a), Bind<&Target::On>(&b),
         false},
        {"methods named at compile time, another method", Bind<&Target::On>(&a), Bind<&Target::Other>(&a),
         false},
        {"a const method named at compile time", Bind<&Target::Peek>(&constA), Bind(&a, &Target::Peek), true},
        {"same free function", &FreeListener, &FreeListener, true},
        {"another free function", &FreeListener, &OtherFreeListener, false},
        {"a small functor and its copy", made, copy, true},
        {"the same lambda made into two listeners", made, madeAgain, false},
        {"a large functor, its copy and the copy's move", bigMade, moved, true},
        {"a large and a small functor", bigMade, made, false},
        {"two empty listeners", {}, nullptr, true},
        {"an empty and a bound listener", {}, Bind(&a, &Target::On), false},
    };
    for (const auto& c : cases) {
        // Compared both ways round because the two sides may be of different kinds, such as a
        // method bound at run time and one named at compile time; the answer must not depend on
        // which side is which.
        EXPECT_EQ(c.x == c.y, c.equal) << c.name;
        EXPECT_EQ(c.y == c.x, c.equal) << c.name;
    }

    // A base delegate would pass for a functor and lose its identity.
    static_assert(!std::is_constructible_v<SignalDelegate<IdentitySignal>,
                                           ql::base::Delegate<void(const IdentitySignal&)>>);
}

// As with std::function, a copy takes the functor's state as it is and goes
// its own way from there; small functors live inside the delegate, larger
// ones on the heap, and both behave the same.
TEST(SignalDelegate, AFunctorIsCopiedWithTheDelegate) {
    std::vector<int> seen;
    // The functor counts its own calls in n, so the numbers pushed to seen tell which copy of the
    // state was used.
    SignalDelegate<IdentitySignal> small(
        [n = 0, out = &seen](const IdentitySignal&) mutable { out->push_back(++n); });
    SignalDelegate<IdentitySignal> large(
        [n = 0, out = &seen, pad = std::string(64, 'x')](const IdentitySignal&) mutable {
            // pad.size() - 64 is 0. Using pad this way leaves the output equal to that of the
            // small functor, so one expected list serves both.
            out->push_back(++n + static_cast<int>(pad.size()) - 64);
        });
    for (auto* original : {&small, &large}) {
        // Both delegates write to the same vector, so the second pass needs it empty.
        seen.clear();
        (*original)(IdentitySignal{});
        // The copy is taken after one call and starts with n = 1. It then pushes 2 and 3, while
        // the original goes on by itself to 2.
        SignalDelegate<IdentitySignal> copy = *original;
        copy(IdentitySignal{});
        copy(IdentitySignal{});
        (*original)(IdentitySignal{});
        SignalDelegate<IdentitySignal> assigned;
        // Assignment also takes the current state: copy stands at 3, so the next call through
        // assigned pushes 4.
        assigned = copy;
        assigned(IdentitySignal{});
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 2, 4}));
    }
}

TEST(Signal, ANestedDispatchRunsToItsEndBeforeTheOuterListenerReturns) {
    std::vector<std::string> calls;
    SignalDelegate<InnerSignal> inner([&](const InnerSignal&) { calls.push_back("inner"); });
    SignalDelegate<OuterSignal> outer([&](const OuterSignal&) {
        calls.push_back("outer in");
        // The inner dispatch runs on the same thread inside the outer listener. It is not queued,
        // so "inner" appears before "outer out", and the remaining outer listener has to wait for
        // both.
        Signal<>::Dispatch(InnerSignal{});
        calls.push_back("outer out");
    });
    SignalDelegate<OuterSignal> after([&](const OuterSignal&) { calls.push_back("after"); });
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
    // The use count of this pointer tells how many live copies of a capturing lambda exist: one
    // for the token itself plus one per copy.
    auto token = std::make_shared<int>(0);
    {
        SignalDelegate<ReleaseSignal> listener([token](const ReleaseSignal&) {});
        Signal<>::AddListener(listener);
        Signal<>::RemoveListener(listener);
    }
    // The local delegate died with the block, so a count of 1 means that no list still holds the
    // listener.
    EXPECT_EQ(token.use_count(), 1);

    SignalDelegate<ReleaseSignal> captured([token](const ReleaseSignal&) {});
    long duringDispatch = 0;
    SignalDelegate<ReleaseSignal> remover([&](const ReleaseSignal&) {
        Signal<>::RemoveListener(captured);
        duringDispatch = token.use_count();
    });
    // The remover is added first, so it takes captured away while that listener is still ahead in
    // the running dispatch. The list being walked must therefore keep it alive.
    Signal<>::AddListener(remover);
    Signal<>::AddListener(captured);
    Signal<>::Dispatch(ReleaseSignal{});
    EXPECT_EQ(duringDispatch, 3);     // ours, the local delegate, the list the dispatch reads
    EXPECT_EQ(token.use_count(), 2);  // that list went with the dispatch
    Signal<>::RemoveListener(remover);
}

// A dispatch on another thread still calls a listener removed meanwhile and
// keeps what it captured alive; when it ends, it frees what only it could
// see, with no later change or dispatch needed, whatever the payload type.
TEST(Signal, ADispatchOnAnotherThreadKeepsARemovedListenerUntilItEnds) {
    struct HeldSignal {};
    struct UnrelatedSignal {};
    auto token = std::make_shared<int>(0);
    // entered reports that the dispatch is inside its first listener; resume keeps it there until
    // the main thread has made its changes.
    std::binary_semaphore entered{0}, resume{0};
    int capturedCalls = 0;
    SignalDelegate<HeldSignal> holder([&](const HeldSignal&) {
        entered.release();
        resume.acquire();
    });
    SignalDelegate<HeldSignal> captured([token, &capturedCalls](const HeldSignal&) { ++capturedCalls; });
    SignalDelegate<UnrelatedSignal> unrelated([token](const UnrelatedSignal&) {});
    Signal<>::AddListener(holder);
    Signal<>::AddListener(captured);
    Signal<>::AddListener(unrelated);
    ASSERT_EQ(token.use_count(), 5);  // ours, two listeners, the two lists

    // The holder is first in the list, so this thread stops there with captured still to come.
    std::thread dispatcher([] { Signal<>::Dispatch(HeldSignal{}); });
    // Without this wait the removals could come before the dispatch has read its list, and
    // captured would then not be called at all.
    entered.acquire();
    Signal<>::RemoveListener(captured);
    Signal<>::RemoveListener(unrelated);
    // Four are certain: the token, the two local delegates and the list the dispatch is walking. A
    // fifth may remain, because the old list of the unrelated type need not be freed while some
    // dispatch is running.
    EXPECT_GE(token.use_count(), 4) << "the list the dispatch reads went while it ran";
    // The count describes the current list, which already lacks captured, not the older one still
    // in use by the dispatch.
    EXPECT_EQ(Signal<HeldSignal>::ListenerCount(), 1);
    // The holder has to be let go before the join; in the other order both threads would wait for
    // each other.
    resume.release();
    dispatcher.join();

    // A plain int is enough: the dispatching thread alone changes it, and the join comes before
    // this read.
    EXPECT_EQ(capturedCalls, 1);
    EXPECT_EQ(token.use_count(), 3);  // ours and the two local listeners
    Signal<>::RemoveListener(holder);
}

// Once RemoveListener has returned, a dispatch that starts afterwards, on
// any thread, never calls the listener.
TEST(Signal, ADispatchStartedAfterRemovalNeverCallsTheListener) {
    struct LateSignal {
        // The payload carries what the dispatcher knew before it started, so the listener can
        // judge the very dispatch that called it.
        bool startedAfterRemoval;
    };
    std::atomic<bool> removed{false};
    std::atomic<int> calls{0}, lateCalls{0};
    SignalDelegate<LateSignal> listener([&](const LateSignal& s) {
        calls.fetch_add(1);
        if (s.startedAfterRemoval)
            lateCalls.fetch_add(1);
    });
    Signal<>::AddListener(listener);

    constexpr int kDispatchers = 3, kRoundsAfterRemoval = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kDispatchers; ++t) {
        threads.emplace_back([&] {
            int after = 0;
            while (after < kRoundsAfterRemoval) {
                // Must be read before the dispatch. If it is true, RemoveListener had already
                // returned, so a call to the listener is an error. If it is false, the dispatch
                // may have begun on either side of the removal, and a call is allowed.
                const bool startedAfterRemoval = removed.load();
                Signal<>::Dispatch(LateSignal{startedAfterRemoval});
                // Adds 1 only for a dispatch known to have started after the removal, so each
                // thread makes 2000 of those, 6000 together, however long the removal takes.
                after += startedAfterRemoval;
            }
        });
    }
    // Waits until the dispatchers are busy, so that the removal falls among running dispatches.
    // The loop ends because they keep dispatching until the flag is set.
    while (calls.load() < 300) {
    }
    Signal<>::RemoveListener(listener);
    // Set only after RemoveListener has returned. Set earlier, it would mark dispatches as late
    // that may still rightly find the listener.
    removed.store(true);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_FALSE(Signal<LateSignal>::HasListeners());
}

// Adders and removers on several threads while others dispatch: a stable
// listener is seen by every dispatch, the count ends where it started, and
// no dispatch ever reads a list that was freed (the sanitizers watch that).
TEST(Signal, ConcurrentChangesWhileDispatching) {
    std::atomic<long> stableCalls{0}, churnCalls{0};
    SignalDelegate<ConcurrentSignal> stable(
        [&](const ConcurrentSignal& s) { stableCalls.fetch_add(s.value); });
    Signal<>::AddListener(stable);

    constexpr int kChangers = 3, kDispatchers = 3, kRounds = 300;
    // Holds the threads back until all of them exist, so that changes and dispatches overlap
    // instead of running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kChangers; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (int i = 0; i < kRounds; ++i) {
                // Each round makes a delegate with its own identity, so a thread's removals cannot
                // take away another thread's entries. Two additions and two removals leave nothing
                // behind.
                SignalDelegate<ConcurrentSignal> mine(
                    [&](const ConcurrentSignal&) { churnCalls.fetch_add(1); });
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

    // Each dispatch passes 1 and must reach the stable listener once: 3 * 300 = 900. A lost entry
    // would lower the sum and a doubled one raise it. churnCalls has no fixed value to compare,
    // since it depends on how the threads interleave.
    EXPECT_EQ(stableCalls.load(), kDispatchers * kRounds);
    // The changers made 3 * 300 * 2 additions and as many removals, so only the stable listener is
    // left. An update lost between two threads would show here.
    EXPECT_EQ(Signal<ConcurrentSignal>::ListenerCount(), 1);
    Signal<>::RemoveListener(stable);
    EXPECT_FALSE(Signal<ConcurrentSignal>::HasListeners());
}

}  // namespace
