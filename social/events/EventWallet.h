#pragma once

#include <cstdint>

namespace ql {

// What the user holds for the current event. The event service replaces it
// whole whenever an answer carries a new one.
class EventWallet {
public:
    EventWallet() = default;
    explicit EventWallet(int64_t luckyTokens) : LuckyTokens(luckyTokens) {}

    int64_t LuckyTokens = 0;
};

}  // namespace ql
