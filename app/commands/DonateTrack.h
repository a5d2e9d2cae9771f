#pragma once

#include <cstdint>

namespace ql {

// The track of an event's donation.
enum class DonateTrack : std::int32_t { TrackA = 0, TrackB = 1, BonusTrack = 2 };

}  // namespace ql
