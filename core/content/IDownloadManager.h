#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TaskFwd.h"
#include "core/async/VoidResult.h"
#include "core/content/DownloadDelegates.h"

namespace ql {

template <class T>
class AsyncTask;

// The client's downloads of remote content into virtual paths. Every member
// may be called from any thread.
class IDownloadManager {
public:
    virtual ~IDownloadManager() = default;

    virtual bool IsDownloading(const std::string& url) = 0;
    // DownloadAsyncTask as a task for code inside a context.
    virtual base::Task<> DownloadAsync(std::string url, std::string cachePath, MD5HashProvider hashProvider,
                                       DownloadProgressDelegate progressDelegate) = 0;
    // The transfer with its retries; callers pass 0 as retryCount.
    virtual std::shared_ptr<AsyncTask<VoidResult>> DownloadAsyncTask(
        std::string url, std::string cachePath, MD5HashProvider hashProvider,
        DownloadProgressDelegate progressDelegate, int retryCount) = 0;
    virtual void ResetTracking() = 0;
    virtual int64_t TrackedBytes() const = 0;
    virtual int64_t TrackedDownloads() const = 0;
    virtual int64_t TrackedTime() const = 0;
    virtual std::string DebugDump() const = 0;
    virtual int MaxRetries() const = 0;
    virtual void SetMaxRetries(int maxRetries) = 0;
};

}  // namespace ql
