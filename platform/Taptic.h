#pragma once

#include <atomic>

namespace ql {

// The haptics bridge's master switch: no haptic feedback plays while it is
// off. The settings set it from the user's choice. Readable from any thread.
class Taptic {
public:
    static bool TapticsOn() { return _tapticsOn.load(std::memory_order_relaxed); }
    static void SetTapticsOn(bool value) { _tapticsOn.store(value, std::memory_order_relaxed); }

private:
    static inline std::atomic<bool> _tapticsOn{true};
};

}  // namespace ql
