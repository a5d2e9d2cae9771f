/*
 * Creates the download counters on the heap, binds them to the class's static references and lets
 * Reset return them to zero.
 */
#include "core/content/DownloadStats.h"

namespace ql {

ProfilerCounter& DownloadStats::QueueWaitCount = *new ProfilerCounter("Download", "Queue Wait", "count");
ProfilerCounter& DownloadStats::QueueRunCount = *new ProfilerCounter("Download", "Queue Run", "count");
ProfilerCounter& DownloadStats::DownloadCount = *new ProfilerCounter("Download", "Download", "count");
ProfilerCounter& DownloadStats::WaitCount = *new ProfilerCounter("Download", "Wait", "count");
ProfilerCounter& DownloadStats::HttpRequests = *new ProfilerCounter("Download", "Http Requests", "count");

// The counters are zeroed one by one without a common lock, so a concurrent reader can see a
// partial reset.
void DownloadStats::Reset() {
    QueueWaitCount.SetValue(0);
    QueueRunCount.SetValue(0);
    DownloadCount.SetValue(0);
    WaitCount.SetValue(0);
    HttpRequests.SetValue(0);
}

}  // namespace ql
