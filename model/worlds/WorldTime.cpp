/*
 * Turns Unix seconds into a UTC DateTime by offsetting the 1970 epoch's ticks.
 */
#include "model/worlds/WorldTime.h"

namespace ql {

base::DateTime WorldTime::FromUnixSeconds(int64_t seconds) {
    static const base::DateTime epoch(1970, 1, 1, 0, 0, 0, base::DateTimeKind::Utc);
    // Negative seconds land before 1970; the multiplication is unchecked for overflow.
    return base::DateTime(epoch.Ticks() + seconds * base::DateTime::TicksPerSecond, base::DateTimeKind::Utc);
}

}  // namespace ql
