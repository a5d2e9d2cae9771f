#pragma once

#include <chrono>

#include "protocol/Shop_generated.h"

namespace ql::shop {

namespace wheel_fbs = fbs::networking::socket::shop::lucky_wheel;
namespace videos_fbs = fbs::networking::socket::shop::daily_videos;

// The wheel's next spin as a local time: the server counts down in whole
// seconds from its answer, and the client turns that into a time once, when
// it reads the answer, and never asks again.
struct NextLuckyWheelSpin {
    std::chrono::system_clock::time_point At;
    fbs::shop::LuckyWheelSpinType Type = fbs::shop::LuckyWheelSpinType::FreeSpin;
};

class LuckyWheelMessages {
public:
    static NextLuckyWheelSpin NextSpin(const wheel_fbs::GetLuckyWheelResponse& answer,
                                       std::chrono::system_clock::time_point now);
    // The countdown of a spin's answer is its second form; the first is
    // never read, so an answer that fills only that one allows the next
    // spin at once.
    static NextLuckyWheelSpin NextSpin(const wheel_fbs::SpinLuckyWheelResponse& answer,
                                       std::chrono::system_clock::time_point now);

    // The prize of a spin. The server always sends it; an answer without it
    // fails the spin with ProtocolException before anything is added.
    static const fbs::item::GameItem& WonReward(const wheel_fbs::SpinLuckyWheelResponse& answer);

    // When the day's video rewards start over.
    static std::chrono::system_clock::time_point ResetsAt(const videos_fbs::GetDailyVideoRewardResponse& answer,
                                                          std::chrono::system_clock::time_point now);
};

}  // namespace ql::shop
