#pragma once

#include <functional>
#include <limits>

namespace ql {

// Lets ThrottledAction run at most once per delay of game time and drops
// the calls in between (they are not postponed). The first call always
// runs, however soon after the game started. Main thread only.
class Throttler {
public:
    explicit Throttler(float delay) : _delay(delay) {}

    std::function<void()> ThrottledAction;

    void Invoke();

private:
    float _delay;
    float _lastCallTime = -std::numeric_limits<float>::infinity();
};

}  // namespace ql
