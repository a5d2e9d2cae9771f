/*
 * Turns the countdowns of wheel and daily video answers into points in time and picks out a spin's
 * prize. The caller passes in the current time, so the results are only as exact as the moment it
 * was taken.
 */
#include "protocol/shop/LuckyWheelMessages.h"

#include "protocol/RequirePresent.h"

namespace ql::shop {

NextLuckyWheelSpin LuckyWheelMessages::NextSpin(const wheel_fbs::GetLuckyWheelResponse& answer,
                                                std::chrono::system_clock::time_point now) {
    // A countdown of 3600 read at 12:00 gives 13:00, and one of 0 gives `now` itself.
    return {now + std::chrono::seconds(answer.next_lucky_wheel_spin_in()), answer.next_lucky_wheel_spin_type()};
}

NextLuckyWheelSpin LuckyWheelMessages::NextSpin(const wheel_fbs::SpinLuckyWheelResponse& answer,
                                                std::chrono::system_clock::time_point now) {
    return {now + std::chrono::seconds(answer.next_lucky_wheel_spin_in_v2()), answer.next_lucky_wheel_spin_type()};
}

// The reference points into the answer's buffer and must not outlive it.
const fbs::item::GameItem& LuckyWheelMessages::WonReward(const wheel_fbs::SpinLuckyWheelResponse& answer) {
    return RequirePresent(answer.won_reward(), "SpinLuckyWheelResponse", "WonReward");
}

std::chrono::system_clock::time_point LuckyWheelMessages::ResetsAt(
    const videos_fbs::GetDailyVideoRewardResponse& answer, std::chrono::system_clock::time_point now) {
    return now + std::chrono::seconds(answer.resets_in());
}

}  // namespace ql::shop
