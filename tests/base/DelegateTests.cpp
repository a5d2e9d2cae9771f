/*
 * Pins down when two delegates are equal: bound methods by receiver and method, free functions by
 * the function, and lambdas only when one delegate was copied from the other.
 */
#include <gtest/gtest.h>

#include "base/Delegate.h"

namespace {

using ql::base::Delegate;

// The methods share a signature but differ in sign, so calls tells which one ran.
struct Receiver {
    int calls = 0;
    void OnValue(int v) { calls += v; }
    void OnOther(int v) { calls -= v; }
};

void FreeFunction(int) {}
void OtherFreeFunction(int) {}

TEST(Delegate, BoundMethodEqualsAFreshBindingOfTheSameReceiverAndMethod) {
    Receiver a, b;
    Delegate<void(int)> first(&a, &Receiver::OnValue);
    Delegate<void(int)> again(&a, &Receiver::OnValue);
    Delegate<void(int)> otherReceiver(&b, &Receiver::OnValue);
    Delegate<void(int)> otherMethod(&a, &Receiver::OnOther);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, otherReceiver);
    EXPECT_NE(first, otherMethod);
    again(3);
    EXPECT_EQ(a.calls, 3);
}

TEST(Delegate, LambdaEqualsOnlyItsCopies) {
    auto body = [](int) {};
    Delegate<void(int)> one(body);
    Delegate<void(int)> copy = one;
    // Wrapping the same closure a second time makes a new identity; only copying the delegate
    // itself keeps equality.
    Delegate<void(int)> two(body);
    EXPECT_EQ(one, copy);
    EXPECT_NE(one, two);
}

TEST(Delegate, FreeFunctionsCompareByFunction) {
    Delegate<void(int)> a(&FreeFunction), b(&FreeFunction), c(&OtherFreeFunction);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_FALSE(Delegate<void(int)>());
    EXPECT_EQ(Delegate<void(int)>(), Delegate<void(int)>(nullptr));
}

}  // namespace
