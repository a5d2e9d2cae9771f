/*
 * Creates the task layer's counters during static initialization and can zero them together.
 */
#include "core/async/AsyncStats.h"

namespace ql {

ProfilerCounter& AsyncStats::ContextCount = *new ProfilerCounter("Async", "Async Context", "count");
ProfilerCounter& AsyncStats::CancelCount = *new ProfilerCounter("Async", "Async Cancel", "count");
ProfilerCounter& AsyncStats::QueueWaitCount = *new ProfilerCounter("Async", "Async Queue Wait", "count");
ProfilerCounter& AsyncStats::QueueRunCount = *new ProfilerCounter("Async", "Async Queue Run", "count");

// The four writes are separate, so another thread may see some counters zeroed and others not yet.
void AsyncStats::Reset() {
    QueueWaitCount.SetValue(0);
    QueueRunCount.SetValue(0);
    CancelCount.SetValue(0);
    ContextCount.SetValue(0);
}

}  // namespace ql
