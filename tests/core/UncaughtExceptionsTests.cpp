/*
 * Exercises a process-wide registry that maps an exact exception type to a list of handlers.
 * HandleException takes an exception_ptr, offers it to the handlers of that type from newest to
 * oldest, and returns true as soon as one accepts it. Because the lists outlive a test, the tests
 * use exception types of their own and take their handlers out again before the captured locals go
 * away.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "core/async/UncaughtExceptions.h"

namespace {

using ql::UncaughtExceptionHandler;
using ql::UncaughtExceptions;

// Exception kinds of this suite only: the handler lists are process-wide.
QL_DECLARE_EXCEPTION(NeverHandledError, ql::base::Exception, "never handled")
QL_DECLARE_EXCEPTION(OrderError, ql::base::Exception, "order")
QL_DECLARE_EXCEPTION(CancelError, ql::base::Exception, "cancel")
QL_DECLARE_EXCEPTION(DerivedCancelError, CancelError, "derived cancel")
QL_DECLARE_EXCEPTION(ClearedError, ql::base::Exception, "cleared")
QL_DECLARE_EXCEPTION(RemovedError, ql::base::Exception, "removed")
QL_DECLARE_EXCEPTION(ThrowingHandlerError, ql::base::Exception, "throwing handler")

template <class E>
std::exception_ptr Thrown(E e) {
    // make_exception_ptr stores a copy under the static type E, so the type that the lookup sees
    // is exactly the one passed in here.
    return std::make_exception_ptr(std::move(e));
}

TEST(UncaughtExceptions, ATypeWithoutHandlersIsNotHandled) {
    EXPECT_FALSE(UncaughtExceptions::HasEntry(typeid(NeverHandledError)));
    EXPECT_FALSE(UncaughtExceptions::HandleException(Thrown(NeverHandledError())));
    // An int has no exception base class and a null pointer holds nothing at all. Both are
    // answered with false instead of a throw.
    EXPECT_FALSE(UncaughtExceptions::HandleException(std::make_exception_ptr(42)));
    EXPECT_FALSE(UncaughtExceptions::HandleException(nullptr));
}

TEST(UncaughtExceptions, TheNewestHandlerHasTheFirstSay) {
    struct Case {
        bool firstResult;
        bool secondResult;
        std::vector<std::string> calls;
        bool handled;
    };
    // The handler named first is registered first, so second is asked before it. In row one second
    // accepts and first is never called; in row two second declines and first accepts; in row
    // three both decline and the exception counts as unhandled.
    const Case cases[] = {
        {false, true, {"second"}, true},
        {true, false, {"second", "first"}, true},
        {false, false, {"second", "first"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        std::string message;
        UncaughtExceptionHandler<OrderError> first([&](const OrderError& e) {
            calls.push_back("first");
            message = e.Message();
            return c.firstResult;
        });
        UncaughtExceptionHandler<OrderError> second([&](const OrderError&) {
            calls.push_back("second");
            return c.secondResult;
        });
        UncaughtExceptions::AddHandler(first);
        UncaughtExceptions::AddHandler(second);

        EXPECT_EQ(UncaughtExceptions::HandleException(Thrown(OrderError("seen"))), c.handled);
        EXPECT_EQ(calls, c.calls);
        // The message is written by the first handler alone, so it can be checked just in the rows
        // where both handlers ran.
        if (calls.size() == 2) {
            EXPECT_EQ(message, "seen");
        }
        // The handlers capture calls, message and c of this pass by reference. Left registered,
        // they would be called in the next pass with dangling references.
        UncaughtExceptions::RemoveAllHandlers<OrderError>();
    }
}

TEST(UncaughtExceptions, HandlersSeeOnlyTheirExactType) {
    std::vector<std::string> calls;
    UncaughtExceptions::AddHandler<CancelError>([&](const CancelError&) {
        calls.push_back("cancel");
        return true;
    });
    // DerivedCancelError inherits from CancelError, yet the CancelError handler is not asked.
    // Lookup does not walk up the base classes as a catch clause would.
    EXPECT_FALSE(UncaughtExceptions::HandleException(Thrown(DerivedCancelError())));
    EXPECT_FALSE(UncaughtExceptions::HandleException(Thrown(ql::base::Exception("base"))));
    EXPECT_FALSE(UncaughtExceptions::HandleException(Thrown(std::runtime_error("other"))));
    EXPECT_TRUE(calls.empty());

    // Caught through a base-class reference, the exact type is still the
    // thrown one.
    std::exception_ptr viaBase;
    try {
        throw CancelError("exact");
    } catch (const ql::base::Exception&) {
        viaBase = std::current_exception();
    }
    EXPECT_TRUE(UncaughtExceptions::HandleException(viaBase));
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
    UncaughtExceptions::RemoveAllHandlers<CancelError>();
}

TEST(UncaughtExceptions, RemoveAllHandlersKeepsTheTypesEntry) {
    int calls = 0;
    UncaughtExceptionHandler<ClearedError> handler([&](const ClearedError&) {
        ++calls;
        return true;
    });
    // The same handler goes in twice, so the removal below has to empty a list of two, not just
    // drop one entry.
    UncaughtExceptions::AddHandler(handler);
    UncaughtExceptions::AddHandler(handler);
    UncaughtExceptions::RemoveAllHandlers<ClearedError>();

    // HasEntry tells whether the type has a list, not whether the list holds a handler. After the
    // clearing it is true while HandleException still returns false.
    EXPECT_TRUE(UncaughtExceptions::HasEntry(typeid(ClearedError)));
    EXPECT_FALSE(UncaughtExceptions::HandleException(Thrown(ClearedError())));
    EXPECT_EQ(calls, 0);

    // The emptied entry can be used again: a new registration is called once, with no trace of the
    // two that were cleared.
    UncaughtExceptions::AddHandler(handler);
    EXPECT_TRUE(UncaughtExceptions::HandleException(Thrown(ClearedError())));
    EXPECT_EQ(calls, 1);
    UncaughtExceptions::RemoveAllHandlers<ClearedError>();
}

// Supplies a member function to bind as a handler. Two views let the test vary the object while
// the method stays the same.
struct GameView {
    int pinPrompts = 0;
    bool OnRemoved(const RemovedError&) {
        ++pinPrompts;
        return true;
    }
};

TEST(UncaughtExceptions, RemoveHandlerTakesTheFirstEqualRegistrationOnly) {
    GameView view, other;
    UncaughtExceptions::AddHandler(ql::base::Bind(&view, &GameView::OnRemoved));
    UncaughtExceptions::AddHandler(ql::base::Bind(&view, &GameView::OnRemoved));
    // The method matches but the object does not, so this removal finds nothing and leaves both
    // registrations of view in place.
    UncaughtExceptions::RemoveHandler(ql::base::Bind(&other, &GameView::OnRemoved));  // not registered
    // This Bind result is a new value, equal to the registered ones because object and method
    // agree. A caller can therefore remove a handler without having kept the original.
    UncaughtExceptions::RemoveHandler(ql::base::Bind(&view, &GameView::OnRemoved));

    EXPECT_TRUE(UncaughtExceptions::HandleException(Thrown(RemovedError())));
    EXPECT_EQ(view.pinPrompts, 1);
    UncaughtExceptions::RemoveHandler(ql::base::Bind(&view, &GameView::OnRemoved));
    // OnRemoved accepts the exception, so one call is made however many copies are registered.
    // That two removals were needed shows here: the first left a handler that answered, the second
    // left none.
    EXPECT_FALSE(UncaughtExceptions::HandleException(Thrown(RemovedError())));
    EXPECT_EQ(view.pinPrompts, 1);
}

TEST(UncaughtExceptions, AHandlersExceptionReachesTheCaller) {
    bool olderRan = false;
    UncaughtExceptions::AddHandler<ThrowingHandlerError>([&](const ThrowingHandlerError&) {
        olderRan = true;
        return true;
    });
    // Registered last, so it is asked first. The explicit bool return type is needed because a
    // body that only throws would otherwise deduce void.
    UncaughtExceptions::AddHandler<ThrowingHandlerError>(
        [](const ThrowingHandlerError&) -> bool { throw std::logic_error("handler broke"); });
    EXPECT_THROW(UncaughtExceptions::HandleException(Thrown(ThrowingHandlerError())), std::logic_error);
    // The throw leaves HandleException at once, so the older handler is skipped even though it
    // would have accepted.
    EXPECT_FALSE(olderRan);
    UncaughtExceptions::RemoveAllHandlers<ThrowingHandlerError>();
}

}  // namespace
