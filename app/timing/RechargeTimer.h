#pragma once

#include <cstdint>

namespace ql {

// A recharging counter as the server sends it: the current and maximum
// value, seconds to the next increase and seconds per increase, each the
// unsigned 16-bit field of the wire table (0 when absent). Copied at
// construction; keeps no reference to the message. A value type.
class RechargeTimer {
public:
    RechargeTimer() = default;
    // From the wire table's accessor (fbs::misc::RechargeTimer).
    template <class Table>
    explicit RechargeTimer(const Table& table)
        : _nextIn(table.next_in()),
          _current(table.current()),
          _max(table.max()),
          _secondsPerIncrease(table.seconds_per_increase()) {}

    int32_t NextIn() const noexcept { return _nextIn; }
    int32_t Current() const noexcept { return _current; }
    int32_t Max() const noexcept { return _max; }
    int32_t SecondsPerIncrease() const noexcept { return _secondsPerIncrease; }

private:
    int32_t _nextIn = 0;
    int32_t _current = 0;
    int32_t _max = 0;
    int32_t _secondsPerIncrease = 0;
};

}  // namespace ql
